// IPlugVST3.cpp — the wrapper in framework terms: call order, parameters, events, state.
#include "IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Vst3PlugView.h"

namespace vst3 {

// The tables live with the glue.
extern const IComponentVtbl kComponentVtbl;
extern const IAudioProcessorVtbl kAudioProcessorVtbl;
extern const IEditControllerVtbl kEditControllerVtbl;
extern const IMidiMappingVtbl kMidiMappingVtbl;
extern const IProcessContextRequirementsVtbl kContextRequirementsVtbl;

namespace {

constexpr int32 kNumOutputChannels = 2;  // channel layout "0-2": one stereo output, no input
constexpr int32 kNumMidiChannels = 16;
constexpr int32 kMaxBlockSize = 1 << 20;  // a larger block is a host's mistake, not a request

uint32 AddRefOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).addRef(unknown); }
uint32 ReleaseOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }

// A valid normalised value, or false for NaN; infinities clamp.
bool Normalized(double value, double& out) {
  if (std::isnan(value)) return false;
  out = std::clamp(value, 0.0, 1.0);
  return true;
}

// The silence flags of a bus of numChannels channels: every channel while bypassed, none otherwise.
uint64 SilenceFlags(bool bypass, int32 numChannels) {
  if (!bypass || numChannels <= 0) return 0;
  return numChannels >= 64 ? ~0ull : (1ull << numChannels) - 1;
}

}  // namespace

IPlugVST3::IPlugVST3(std::unique_ptr<IPlug> plug)
  : mComponent{&kComponentVtbl, this},
    mAudioProcessor{&kAudioProcessorVtbl, this},
    mEditController{&kEditControllerVtbl, this},
    mMidiMapping{&kMidiMappingVtbl, this},
    mContextRequirements{&kContextRequirementsVtbl, this},
    mPlug(std::move(plug)) {}

IPlugVST3::~IPlugVST3() {
  if (mInitialized) Terminate();
}

// ---- FUnknown -------------------------------------------------------------------------------

tresult IPlugVST3::QueryInterface(const void* iid, void** obj) {
  if (iid == nullptr) {
    *obj = nullptr;
    return kInvalidArgument;
  }
  void* found = nullptr;
  if (SameIID(iid, kFUnknownIID) || SameIID(iid, kIPluginBaseIID) || SameIID(iid, kIComponentIID))
    found = &mComponent;
  else if (SameIID(iid, kIAudioProcessorIID))
    found = &mAudioProcessor;
  else if (SameIID(iid, kIEditControllerIID))
    found = &mEditController;
  else if (SameIID(iid, kIMidiMappingIID))
    found = &mMidiMapping;
  else if (SameIID(iid, kIProcessContextRequirementsIID))
    found = &mContextRequirements;
  *obj = found;
  if (found == nullptr) return kNoInterface;
  AddRef();
  return kResultOk;
}

uint32 IPlugVST3::AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 IPlugVST3::Release() {
  const uint32 count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) delete this;
  return count;
}

// ---- Life cycle -----------------------------------------------------------------------------

// Ends with every parameter applied in index order, so the parameter defaults, not the voice's
// own initial values, hold before the first block.
tresult IPlugVST3::Initialize(void* context) {
  if (mInitialized) return kResultFalse;
  if (context != nullptr) AddRefOf(context);
  mHostContext = context;
  mInitialized = true;
  mPlug->SetHostCallbacks(this);
  mPlug->OnParamReset(kReset);
  // From here until terminate the voice belongs to the audio side: main-thread changes wait for
  // the next block. Hosts switch processing off and on from their audio thread too (Ardour does,
  // between blocks), so "processing off" does not mean "no other thread is in the voice".
  mPlug->SetAudioRunning(true);
  return kResultOk;
}

