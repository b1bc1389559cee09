// ProbePlug.h — a tiny plug-in that shows in its output what reached it, so that a test host can
// watch the VST 3 layer's translation through the binary interface alone.
//
// Output of every block (blocks of at least 16 samples):
//   left:  the MIDI messages of the block as pairs (offset, status * 65536 + data1 * 256 + data2),
//          then -1; zeros after that;
//   right: [0..2] the values each parameter had when OnParamChange last ran for it,
//          [3] OnReset calls so far, [4] OnParamChange calls so far, [5] sample rate,
//          [6] block size, [7] the block's length, [8] the number of messages; zeros after that.
#pragma once

#include "IPlugBase.h"

namespace probe {

enum ProbeOutput { kGain = 0, kMode, kCurve, kResets, kParamChanges, kRate, kBlockSize, kFrames, kMessages };

constexpr int kNumProbeParams = 3;

// The message code written to the left channel.
constexpr double MessageCode(int status, int data1, int data2) { return status * 65536.0 + data1 * 256.0 + data2; }

}  // namespace probe
