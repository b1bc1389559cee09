// DelegateSignal0.h — a signal with no arguments: an ordered set of Delegate0 slots.
#pragma once

#include <cstddef>
#include <vector>

#include "Delegate0.h"

// Connecting inserts a slot in its place in the set (object address, then member function);
// connecting the same slot again changes nothing, and no slot is ever removed. Emitting calls
// every slot synchronously, in set order, and allocates nothing; only connecting allocates.
//
//   mAmpEnvelope.beganEnvelopeCycle.connect(this, &VeskNimbo::onBeganEnvelopeCycle);
class DelegateSignal0 {
public:
  void connect(const Delegate0& slot);
  template <class T>
  void connect(T* object, void (T::*method)()) { connect(Delegate0(object, method)); }

  void emit() const;

  std::size_t slotCount() const { return mSlots.size(); }

private:
  std::vector<Delegate0> mSlots;  // sorted, no duplicates; every signal of the voice holds at most one
};