tresult IPlugVST3::Terminate() {
  if (!mInitialized) return kNotInitialized;
  if (mActive) SetActive(false);
  mPlug->SetAudioRunning(false);  // applies what is still pending, on this thread
  mPlug->SetHostCallbacks(nullptr);
  if (mComponentHandler != nullptr) ReleaseOf(mComponentHandler);
  if (mHostContext != nullptr) ReleaseOf(mHostContext);
  mComponentHandler = nullptr;
  mHostContext = nullptr;
  mInitialized = false;
  mSetUp = false;
  return kResultOk;
}

tresult IPlugVST3::SetupProcessing(const ProcessSetup& setup) {
  if (!mInitialized) return kNotInitialized;
  if (mActive) return kResultFalse;  // only while inactive
  if (!std::isfinite(setup.sampleRate) || setup.sampleRate < 1.0 || setup.maxSamplesPerBlock <= 0 ||
      setup.maxSamplesPerBlock > kMaxBlockSize ||
      (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64))
    return kInvalidArgument;
  // A real rate the plug-in cannot render at: refused, and the previous set-up stays.
  if (!IsServedSampleRate(setup.sampleRate)) return kResultFalse;
  for (std::vector<double>& channel : mScratch) channel.assign(static_cast<size_t>(setup.maxSamplesPerBlock), 0.0);
  mScratchPointers[0] = mScratch[0].data();
  mScratchPointers[1] = mScratch[1].data();
  mMaxSamplesPerBlock = setup.maxSamplesPerBlock;
  mPlug->SetSampleRate(setup.sampleRate);
  mPlug->SetBlockSize(setup.maxSamplesPerBlock);
  mPlug->OnReset();
  mSetUp = true;
  return kResultOk;
}

tresult IPlugVST3::SetActive(bool state) {
  if (!mInitialized) return kNotInitialized;
  if (!state && mProcessing.load()) StopProcessing();
  mActive = state;
  return kResultOk;
}

tresult IPlugVST3::SetProcessing(bool state) {
  if (!mInitialized || !mSetUp) return kNotInitialized;
  if (!mActive) return kResultFalse;
  if (state) {
    mProcessing.store(true);
  } else if (mProcessing.load()) {
    StopProcessing();
  }
  return kResultOk;
}

// Switching processing off resets the processor (the voice keeps its notes; OnReset only
// recomputes rate-dependent values).
void IPlugVST3::StopProcessing() {
  mProcessing.store(false);
  mPlug->OnReset();
}

// ---- Buses ----------------------------------------------------------------------------------

int32 IPlugVST3::GetBusCount(int32 type, int32 dir) const {
  if (type == kAudio && dir == kOutput) return 1;
  if (type == kEvent && dir == kInput) return 1;
  return 0;
}

tresult IPlugVST3::GetBusInfo(int32 type, int32 dir, int32 index, BusInfo& bus) const {
  if (index != 0 || GetBusCount(type, dir) == 0) return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = type;
  bus.direction = dir;
  bus.channelCount = type == kAudio ? kNumOutputChannels : kNumMidiChannels;
  CopyText(bus.name, 128, type == kAudio ? "Output" : "MIDI Input");
  bus.busType = kMain;
  bus.flags = kDefaultActive;
  return kResultOk;
}

tresult IPlugVST3::ActivateBus(int32 type, int32 dir, int32 index, bool /*state*/) {
  if (index != 0 || GetBusCount(type, dir) == 0) return kInvalidArgument;
  return kResultOk;
}

// Only the fixed layout is accepted: no input bus, one stereo output.
tresult IPlugVST3::SetBusArrangements(const SpeakerArrangement* /*inputs*/, int32 numIns,
                                      const SpeakerArrangement* outputs, int32 numOuts) {
  if (numIns == 0 && numOuts == 1 && outputs != nullptr && outputs[0] == kSpeakerArrStereo) return kResultTrue;
  return kResultFalse;
}

tresult IPlugVST3::GetBusArrangement(int32 dir, int32 index, SpeakerArrangement& arr) const {
  if (dir != kOutput || index != 0) return kInvalidArgument;
  arr = kSpeakerArrStereo;
  return kResultOk;
}

