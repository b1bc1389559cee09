// DelegateSignal2.h — a signal with two integers, note and velocity: an ordered set of Delegate2 slots.
#pragma once

#include <cstddef>
#include <vector>

#include "Delegate2.h"

// Connecting inserts a slot in its place in the set (object address, then member function);
// connecting the same slot again changes nothing, and no slot is ever removed. Emitting calls
// every slot synchronously, in set order, and allocates nothing; only connecting allocates.
//
//   mMIDIReceiver.noteOn.connect(this, &VeskNimbo::onNoteOn);
class DelegateSignal2 {
public:
  void connect(const Delegate2& slot);
  template <class T>
  void connect(T* object, void (T::*method)(int, int)) { connect(Delegate2(object, method)); }

  void emit(int note, int velocity) const;

  std::size_t slotCount() const { return mSlots.size(); }

private:
  std::vector<Delegate2> mSlots;  // sorted, no duplicates; every signal of the voice holds at most one
};
