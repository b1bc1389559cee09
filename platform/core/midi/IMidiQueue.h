// IMidiQueue.h — MIDI messages waiting for their sample, in ascending order of offset.
#pragma once

#include "IMidiMsg.h"

// The buffer holds handled messages at its start (before the front), then the pending ones.
// Add keeps the pending messages in ascending offset order; equal offsets keep their order of
// arrival. A full buffer first reclaims the room of handled messages and otherwise grows by
// 512; if it cannot grow, the new message is lost (nothing is thrown). Empty, Peek and Remove
// take constant time and never allocate. Flush ends a block: handled messages are dropped,
// pending ones move to the start and their offsets drop by the block length. Reserve makes room
// ahead, so that growing inside a processing call stays the last resort.
//
// Audio thread only: Add, Remove and Flush run inside the host's processing call. Reserve runs
// outside it (it allocates when the buffer is smaller).
class IMidiQueue {
public:
  static constexpr int kGrowBy = 512;  // messages added to the buffer each time it grows

  explicit IMidiQueue(int size = kGrowBy);
  ~IMidiQueue();
  IMidiQueue(const IMidiQueue&) = delete;
  IMidiQueue& operator=(const IMidiQueue&) = delete;

  void Add(const IMidiMsg& msg);
  // Room for at least size messages, pending ones kept. False when the memory cannot be had (the
  // buffer stays as it was).
  bool Reserve(int size);
  void Remove() { if (mFront < mBack) ++mFront; }
  void Flush(int blockLength);

  bool Empty() const { return mFront == mBack; }
  int ToDo() const { return mBack - mFront; }  // pending messages
  int GetSize() const { return mSize; }         // room in the buffer, in messages
  const IMidiMsg& Peek() const { return mBuf[mFront]; }  // the earliest pending message; not when Empty

private:
  bool Grow();
  bool Resize(int newSize);  // newSize >= the pending messages
  void Compact();

  IMidiMsg* mBuf = nullptr;  // owned; mSize messages
  int mSize = 0;             // capacity in messages
  int mFront = 0;            // first pending message; those before it are handled
  int mBack = 0;             // one past the last pending message
};