// ---- State ----------------------------------------------------------------------------------

tresult IPlugVST3::GetState(void* stream) {
  if (!mInitialized) return kNotInitialized;
  IByteChunk chunk;
  if (!mPlug->SerializeState(chunk)) return kInternalError;
  const int32 bypass = mBypass.load() ? 1 : 0;
  chunk.Put(bypass);
  int32 written = 0;
  const tresult result = Vtbl<IBStreamVtbl>(stream).write(stream, chunk.GetData(), chunk.Size(), &written);
  return result == kResultOk && written == chunk.Size() ? kResultOk : kResultFalse;
}

tresult IPlugVST3::SetState(void* stream) {
  if (!mInitialized) return kNotInitialized;
  return ReadState(stream);
}

// The stream may hold more than our state (hosts wrap it); exactly our part is read, from the
// current position. The bypass flag must read 0 or 1: anything else marks a foreign stream.
tresult IPlugVST3::ReadState(void* stream) {
  IByteChunk current;
  if (!mPlug->SerializeState(current)) return kInternalError;
  const int32 plugSize = current.Size();
  const int32 wanted = plugSize + static_cast<int32>(sizeof(int32));

  IByteChunk chunk;
  chunk.Resize(wanted);
  int32 total = 0;
  while (total < wanted) {
    int32 got = 0;
    const tresult result = Vtbl<IBStreamVtbl>(stream).read(stream, chunk.GetData() + total, wanted - total, &got);
    if (result != kResultOk || got <= 0 || got > wanted - total) break;
    total += got;
  }
  if (total != wanted) return kResultFalse;

  int32 bypass = -1;
  if (chunk.Get(bypass, plugSize) < 0 || (bypass != 0 && bypass != 1)) return kResultFalse;
  if (mPlug->UnserializeState(chunk, 0) != plugSize) return kResultFalse;
  mBypass.store(bypass == 1);
  return kResultOk;
}

// ---- Processing -----------------------------------------------------------------------------

// Per block: deferred main-thread changes, then the host's parameter changes (last point of
// each queue, applied for the whole block), then the events and pitch-bend moves in offset order,
// then the plug-in renders the block.
// Some hosts never switch processing on: once set up, a block is rendered either way (the voice
// belongs to the audio side from initialize on, so nothing else is in it).
tresult IPlugVST3::Process(ProcessData& data) {
  if (!mSetUp) return kNotInitialized;
  const int32 numSamples = data.numSamples;
  if (numSamples < 0 || numSamples > mMaxSamplesPerBlock ||
      (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64))
    return kInvalidArgument;

  IPlugAPIBase::AudioBlock block(*mPlug);  // deferred changes now; this thread's changes at once
  void* pitchQueue = ApplyParameterChanges(data.inputParameterChanges);
  if (numSamples == 0) {
    // A flush has no samples to play anything at: parameters only. Of its pitch-bend moves only
    // the last position matters; it is kept for the start of the next block (one message however
    // many flushes come first, so nothing piles up).
    HoldFlushedPitchBend(pitchQueue);
    return kResultOk;
  }
  if (mFlushedPitchBend >= 0.0) {
    mPlug->ProcessMidiMsg(PitchWheelMsg(0, mFlushedPitchBend));
    mFlushedPitchBend = -1.0;
  }
  DeliverMidi(data.inputEvents, pitchQueue, numSamples);
  Render(data, numSamples);
  return kResultOk;
}

void IPlugVST3::HoldFlushedPitchBend(void* pitchQueue) {
  if (pitchQueue == nullptr) return;
  const IParamValueQueueVtbl& points = Vtbl<IParamValueQueueVtbl>(pitchQueue);
  for (int32 p = points.getPointCount(pitchQueue) - 1; p >= 0; --p) {
    int32 offset = 0;
    double value = 0.0;
    if (points.getPoint(pitchQueue, p, &offset, &value) == kResultOk && Normalized(value, value)) {
      mPitchBendValue.store(value, std::memory_order_relaxed);
      mFlushedPitchBend = value;
      return;
    }
  }
}

