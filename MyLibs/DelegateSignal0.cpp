// DelegateSignal0.cpp — slot insertion and emission.
#include "DelegateSignal0.h"

#include <algorithm>

void DelegateSignal0::connect(const Delegate0& slot) {
  const auto place = std::lower_bound(mSlots.begin(), mSlots.end(), slot);
  if (place != mSlots.end() && *place == slot) return;  // already connected
  mSlots.insert(place, slot);
}

void DelegateSignal0::emit() const {
  // Indexing rather than iterating keeps this safe should a slot connect another slot.
  for (std::size_t i = 0; i < mSlots.size(); ++i) mSlots[i]();
}
