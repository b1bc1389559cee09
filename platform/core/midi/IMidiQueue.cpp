// IMidiQueue.cpp — ordered insertion, reclaiming, growth and block flushing.
#include "IMidiQueue.h"

#include <climits>
#include <cstdint>
#include <new>

IMidiQueue::IMidiQueue(int size) {
  if (size > 0) {
    mBuf = new (std::nothrow) IMidiMsg[static_cast<size_t>(size)];
    if (mBuf != nullptr) mSize = size;
  }
}

IMidiQueue::~IMidiQueue() {
  delete[] mBuf;
}

void IMidiQueue::Compact() {
  const int pending = mBack - mFront;
  for (int i = 0; i < pending; ++i) mBuf[i] = mBuf[mFront + i];
  mFront = 0;
  mBack = pending;
}

bool IMidiQueue::Grow() {
  if (mSize > INT_MAX - kGrowBy) return false;
  return Resize(mSize + kGrowBy);
}

bool IMidiQueue::Reserve(int size) {
  return size <= mSize || Resize(size);
}

bool IMidiQueue::Resize(int newSize) {
  IMidiMsg* newBuf = new (std::nothrow) IMidiMsg[static_cast<size_t>(newSize)];
  if (newBuf == nullptr) return false;
  for (int i = mFront; i < mBack; ++i) newBuf[i - mFront] = mBuf[i];
  delete[] mBuf;
  mBuf = newBuf;
  mSize = newSize;
  mBack -= mFront;
  mFront = 0;
  return true;
}

void IMidiQueue::Add(const IMidiMsg& msg) {
  if (mBack == mSize) {
    if (mFront > 0) {
      Compact();
    } else if (!Grow()) {
      return;  // no room and no memory: the message is lost
    }
  }
  // Walk back over the pending messages that are due later; equal offsets stay in arrival order.
  int i = mBack;
  while (i > mFront && mBuf[i - 1].mOffset > msg.mOffset) {
    mBuf[i] = mBuf[i - 1];
    --i;
  }
  mBuf[i] = msg;
  ++mBack;
}

void IMidiQueue::Flush(int blockLength) {
  Compact();
  for (int i = 0; i < mBack; ++i) {
    const int64_t offset = static_cast<int64_t>(mBuf[i].mOffset) - blockLength;
    mBuf[i].mOffset = static_cast<int>(offset < INT_MIN ? INT_MIN : (offset > INT_MAX ? INT_MAX : offset));
  }
}