IMidiMsg IPlugVST3::PitchWheelMsg(int32 offset, double normalized) {
  const int bend14 = std::clamp(static_cast<int>(std::lround(normalized * 16383.0)), 0, 16383);
  return IMidiMsg(offset, 0xE0, static_cast<uint8_t>(bend14 & 0x7F), static_cast<uint8_t>(bend14 >> 7));
}

void* IPlugVST3::ApplyParameterChanges(void* changes) {
  if (changes == nullptr) return nullptr;
  void* pitchQueue = nullptr;
  const IParameterChangesVtbl& list = Vtbl<IParameterChangesVtbl>(changes);
  const int32 count = list.getParameterCount(changes);
  for (int32 q = 0; q < count; ++q) {
    void* queue = list.getParameterData(changes, q);
    if (queue == nullptr) continue;
    const IParamValueQueueVtbl& points = Vtbl<IParamValueQueueVtbl>(queue);
    const ParamID id = points.getParameterId(queue);
    const int32 numPoints = points.getPointCount(queue);
    if (numPoints <= 0) continue;
    if (id == kPitchBendParamId) {
      pitchQueue = queue;
      continue;
    }
    int32 offset = 0;
    double value = 0.0;
    if (points.getPoint(queue, numPoints - 1, &offset, &value) != kResultOk || !Normalized(value, value)) continue;
    if (IsPlugParam(id))
      mPlug->SetParameterValueFromHost(static_cast<int>(id), value, kHost);
    else if (id == kBypassParamId)
      mBypass.store(value >= 0.5);
  }
  return pitchQueue;
}

// Events and pitch-bend points are merged by sample offset (a pitch-bend point goes before an
// event at the same offset). Offsets are clamped into the block and never run backwards, so the
// plug-in's queue stays ordered whatever the host sends.
void IPlugVST3::DeliverMidi(void* events, void* pitchQueue, int32 numSamples) {
  const int32 numEvents = events != nullptr ? Vtbl<IEventListVtbl>(events).getEventCount(events) : 0;
  const int32 numPoints = pitchQueue != nullptr ? Vtbl<IParamValueQueueVtbl>(pitchQueue).getPointCount(pitchQueue) : 0;
  int32 e = 0;
  int32 p = 0;
  int32 lastOffset = 0;
  Event event{};
  bool haveEvent = false;
  int32 pointOffset = 0;
  double pointValue = 0.0;
  bool havePoint = false;

  while (true) {
    while (!haveEvent && e < numEvents) haveEvent = Vtbl<IEventListVtbl>(events).getEvent(events, e++, &event) == kResultOk;
    while (!havePoint && p < numPoints) {
      havePoint = Vtbl<IParamValueQueueVtbl>(pitchQueue).getPoint(pitchQueue, p++, &pointOffset, &pointValue) == kResultOk &&
                  Normalized(pointValue, pointValue);
    }
    if (!haveEvent && !havePoint) break;

    const bool takePoint = havePoint && (!haveEvent || pointOffset <= event.sampleOffset);
    const int32 rawOffset = takePoint ? pointOffset : event.sampleOffset;
    const int32 offset = std::max(lastOffset, std::clamp(rawOffset, 0, numSamples - 1));

    IMidiMsg msg;
    bool send = false;
    if (takePoint) {
      havePoint = false;
      mPitchBendValue.store(pointValue, std::memory_order_relaxed);
      msg = PitchWheelMsg(offset, pointValue);
      send = true;
    } else {
      haveEvent = false;
      if (event.busIndex != 0) continue;
      if (event.type == kNoteOnEvent) {
        const NoteOnEvent& on = event.noteOn;
        if (on.pitch < 0 || on.pitch > 127) continue;
        const double velocity = std::isnan(on.velocity) ? 0.0 : std::clamp(static_cast<double>(on.velocity), 0.0, 1.0);
        // However soft, a note-on plays: MIDI velocity 0 would be a release. Only 0 stays one.
        int midiVelocity = static_cast<int>(std::lround(velocity * 127.0));
        if (velocity > 0.0) midiVelocity = std::max(midiVelocity, 1);
        msg.MakeNoteOnMsg(on.pitch, midiVelocity, offset, on.channel & 0x0F);
        send = true;
      } else if (event.type == kNoteOffEvent) {
        const NoteOffEvent& off = event.noteOff;
        if (off.pitch < 0 || off.pitch > 127) continue;
        msg.MakeNoteOffMsg(off.pitch, offset, off.channel & 0x0F);
        send = true;
      }
    }
    if (send) {
      lastOffset = offset;
      mPlug->ProcessMidiMsg(msg);
    }
  }
}

