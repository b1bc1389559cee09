// ProbePlug.cpp — the probe plug-in and its module identity (the test bundle VeskProbe.vst3).
#include "ProbePlug.h"

#include <algorithm>

#include "Vst3Module.h"

namespace probe {
namespace {

constexpr Config MakeProbeConfig() {
  Config config;
  config.nParams = kNumProbeParams;
  config.nPresets = 1;
  config.channelIOStr = "0-2";
  config.pluginName = "VeskProbe";
  config.productName = "VeskProbe";
  config.mfrName = "VeskMusic";
  config.vendorVersion = 0x00010203;
  config.uniqueID = static_cast<int>(FourCC("Prb1"));
  config.mfrID = static_cast<int>(FourCC("VesK"));
  config.plugDoesMidiIn = true;
  config.plugType = 1;
  return config;
}

class ProbePlug final : public IPlug {
public:
  // The indices follow ProbeOutput's first three entries, so mApplied and right[0..2] line up with
  // kGain, kMode and kCurve.
  ProbePlug() : IPlug(InstanceInfo{}, MakeProbeConfig()) {
    GetParam(kGain)->InitDouble("Gain", 0.5, 0.0, 1.0, 0.001);
    GetParam(kMode)->InitInt("Mode", 1, 1, 3);
    GetParam(kCurve)->InitDouble("Curve", 1.0, 0.0, 4.0, 0.001, "", IParam::kFlagsNone, "", IParam::ShapePowCurve(2.0));
  }

  using IPlugAPIBase::OnParamChange;
  // Every call is counted, even with an unknown index, but a value is kept only for indices 0 to
  // 2.
  void OnParamChange(int paramIdx) override {
    ++mParamChanges;
    if (paramIdx >= 0 && paramIdx < kNumProbeParams) mApplied[paramIdx] = GetParam(paramIdx)->Value();
  }
  void OnReset() override { ++mResets; }
  void ProcessMidiMsg(const IMidiMsg& msg) override {
    // Messages beyond kCapacity in one block are dropped.
    if (mCount < kCapacity) mMessages[mCount++] = msg;
  }
  // Assumes two non-null output channels.
  void ProcessBlock(sample** /*inputs*/, sample** outputs, int nFrames) override {
    double* left = outputs[0];
    double* right = outputs[1];
    std::fill(left, left + nFrames, 0.0);
    std::fill(right, right + nFrames, 0.0);
    int pos = 0;
    // Each message takes two samples, and the bound keeps one sample free for the -1. With 16
    // frames, 7 messages fit (pos ends at 14) and left[14] becomes -1.
    for (int i = 0; i < mCount && pos + 2 < nFrames; ++i) {
      left[pos++] = mMessages[i].mOffset;
      left[pos++] = MessageCode(mMessages[i].mStatus, mMessages[i].mData1, mMessages[i].mData2);
    }
    if (pos < nFrames) left[pos] = -1.0;
    const double report[] = {mApplied[0], mApplied[1], mApplied[2], double(mResets), double(mParamChanges),
                             GetSampleRate(), double(GetBlockSize()), double(nFrames), double(mCount)};
    // The report is cut to nFrames, so blocks shorter than nine samples lose its last entries.
    for (int i = 0; i < int(std::size(report)) && i < nFrames; ++i) right[i] = report[i];
    // Clearing the count after each block means messages that arrive later are reported in the
    // next block.
    mCount = 0;
  }

private:
  static constexpr int kCapacity = 256;
  IMidiMsg mMessages[kCapacity];
  int mCount = 0;
  double mApplied[kNumProbeParams] = {-1.0, -1.0, -1.0};  // -1: OnParamChange never ran
  int mResets = 0;
  int mParamChanges = 0;
};

}  // namespace
}  // namespace probe

// An exception from construction becomes a null result instead of leaving through the caller.
IPlug* MakePlug(const InstanceInfo&) {
  try {
    return new probe::ProbePlug();
  } catch (...) {
    return nullptr;
  }
}

// The third and fourth words of the class identifier use the same four-character codes as mfrID
// and uniqueID in MakeProbeConfig.
const vst3::ModuleIdentity vst3::kModuleIdentity{
  "Probe Maker", "https://probe.invalid/", "mailto:probe@probe.invalid", 16,
  {0x01234567, 0x89ABCDEF, FourCC("VesK"), FourCC("Prb1")},
  0x7FFFFFFF, "Audio Module Class", "VeskProbe", 2, "Instrument|Synth", "", "1.2.3", "VST 3.7.4",
};
