// MIDIReceiver.h — monophonic note state from MIDI, at the sample each message is due.
#pragma once

#include <cstdint>
#include <vector>

#include "DelegateSignal2.h"
#include "IMidiMsg.h"
#include "IMidiQueue.h"

// Last-note priority: the most recently pressed held key sounds. Hold C4, press E4 (E4 sounds),
// release E4: noteOff(E4), then C4 sounds again through noteOn with E4's velocity.
//
// onMessageReceived keeps note-off, note-on and pitch-wheel messages and drops everything else;
// the channel is ignored, so all channels share one key table. advance, called once at the start
// of every sample, handles the messages due at that sample; endBlock carries later messages over
// to the next block. noteOn's slot runs before mLastVelocity, mLastFrequency and mLastNoteNumber
// take the new note's values. Notes 128 and above, repeated note-ons of a held key and note-offs
// of keys not held change nothing.
//
// Heap: the queue's buffer (512 messages at construction, more where the owner reserves room
// outside the audio thread; grows by 512 only when full) and the note stack (room for all 128
// notes reserved at construction, so pushing never allocates).
// Audio thread only. advance runs once per sample and mostly only counts it, so it is defined
// here, where the caller's compiler can inline it; handling the messages stays out of line.
class MIDIReceiver {
public:
  MIDIReceiver();

  void onMessageReceived(const IMidiMsg& msg);
  void advance();
  void endBlock(int blockLength);
  // The offset of the earliest pending message, INT32_MAX when none is queued: until the sample
  // counter reaches it, advance only counts samples.
  int32_t nextDueOffset() const { return mMidiQueue.Empty() ? INT32_MAX : mMidiQueue.Peek().mOffset; }

  IMidiQueue mMidiQueue;            // messages not yet handled, ascending offset
  bool mKeyStatus[128] = {};        // held keys, by note number
  int32_t mNoteNumber = -1;         // note of the message in hand; -1 when it carries none
  int32_t mStackTop = -1;           // top of the note stack found by the last release
  int32_t mLastNoteNumber = -1;     // the sounding note: that of the last noteOn
  double mPitchBend = 0.0;          // pitch wheel, -1.0 ... 8191/8192
  int32_t mVelocity = -1;           // velocity of the message in hand; -1 when it carries none
  int32_t mLastVelocity = -1;       // velocity of the last accepted note-on
  double mLastFrequency = -1.0;     // Hz of the sounding note; -1.0 before the first note
  int32_t mOffset = 0;              // sample counter inside the block
  std::vector<int32_t> mNotes;      // held notes, oldest first, newest (the top) last
  DelegateSignal2 noteOn;           // (note, velocity) of the note that starts sounding
  DelegateSignal2 noteOff;          // (note, last velocity) when the sounding note is released

private:
  [[gnu::cold]] void handleDueMessages();
  void handle(const IMidiMsg& msg);
  static double frequencyOf(int note);
};

inline void MIDIReceiver::advance() {
  if (!mMidiQueue.Empty() && mMidiQueue.Peek().mOffset <= mOffset) handleDueMessages();
  if (mOffset < INT32_MAX) ++mOffset;
}