// The plug-in renders into the host's buffers when they are all there: 64-bit ones with
// ProcessBlock, 32-bit ones with ProcessBlockFloat where the plug-in has it. Otherwise it renders
// doubles into our own buffers, which are then copied out (as floats for 32-bit hosts). Missing or
// null output buffers are tolerated: the block is rendered and dropped, so the voice keeps time.
// Channels beyond the second get the second's samples.
void IPlugVST3::Render(ProcessData& data, int32 numSamples) {
  AudioBusBuffers* bus = data.numOutputs >= 1 ? data.outputs : nullptr;
  const bool is64 = data.symbolicSampleSize == kSample64;
  int32 numChannels = 0;
  if (bus != nullptr && (is64 ? bus->channelBuffers64 != nullptr : bus->channelBuffers32 != nullptr))
    numChannels = std::max(bus->numChannels, 0);
  const bool bypass = mBypass.load(std::memory_order_relaxed);

  if (!is64 && numChannels >= kNumOutputChannels && bus->channelBuffers32[0] != nullptr &&
      bus->channelBuffers32[1] != nullptr && mPlug->ProcessBlockFloat(nullptr, bus->channelBuffers32, numSamples)) {
    const float* source = bus->channelBuffers32[kNumOutputChannels - 1];
    for (int32 c = 0; c < numChannels; ++c) {
      float* dest = bus->channelBuffers32[c];
      if (dest == nullptr) continue;
      if (bypass) std::fill(dest, dest + numSamples, 0.f);
      else if (c >= kNumOutputChannels && dest != source) std::copy(source, source + numSamples, dest);
    }
    bus->silenceFlags = SilenceFlags(bypass, numChannels);
    return;
  }

  double** direct = nullptr;
  if (is64 && numChannels >= kNumOutputChannels && bus->channelBuffers64[0] != nullptr && bus->channelBuffers64[1] != nullptr)
    direct = bus->channelBuffers64;
  double** out = direct != nullptr ? direct : mScratchPointers;
  mPlug->ProcessBlock(nullptr, out, numSamples);

  for (int32 c = 0; c < numChannels; ++c) {
    const double* source = out[std::min(c, kNumOutputChannels - 1)];
    if (is64) {
      double* dest = bus->channelBuffers64[c];
      if (dest == nullptr) continue;
      if (bypass) std::fill(dest, dest + numSamples, 0.0);
      else if (dest != source) std::copy(source, source + numSamples, dest);
    } else {
      float* dest = bus->channelBuffers32[c];
      if (dest == nullptr) continue;
      for (int32 i = 0; i < numSamples; ++i) dest[i] = bypass ? 0.f : static_cast<float>(source[i]);
    }
  }
  if (bus != nullptr) bus->silenceFlags = SilenceFlags(bypass, numChannels);
}

// ---- Parameters -----------------------------------------------------------------------------

int32 IPlugVST3::GetParameterCount() const { return mPlug->NParams() + 2; }

