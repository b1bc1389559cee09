// PluginTestHost.h — drives a VeskNimbo the way a VST 3 host and the framework do: MakePlug, the
// initialisation pass, sample rate and reset, then MIDI and blocks.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "VeskNimbo.h"

namespace vesk_test {

inline std::unique_ptr<VeskNimbo> MakeVeskNimbo() {
  IPlug* plug = MakePlug(InstanceInfo{});
  auto* synth = dynamic_cast<VeskNimbo*>(plug);
  if (synth == nullptr) delete plug;
  return std::unique_ptr<VeskNimbo>(synth);
}

class TestHost {
public:
  // initialise: the VST 3 initialisation pass (every parameter's default, in index order).
  explicit TestHost(double sampleRate = 44100.0, bool initialise = true) : plug(MakeVeskNimbo()) {
    if (initialise) plug->OnParamReset(kReset);
    plug->SetSampleRate(sampleRate);
    plug->OnReset();
  }

  void NoteOn(int note, int velocity, int offset = 0) {
    IMidiMsg msg;
    msg.MakeNoteOnMsg(note, velocity, offset);
    plug->ProcessMidiMsg(msg);
  }
  void NoteOff(int note, int offset = 0) {
    IMidiMsg msg;
    msg.MakeNoteOffMsg(note, offset);
    plug->ProcessMidiMsg(msg);
  }
  void Bend(double value) {
    IMidiMsg msg;
    msg.MakePitchWheelMsg(value);
    plug->ProcessMidiMsg(msg);
  }
  // A parameter by its plain value, as host automation inside a block would set it.
  void SetParam(int index, double plain) {
    plug->SetParameterValueFromHost(index, plug->GetParam(index)->ToNormalized(plain), kHost);
  }

  // Renders n samples in blocks; appends both channels to left and right.
  void Render(int n, int blockSize = 64) {
    std::vector<double> l(static_cast<size_t>(blockSize)), r(static_cast<size_t>(blockSize));
    while (n > 0) {
      const int frames = std::min(n, blockSize);
      double* outputs[2] = { l.data(), r.data() };
      IPlugAPIBase::AudioBlock block(*plug);
      plug->ProcessBlock(nullptr, outputs, frames);
      left.insert(left.end(), l.begin(), l.begin() + frames);
      right.insert(right.end(), r.begin(), r.begin() + frames);
      n -= frames;
    }
  }
  // Renders one sample as a block of its own, so the voice can be inspected after each sample.
  double Step() {
    Render(1, 1);
    return left.back();
  }
  void Steps(int n) { for (int i = 0; i < n; ++i) Step(); }

  // Root mean square of left[from, from + count).
  double Rms(size_t from, size_t count) const {
    double sum = 0.0;
    for (size_t i = from; i < from + count && i < left.size(); ++i) sum += left[i] * left[i];
    return std::sqrt(sum / static_cast<double>(count));
  }

  std::unique_ptr<VeskNimbo> plug;
  std::vector<double> left, right;
};

inline double NoteHz(int note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

}  // namespace vesk_test
