// Delegate2.cpp — ordering and identity of slots.
#include "Delegate2.h"

#include <functional>

bool Delegate2::operator<(const Delegate2& other) const {
  // std::less orders even unrelated pointers totally; equal objects fall back to comparing the
  // stored method bytes.
  if (mObject != other.mObject) return std::less<const void*>()(mObject, other.mObject);
  return std::memcmp(mMethod, other.mMethod, kMethodBytes) < 0;
}

bool Delegate2::operator==(const Delegate2& other) const {
  // Identical to neither operator< direction holding.
  return mObject == other.mObject && std::memcmp(mMethod, other.mMethod, kMethodBytes) == 0;
}