tresult IPlugVST3::GetParameterInfo(int32 paramIndex, ParameterInfo& info) const {
  const int32 numPlugParams = mPlug->NParams();
  if (paramIndex < 0 || paramIndex >= GetParameterCount()) return kInvalidArgument;
  info = ParameterInfo{};
  info.unitId = kRootUnitId;
  if (paramIndex < numPlugParams) {
    const IParam* param = mPlug->GetParam(paramIndex);
    info.id = static_cast<ParamID>(paramIndex);
    CopyText(info.title, 128, param->GetName());
    CopyText(info.shortTitle, 128, param->GetName());
    CopyText(info.units, 128, param->GetLabel());
    info.stepCount = std::max(param->GetNumSteps(), 0);
    info.defaultNormalizedValue = param->GetDefault(true);
    info.flags = param->GetCanAutomate() ? kCanAutomate : kNoParameterFlags;
  } else if (paramIndex == numPlugParams) {
    info.id = kBypassParamId;
    CopyText(info.title, 128, "Bypass");
    CopyText(info.shortTitle, 128, "Bypass");
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.flags = kCanAutomate | kIsBypass;
  } else {
    // Hosts list it but keep it out of their generic editors ("MIDI CC " in the title); flags 0 so
    // that no host refuses to write it.
    info.id = kPitchBendParamId;
    CopyText(info.title, 128, "MIDI CC Pitch Bend");
    CopyText(info.shortTitle, 128, "Pitch Bend");
    info.stepCount = 0;
    info.defaultNormalizedValue = 0.5;
    info.flags = kNoParameterFlags;
  }
  return kResultOk;
}

tresult IPlugVST3::GetParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) const {
  double value = 0.0;
  if (!Normalized(valueNormalized, value)) return kInvalidArgument;
  std::string text;
  if (IsPlugParam(id)) {
    const IParam* param = mPlug->GetParam(static_cast<int>(id));
    WDL_String display;
    param->GetDisplay(param->FromNormalized(value), display);
    text = display.Get();
  } else if (id == kBypassParamId) {
    text = value >= 0.5 ? "On" : "Off";
  } else if (id == kPitchBendParamId) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.3f", value * 2.0 - 1.0);
    text = buffer;
  } else {
    return kInvalidArgument;
  }
  CopyText(string, 128, text.c_str());
  return kResultOk;
}

tresult IPlugVST3::GetParamValueByString(ParamID id, const char16* string, ParamValue& valueNormalized) const {
  const std::string text = ToUtf8(string);
  if (IsPlugParam(id)) {
    const IParam* param = mPlug->GetParam(static_cast<int>(id));
    double plain = 0.0;
    if (!param->StringToValue(text.c_str(), plain)) return kResultFalse;
    valueNormalized = param->ToNormalized(plain);
    return kResultOk;
  }
  if (id == kBypassParamId) {
    if (text == "On" || text == "on" || text == "1") valueNormalized = 1.0;
    else if (text == "Off" || text == "off" || text == "0") valueNormalized = 0.0;
    else return kResultFalse;
    return kResultOk;
  }
  if (id == kPitchBendParamId) {
    char* end = nullptr;
    const double bend = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || std::isnan(bend)) return kResultFalse;
    valueNormalized = (std::clamp(bend, -1.0, 1.0) + 1.0) * 0.5;
    return kResultOk;
  }
  return kInvalidArgument;
}

// Plain values as hosts see them: the plug-in's own values for continuous parameters; for
// discrete ones the step index 0 ... stepCount, as VST 3's discrete parameters count. Hosts
// that show a two-valued parameter as an on/off switch (Ardour) send plain 0 and 1, which must
// reach both values ("Waveform" 1 and 2).
ParamValue IPlugVST3::NormalizedParamToPlain(ParamID id, ParamValue valueNormalized) const {
  double value = 0.0;
  if (!Normalized(valueNormalized, value)) value = 0.0;
  if (IsPlugParam(id)) {
    const IParam* param = mPlug->GetParam(static_cast<int>(id));
    const double plain = param->FromNormalized(value);
    return param->GetNumSteps() > 0 ? plain - param->GetMin() : plain;
  }
  if (id == kBypassParamId) return value >= 0.5 ? 1.0 : 0.0;
  if (id == kPitchBendParamId) return value * 2.0 - 1.0;
  return 0.0;
}

