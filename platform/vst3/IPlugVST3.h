// IPlugVST3.h — one VST 3 object that is the processor and the edit controller of one plug-in
// instance. It translates host calls into framework terms on an IPlug made by MakePlug:
// normalised values to SetParameterValueFromHost, events with sample offsets to IMidiMsg, the
// host's state calls to SerializeState/UnserializeState, and the host's call order to
// SetSampleRate/SetBlockSize/OnReset/SetAudioRunning.
//
// Interfaces: IComponent (also answers FUnknown and IPluginBase), IAudioProcessor,
// IEditController, IMidiMapping, IProcessContextRequirements. One reference count for the whole
// object; the last Release deletes it. The glue (IPlugVST3Glue.cpp) checks pointers and forwards.
//
// Parameters: the plug-in's parameters keep their indices as identifiers; two more belong to this
// layer: "Bypass" (silence while on) and a pitch-bend parameter that IMidiMapping assigns to
// controller 129, whose moves become pitch-wheel messages at their sample offsets.
//
// State (component and controller alike): the plug-in's state (its parameters as 64-bit doubles)
// followed by the 32-bit bypass flag, little-endian.
//
// Threads: process and setProcessing may come on the audio thread; everything else on the main
// thread. From initialize to terminate the core counts audio as running (SetAudioRunning), and each
// process call is an audio block: the block's parameter changes apply at once, and value changes
// from the main thread (setState, editor edits) reach the voice at the start of the next block, on
// the audio thread, and never race with it. setParamNormalized only sets what the controller and
// the editor show: the processor's values come from process and the state calls.
//
// MIDI: note-on velocities become MIDI velocities 1 to 127 (0 only for a velocity of exactly 0,
// a release). A flush (a process call of no samples) applies parameter changes only; its last
// pitch-bend position goes to the plug-in at the start of the next block.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "IPlugBase.h"
#include "Vst3Util.h"

namespace vst3 {

class IPlugVST3 final : public IHostCallbacks {
public:
  // Identifiers of this layer's own parameters (the plug-in's are 0 ... NParams() - 1).
  static constexpr ParamID kBypassParamId = 0x62706173;     // 'bpas'
  static constexpr ParamID kPitchBendParamId = 0x70626E64;  // 'pbnd'

  explicit IPlugVST3(std::unique_ptr<IPlug> plug);
  ~IPlugVST3() override;
  IPlugVST3(const IPlugVST3&) = delete;
  IPlugVST3& operator=(const IPlugVST3&) = delete;

  static IPlugVST3* FromInterface(void* self) { return OwnerOf<IPlugVST3>(self); }
  void* AudioProcessorInterface() { return &mAudioProcessor; }
  IPlug& Plug() { return *mPlug; }

  // FUnknown
  tresult QueryInterface(const void* iid, void** obj);
  uint32 AddRef();
  uint32 Release();

  // IPluginBase, IComponent (main thread)
  tresult Initialize(void* context);
  tresult Terminate();
  int32 GetBusCount(int32 type, int32 dir) const;
  tresult GetBusInfo(int32 type, int32 dir, int32 index, BusInfo& bus) const;
  tresult ActivateBus(int32 type, int32 dir, int32 index, bool state);
  tresult SetActive(bool state);
  tresult SetState(void* stream);
  tresult GetState(void* stream);

  // IAudioProcessor
  tresult SetBusArrangements(const SpeakerArrangement* inputs, int32 numIns,
                             const SpeakerArrangement* outputs, int32 numOuts);
  tresult GetBusArrangement(int32 dir, int32 index, SpeakerArrangement& arr) const;
  tresult SetupProcessing(const ProcessSetup& setup);
  tresult SetProcessing(bool state);  // main or audio thread
  tresult Process(ProcessData& data);  // audio thread

  // IEditController (main thread)
  int32 GetParameterCount() const;
  tresult GetParameterInfo(int32 paramIndex, ParameterInfo& info) const;
  tresult GetParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) const;
  tresult GetParamValueByString(ParamID id, const char16* string, ParamValue& valueNormalized) const;
  ParamValue NormalizedParamToPlain(ParamID id, ParamValue valueNormalized) const;
  ParamValue PlainParamToNormalized(ParamID id, ParamValue plainValue) const;
  ParamValue GetParamNormalized(ParamID id) const;
  tresult SetParamNormalized(ParamID id, ParamValue value);
  tresult SetComponentHandler(void* handler);
  // The editor view ("editor") for the host, with one reference, or null (Vst3PlugView.h).
  void* CreateView(const char* name);

  // IMidiMapping
  tresult GetMidiControllerAssignment(int32 busIndex, int16 channel, int16 controller, ParamID& id) const;

  // IHostCallbacks: edits made in the editor go to the host's component handler (main thread).
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;

private:
  bool IsPlugParam(ParamID id) const { return id < static_cast<ParamID>(mPlug->NParams()); }
  void StopProcessing();
  // Reads the stream's part that holds our state; refuses (kResultFalse) anything that is not a
  // complete, valid state and leaves the current state as it was.
  tresult ReadState(void* stream);
  // Audio thread: the last point of each parameter queue, before the block's events. Returns the
  // pitch-bend queue, whose points are delivered with the events.
  void* ApplyParameterChanges(void* changes);
  void DeliverMidi(void* events, void* pitchQueue, int32 numSamples);
  // Audio thread, in a flush: keeps the queue's last valid position for the next block.
  void HoldFlushedPitchBend(void* pitchQueue);
  static IMidiMsg PitchWheelMsg(int32 offset, double normalized);
  void Render(ProcessData& data, int32 numSamples);

  InterfaceSlot<IPlugVST3> mComponent;
  InterfaceSlot<IPlugVST3> mAudioProcessor;
  InterfaceSlot<IPlugVST3> mEditController;
  InterfaceSlot<IPlugVST3> mMidiMapping;
  InterfaceSlot<IPlugVST3> mContextRequirements;

  std::unique_ptr<IPlug> mPlug;
  std::atomic<uint32> mRefCount{1};

  // Host objects we hold a reference to (main thread).
  void* mHostContext = nullptr;
  void* mComponentHandler = nullptr;

  // Call-order state. mProcessing may change on the audio thread (setProcessing).
  bool mInitialized = false;
  bool mSetUp = false;
  bool mActive = false;
  std::atomic<bool> mProcessing{false};
  int32 mMaxSamplesPerBlock = 0;

  std::atomic<bool> mBypass{false};             // "Bypass": silence while on
  std::atomic<double> mPitchBendValue{0.5};     // last normalised pitch-bend value (centre)
  double mFlushedPitchBend = -1.0;              // audio thread: a flush's last position; below 0: none
  std::vector<double> mScratch[2];              // render buffers, sized in SetupProcessing
  double* mScratchPointers[2] = {nullptr, nullptr};
};

}  // namespace vst3
