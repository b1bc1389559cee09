// BassPattern.h — the fixed bass line that the speed benchmark plays and the exact-render test
// checks: one bar of 16 sixteenth-note steps at 130 BPM, repeated, MIDI channel 1.
//
// Step k (counted from the start, across bars) begins at frame round(k x rate x 60 / 520). A note's
// gate is counted in quarter steps from its step's start: 2 is half a step; 5 is a step and a
// quarter, a tie: the next step's note-on arrives while the note is still held. At equal frames
// note-offs come before note-ons. Velocities: 100 regular, 110 accent, 127 accent and slide.
// Everything is integer arithmetic on frames, so the events fall on the same frames whatever the
// block length and the machine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk_test {

struct PatternStep {
  int note;      // -1: a rest
  int velocity;
  int gateQuarters;
};

// The bar: (note, velocity, gate in quarter steps).
inline constexpr PatternStep kBassBar[16] = {
  {36, 100, 2}, {36, 110, 2}, {48, 127, 5}, {46, 100, 2},
  {-1, 0, 0},   {39, 100, 5}, {41, 127, 5}, {43, 100, 2},
  {36, 110, 2}, {60, 100, 2}, {48, 127, 5}, {51, 110, 2},
  {-1, 0, 0},   {38, 100, 2}, {50, 127, 5}, {55, 100, 2},
};

struct PatternEvent {
  int64_t frame;     // from the start of the render
  bool noteOn;       // else a note-off (release velocity 0)
  int note;
  int velocity;      // of a note-on
};

// Frame of a position given in 1/divisions of a step: round(position x rate x 60 / (520 x divisions)).
inline int64_t PatternFrame(int64_t position, int64_t sampleRate, int64_t divisions) {
  const int64_t denominator = 130 * 4 * divisions;  // 130 BPM, four steps a beat
  return (position * sampleRate * 60 * 2 + denominator) / (2 * denominator);
}

// Hands out the pattern block by block, for a render of any length: each call returns the events
// of the next n frames, in the order a host delivers them (by frame, note-offs first).
class BassPatternPlayer {
public:
  explicit BassPatternPlayer(int sampleRate) : mSampleRate(sampleRate) {
    mPending.reserve(16);
    mDue.reserve(16);
  }

  // The events of frames [Position(), Position() + n), then moves on by n frames. The result stays
  // valid until the next call; it allocates nothing once the first calls have sized it.
  const std::vector<PatternEvent>& Next(int64_t n) {
    const int64_t end = mPosition + n;
    // Every event of a step lies at or after the step's start, so the steps begun before the end
    // hold all the events due before it.
    for (int64_t on = PatternFrame(mStep, mSampleRate, 1); on < end; on = PatternFrame(++mStep, mSampleRate, 1)) {
      const PatternStep& s = kBassBar[mStep % 16];
      if (s.note < 0) continue;
      Insert({on, true, s.note, s.velocity});
      Insert({PatternFrame(4 * mStep + s.gateQuarters, mSampleRate, 4), false, s.note, 0});
    }
    mDue.clear();
    size_t taken = 0;
    while (taken < mPending.size() && mPending[taken].frame < end) mDue.push_back(mPending[taken++]);
    mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(taken));
    mPosition = end;
    return mDue;
  }

  int64_t Position() const { return mPosition; }

  // Next(n) handed to a VST 3 host's event list: note-ons (velocity / 127) and note-offs at their
  // offsets in the block.
  template <typename EventList>
  void QueueNext(int64_t n, EventList& events) {
    const int64_t start = mPosition;
    for (const PatternEvent& event : Next(n)) {
      const auto offset = static_cast<int32_t>(event.frame - start);
      const auto note = static_cast<int16_t>(event.note);
      if (event.noteOn) events.AddNoteOn(offset, note, static_cast<float>(event.velocity) / 127.f);
      else events.AddNoteOff(offset, note);
    }
  }

private:
  int64_t mSampleRate;
  int64_t mPosition = 0;  // first frame of the next block
  int64_t mStep = 0;      // next step not yet turned into events
  std::vector<PatternEvent> mPending;  // events of begun steps not yet handed out, in order
  std::vector<PatternEvent> mDue;

  // Behind every pending event that comes before it or with it.
  void Insert(const PatternEvent& event) {
    const auto after = std::upper_bound(mPending.begin(), mPending.end(), event,
                                        [](const PatternEvent& a, const PatternEvent& b) {
                                          if (a.frame != b.frame) return a.frame < b.frame;
                                          return !a.noteOn && b.noteOn;
                                        });
    mPending.insert(after, event);
  }
};

// Every event before totalFrames, by frame, note-offs first.
inline std::vector<PatternEvent> MakeBassPattern(int sampleRate, int64_t totalFrames) {
  BassPatternPlayer player(sampleRate);
  return player.Next(totalFrames);
}

}  // namespace vesk_test