ParamValue IPlugVST3::PlainParamToNormalized(ParamID id, ParamValue plainValue) const {
  if (std::isnan(plainValue)) return 0.0;
  if (IsPlugParam(id)) {
    const IParam* param = mPlug->GetParam(static_cast<int>(id));
    return param->ToNormalized(param->GetNumSteps() > 0 ? plainValue + param->GetMin() : plainValue);
  }
  if (id == kBypassParamId) return plainValue >= 0.5 ? 1.0 : 0.0;
  if (id == kPitchBendParamId) return (std::clamp(plainValue, -1.0, 1.0) + 1.0) * 0.5;
  return 0.0;
}

// The controller's values are the processor's: one object, one set of parameters.
ParamValue IPlugVST3::GetParamNormalized(ParamID id) const {
  if (IsPlugParam(id)) {
    const IParam* param = mPlug->GetParam(static_cast<int>(id));
    return param != nullptr ? param->GetNormalized() : 0.0;
  }
  if (id == kBypassParamId) return mBypass.load() ? 1.0 : 0.0;
  if (id == kPitchBendParamId) return mPitchBendValue.load();
  return 0.0;
}

// Main thread: what the controller and the editor show (host automation mirrored into the
// controller, generic editors). The processor takes its values from process and the state calls
// only, so the voice is not touched here: hosts send the same change through process as well,
// before or after this call. No edit goes back to the host from here.
tresult IPlugVST3::SetParamNormalized(ParamID id, ParamValue value) {
  double normalized = 0.0;
  if (!Normalized(value, normalized)) return kInvalidArgument;
  if (IsPlugParam(id)) {
    if (!mPlug->GetParam(static_cast<int>(id))->SetNormalized(normalized)) return kInvalidArgument;
    mPlug->OnParamChangeUI(static_cast<int>(id), kHost);
    return kResultOk;
  }
  if (id == kBypassParamId) {
    mBypass.store(normalized >= 0.5);
    return kResultOk;
  }
  if (id == kPitchBendParamId) {
    mPitchBendValue.store(normalized);
    return kResultOk;
  }
  return kInvalidArgument;
}

tresult IPlugVST3::SetComponentHandler(void* handler) {
  if (handler == mComponentHandler) return kResultTrue;
  if (handler != nullptr) AddRefOf(handler);
  if (mComponentHandler != nullptr) ReleaseOf(mComponentHandler);
  mComponentHandler = handler;
  return kResultTrue;
}

void* IPlugVST3::CreateView(const char* name) {
  if (name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
  return CreatePlugView(*this);
}

tresult IPlugVST3::GetMidiControllerAssignment(int32 busIndex, int16 channel, int16 controller, ParamID& id) const {
  if (busIndex != 0 || channel < 0 || channel >= kNumMidiChannels || controller != kPitchBend) return kResultFalse;
  id = kPitchBendParamId;
  return kResultTrue;
}

// ---- Editor edits to the host ---------------------------------------------------------------

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx) {
  if (mComponentHandler != nullptr)
    Vtbl<IComponentHandlerVtbl>(mComponentHandler).beginEdit(mComponentHandler, static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue) {
  if (mComponentHandler != nullptr)
    Vtbl<IComponentHandlerVtbl>(mComponentHandler).performEdit(mComponentHandler, static_cast<ParamID>(paramIdx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx) {
  if (mComponentHandler != nullptr)
    Vtbl<IComponentHandlerVtbl>(mComponentHandler).endEdit(mComponentHandler, static_cast<ParamID>(paramIdx));
}

}  // namespace vst3
