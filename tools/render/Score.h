// Score.h — what the renderer plays: MIDI messages and parameter moves, each at an absolute
// sample frame, and the length of the render.
//
// Parameter moves take effect at the start of the block that contains their frame, as host
// automation does; MIDI messages at their exact frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RenderEngine.h"

namespace vesk::render {

struct TimedMidi {
  int64_t frame = 0;
  MidiBytes bytes;
};

struct ParamMove {
  int64_t frame = 0;
  int index = 0;
  double plainValue = 0.0;
};

struct Score {
  std::vector<TimedMidi> midi;   // ascending frame; equal frames keep their order
  std::vector<ParamMove> moves;  // ascending frame; equal frames keep their order
  int64_t lastEventFrame = 0;    // frame of the last MIDI message (0 when none)
};

// Sorts both lists by frame, keeping the order of equal frames, and updates lastEventFrame.
void FinishScore(Score& score);

// Holds a parameter at one value for the whole render: drops the score's own moves of that
// parameter and sets the value at frame 0.
void PinParam(Score& score, int index, double plainValue);

// Built-in demo: two bars of sixteenth notes of an acid bass line at 130 BPM, with slides,
// accents, the waveform switched at the second bar and a filter sweep. Parameter indices are
// looked up by name in params; a parameter the plug-in lacks is left alone.
Score MakeDemoScore(double sampleRate, const std::vector<ParamInfo>& params);

// The index of the parameter with this name, ignoring case; -1 if none.
int FindParam(const std::vector<ParamInfo>& params, const std::string& name);

}  // namespace vesk::render
