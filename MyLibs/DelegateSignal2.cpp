// DelegateSignal2.cpp — slot insertion and emission.
#include "DelegateSignal2.h"

#include <algorithm>

void DelegateSignal2::connect(const Delegate2& slot) {
  const auto place = std::lower_bound(mSlots.begin(), mSlots.end(), slot);
  if (place != mSlots.end() && *place == slot) return;  // already connected
  mSlots.insert(place, slot);
}

void DelegateSignal2::emit(int note, int velocity) const {
  // Indexing rather than iterating keeps this safe should a slot connect another slot.
  for (std::size_t i = 0; i < mSlots.size(); ++i) mSlots[i](note, velocity);
}
