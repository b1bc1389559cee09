// InProcessEngine.cpp — the framework calls a VST 3 host causes, made directly:
//   initialise:       OnParamReset(kReset)  (OnParamChange for every parameter, index order)
//   set up:           SetSampleRate, SetBlockSize, OnReset
//   processing on:    SetAudioRunning(true)
//   each block:       an audio block: deferred changes, then the block's parameter changes
//                     (applied at once, on this thread), then its MIDI messages, then ProcessBlock
//   processing off:   SetAudioRunning(false), OnReset
#include "InProcessEngine.h"

#include "IPlugBase.h"

namespace vesk::render {

InProcessEngine::InProcessEngine(IPlug* plug) : mPlug(plug) {
  for (int i = 0; i < mPlug->NParams(); ++i) {
    const IParam* param = mPlug->GetParam(i);
    ParamInfo info;
    info.name = param->GetName();
    info.minValue = param->GetMin();
    info.maxValue = param->GetMax();
    info.defaultValue = param->GetDefault();
    info.isInteger = param->TakesWholeValues();
    mParams.push_back(info);
  }
}

InProcessEngine::~InProcessEngine() {
  Stop();
  delete mPlug;
}

bool InProcessEngine::Start(double sampleRate, int maxBlockFrames, std::string& error) {
  if (!IsServedSampleRate(sampleRate) || maxBlockFrames < 1) {
    error = "invalid sample rate or block length";
    return false;
  }
  mPlug->OnParamReset(kReset);
  mPlug->SetSampleRate(sampleRate);
  mPlug->SetBlockSize(maxBlockFrames);
  mPlug->OnReset();
  mPlug->SetAudioRunning(true);
  mRunning = true;
  return true;
}

void InProcessEngine::Process(const BlockInput& input, double* left, double* right, int nFrames) {
  IPlugAPIBase::AudioBlock block(*mPlug);
  // Hosts speak normalised values; going through them keeps this engine's values the same as
  // those a VST 3 host would deliver.
  for (const ParamChange& change : input.params) {
    const IParam* param = mPlug->GetParam(change.index);
    if (param != nullptr)
      mPlug->SetParameterValueFromHost(change.index, param->ToNormalized(change.plainValue), kHost);
  }
  for (const BlockMidi& event : input.midi)
    mPlug->ProcessMidiMsg(IMidiMsg(event.offset, event.bytes.status, event.bytes.data1, event.bytes.data2));
  sample* outputs[2] = {left, right};
  mPlug->ProcessBlock(nullptr, outputs, nFrames);
}

void InProcessEngine::Stop() {
  if (!mRunning) return;
  mPlug->SetAudioRunning(false);
  mPlug->OnReset();
  mRunning = false;
}

}  // namespace vesk::render
