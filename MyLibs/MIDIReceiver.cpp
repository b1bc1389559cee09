// MIDIReceiver.cpp — message filtering, the key table and note stack, and block bookkeeping.
#include "MIDIReceiver.h"

#include <algorithm>
#include <climits>
#include <cmath>

MIDIReceiver::MIDIReceiver() {
  mNotes.reserve(128);
}

double MIDIReceiver::frequencyOf(int note) {
  return std::pow(2.0, (note - 69.0) / 12.0) * 440.0;
}

void MIDIReceiver::onMessageReceived(const IMidiMsg& msg) {
  switch (msg.StatusMsg()) {
    case IMidiMsg::kNoteOff:
    case IMidiMsg::kNoteOn:
    case IMidiMsg::kPitchWheel:
      mMidiQueue.Add(msg);
      break;
    default:
      break;  // pressure, controllers (all-notes-off too), program changes, system messages
  }
}

void MIDIReceiver::handleDueMessages() {
  while (!mMidiQueue.Empty()) {
    const IMidiMsg msg = mMidiQueue.Peek();
    if (msg.mOffset > mOffset) break;
    // Taken off the queue before its slots run, so the queue is consistent whatever they do.
    mMidiQueue.Remove();
    handle(msg);
  }
}

void MIDIReceiver::handle(const IMidiMsg& msg) {
  const int status = msg.mStatus;
  mNoteNumber = status >= 0x80 && status <= 0xAF ? msg.mData1 : -1;
  mVelocity = status >= 0x80 && status <= 0x9F ? msg.mData2 : -1;

  if (status >= 0xE0 && status <= 0xEF) {
    mPitchBend = ((msg.mData2 * 128) + msg.mData1 - 8192) / 8192.0;
    return;
  }

  const bool isNoteOn = status >= 0x90 && status <= 0x9F && mVelocity != 0;
  const bool isNoteOff = (status >= 0x80 && status <= 0x8F) || (status >= 0x90 && status <= 0x9F && mVelocity == 0);
  if (mNoteNumber < 0 || mNoteNumber >= 128) return;

  if (isNoteOn) {
    if (mKeyStatus[mNoteNumber]) return;
    mKeyStatus[mNoteNumber] = true;
    mNotes.push_back(mNoteNumber);  // never beyond the 128 reserved: each key is on the stack once
    noteOn.emit(mNoteNumber, mVelocity);
    mLastVelocity = mVelocity;
    mLastFrequency = frequencyOf(mNoteNumber);
    mLastNoteNumber = mNoteNumber;
  } else if (isNoteOff) {
    if (!mKeyStatus[mNoteNumber]) return;
    mKeyStatus[mNoteNumber] = false;
    const int note = mNoteNumber;
    mNotes.erase(std::find(mNotes.begin(), mNotes.end(), note));
    if (note == mLastNoteNumber) noteOff.emit(note, mLastVelocity);
    if (!mNotes.empty()) {
      mStackTop = mNotes.back();
      if (mStackTop != mLastNoteNumber) {
        // The sounding note was released: the newest held key sounds again, with the last velocity.
        noteOn.emit(mStackTop, mLastVelocity);
        mLastFrequency = frequencyOf(mStackTop);
        mLastNoteNumber = mStackTop;
      }
    }
  }
}

void MIDIReceiver::endBlock(int blockLength) {
  mMidiQueue.Flush(blockLength);
  mOffset = 0;
}
