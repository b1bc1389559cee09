// IPlugBase.h — the plug-in base classes of the framework core.
//
// A plug-in derives from IPlug, which is both halves of an instance:
//   IPlugAPIBase   (-> IPluginBase -> IGEditorDelegate -> IEditorDelegate): configuration,
//                  parameters, state, parameter-change dispatch, the editor's function slots;
//   IPlugProcessor: sample rate, block size, ProcessBlock, ProcessMidiMsg, OnReset.
// Host-format wrappers (VST 3, AAX, the offline renderer) hold an IPlug made by MakePlug and drive
// it only through these classes; the plug-in includes no format header.
//
// Parameter changes and threads. The value of a parameter is stored atomically first. Then
// OnParamChange(int) is called, where depends on the calling thread, not on who changed the value:
//  - on the audio thread inside a process call (between BeginAudioBlock and EndAudioBlock, which
//    the wrapper puts around each process call): at once;
//  - on any other thread: at once while audio is not running; otherwise the parameter is marked
//    pending, and BeginAudioBlock applies it at the start of the next block, on the audio thread,
//    in index order. So the voice is only ever written from one thread at a time, with no lock.
//    Switching audio off applies what is still deferred.
// A value equal to the one last applied to the plug-in calls no OnParamChange: a change that
// reaches the plug-in by two roads (host automation and the host's copy of it for the controller,
// an editor edit and the host's echo of it, a state restored twice) is applied once. Until a
// parameter's first application, any value is applied.
// The pending marks and the editor's marks are one 64-bit word each: up to 64 parameters.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Config.h"
#include "IByteChunk.h"
#include "IParam.h"
#include "IPlugConstants.h"
#include "midi/IMidiMsg.h"
#include "wdl/WDL_PtrList.h"
#include "wdl/WDL_String.h"

class IGraphics;  // the drawing layer's graphics context

// What a host wrapper offers for edits made in the editor (begin, value, end of a gesture).
// Main thread.
class IHostCallbacks {
public:
  virtual ~IHostCallbacks() = default;
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
};

class IEditorDelegate {
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // The parameter of an index, or nullptr when the index is out of range.
  IParam* GetParam(int paramIdx);
  const IParam* GetParam(int paramIdx) const;
  int NParams() const { return static_cast<int>(mParams.size()); }

  // The plug-in's hook: the parameter's new value is stored; apply it. See the file comment for
  // the thread it runs on.
  virtual void OnParamChange(int /*paramIdx*/) {}

  // Notice for the editor that a parameter's value changed (any thread). Marks the parameter for
  // the editor, which collects the marks with TakeParamsChangedForUI on its own thread.
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown);
  // Bit i set: parameter i changed since the last call. Clears the marks. Editor thread.
  uint64_t TakeParamsChangedForUI() { return mParamsChangedForUI.exchange(0, std::memory_order_acq_rel); }

  // Edits made in the editor (main thread): the gesture's begin and end go to the host, the value
  // is stored, sent to the host and applied through OnParamChange with source kUI.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue) = 0;
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;

protected:
  std::vector<std::unique_ptr<IParam>> mParams;
  std::atomic<uint64_t> mParamsChangedForUI{0};
};

// Holds the editor's two function slots: the graphics factory and the layout function. Opening
// and closing the editor is the drawing layer's job; it calls CreateGraphics and LayoutUI and keeps
// the size and scale of the last closing here. Main thread.
class IGEditorDelegate : public IEditorDelegate {
public:
  using MakeGraphicsFunc = std::function<IGraphics*()>;
  using LayoutFunc = std::function<void(IGraphics*)>;

  using IEditorDelegate::IEditorDelegate;

  // A new graphics context from the factory, owned by the caller; nullptr when none is installed.
  IGraphics* CreateGraphics() { return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr; }
  // Runs the layout function once on a new graphics context.
  void LayoutUI(IGraphics* graphics) { if (mLayoutFunc) mLayoutFunc(graphics); }

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;

  // Size and scale of the editor when it was last closed; 0 until then.
  int mLastWidth = 0;
  int mLastHeight = 0;
  float mLastScale = 0.f;
};

// The text of a configuration record's 0xVVVVRRMM version: 0x00030000 gives "3.0.0".
void FormatVersion(int vendorVersion, WDL_String& text);

class IPluginBase : public IGEditorDelegate {
public:
  explicit IPluginBase(const Config& config);

  const Config& GetConfig() const { return mConfig; }
  const char* GetPluginName() const { return mConfig.pluginName; }
  void GetPluginVersionStr(WDL_String& text) const { FormatVersion(mConfig.vendorVersion, text); }
  bool IsInstrument() const { return mConfig.plugType == 1; }
  bool HasUI() const { return mConfig.plugHasUI; }

  // The three-argument form; see the file comment. Defined by IPlugAPIBase.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1) = 0;
  using IEditorDelegate::OnParamChange;

  // OnParamChange(i, source) followed by OnParamChangeUI(i, source) for every parameter in index
  // order.
  void OnParamReset(EParamSource source);

  // State: every parameter's plain value as a 64-bit little-endian double, in index order.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads NParams() doubles from startPos. Refuses a chunk that is too short or holds a value that
  // is not finite: returns -1 and changes nothing. Otherwise stores every value (clamped to its
  // range), runs OnParamReset(kPresetRecall) and returns the position after the last value.
  int UnserializeParams(const IByteChunk& chunk, int startPos);
  // The plug-in's whole state; the default is the parameters.
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

protected:
  Config mConfig;
};

class IPlugAPIBase : public IPluginBase {
public:
  explicit IPlugAPIBase(const Config& config);

  void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1) override;
  using IPluginBase::OnParamChange;

  // Host side (wrappers): store a normalised or plain value and apply it. NaN and unknown indices
  // are refused (false, nothing changes); other values are clamped.
  bool SetParameterValueFromHost(int paramIdx, double normalizedValue, EParamSource source = kHost);

  // Editor side.
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;

  // The wrapper that receives editor edits; may be null. Main thread.
  void SetHostCallbacks(IHostCallbacks* host) { mHost = host; }

  // Wrappers say when the audio thread may be inside a process call (between switching processing
  // on and off). While it is, changes from other threads are deferred (see the file comment).
  // Switching it off applies the changes still deferred, on the calling thread: call it after the
  // last process call has returned.
  void SetAudioRunning(bool running);
  bool IsAudioRunning() const { return mAudioRunning.load(std::memory_order_acquire); }

  // Audio thread: brackets one process call. BeginAudioBlock makes the calling thread this
  // instance's audio thread and applies the changes deferred from other threads, in index order;
  // EndAudioBlock ends that. One process call at a time per instance.
  void BeginAudioBlock();
  void EndAudioBlock();
  // BeginAudioBlock on construction, EndAudioBlock when it goes out of scope.
  class AudioBlock {
  public:
    explicit AudioBlock(IPlugAPIBase& plug) : mPlug(plug) { mPlug.BeginAudioBlock(); }
    ~AudioBlock() { mPlug.EndAudioBlock(); }
    AudioBlock(const AudioBlock&) = delete;
    AudioBlock& operator=(const AudioBlock&) = delete;

  private:
    IPlugAPIBase& mPlug;
  };

private:
  bool IsInAudioBlock() const;
  void ApplyPendingParamChanges();
  // OnParamChange(int) unless the stored value is the one applied last.
  void ApplyParamChange(int paramIdx);

  IHostCallbacks* mHost = nullptr;
  std::atomic<bool> mAudioRunning{false};
  std::atomic<uint64_t> mPendingParams{0};
  std::atomic<std::thread::id> mAudioThread{};  // inside a process call: its thread; else none
  // The value each parameter had when OnParamChange last ran for it; NaN before the first time.
  // Written only where OnParamChange runs, so by one thread at a time (file comment).
  std::vector<double> mAppliedValues;
};

// One bus of a channel configuration.
struct IBusInfo {
  IBusInfo(ERoute direction, int nChans) : mDirection(direction), mNChans(nChans) {}
  ERoute mDirection;
  int mNChans;
};

// One channel configuration of a layout text: its input and output buses.
struct IOConfig {
  ~IOConfig() { mBusInfo[kInput].Empty(true); mBusInfo[kOutput].Empty(true); }
  void AddBusInfo(ERoute direction, int nChans) { mBusInfo[direction].Add(new IBusInfo(direction, nChans)); }
  const IBusInfo* GetBusInfo(ERoute direction, int index) const { return mBusInfo[direction].Get(index); }
  int NBuses(ERoute direction) const { return mBusInfo[direction].GetSize(); }
  int NChansOnBusSAFE(ERoute direction, int index) const {
    const IBusInfo* bus = GetBusInfo(direction, index);
    return bus ? bus->mNChans : 0;
  }
  int GetTotalNChannels(ERoute direction) const {
    int total = 0;
    for (int i = 0; i < NBuses(direction); ++i) total += NChansOnBusSAFE(direction, i);
    return total;
  }
  WDL_PtrList<IBusInfo> mBusInfo[2];
};

class IPlugProcessor {
public:
  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor() = default;

  // Audio thread. Default: silence on every output channel.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  // Audio thread, for hosts that take 32-bit samples: the block ProcessBlock would render, each
  // sample rounded to single precision, written straight into the float outputs. False when the
  // plug-in does not render floats itself (the default): the wrapper then renders doubles with
  // ProcessBlock and rounds them.
  virtual bool ProcessBlockFloat(float** /*inputs*/, float** /*outputs*/, int /*nFrames*/) { return false; }
  virtual void ProcessMidiMsg(const IMidiMsg& /*msg*/) {}
  // Called by the wrapper after it stored a new sample rate or block size, and when processing
  // stops; never inside a process call.
  virtual void OnReset() {}

  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  // Wrappers only, outside process calls.
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  void SetBlockSize(int blockSize) { mBlockSize = blockSize; }

  const char* GetChannelIOStr() const { return mChannelIOStr; }
  int MaxNChannels(ERoute direction) const { return direction == kInput ? mMaxNInChans : mMaxNOutChans; }
  bool DoesMIDIIn() const { return mDoesMidiIn; }
  bool DoesMIDIOut() const { return mDoesMidiOut; }

  // Parses a layout text such as "0-2" or "2-2 1-1" (configurations separated by spaces, inputs and
  // outputs by '-', buses within a side by '.') into a list of configurations; a bus is made only
  // for a non-zero channel count. Reports the largest total channel and bus counts over all
  // configurations and returns the number of configurations; the caller owns the list's items.
  static int ParseChannelIOStr(const char* IOStr, WDL_PtrList<IOConfig>& channelIOList,
                               int& totalNInChans, int& totalNOutChans,
                               int& totalNInBuses, int& totalNOutBuses);

private:
  double mSampleRate = 44100.0;
  int mBlockSize = 0;
  const char* mChannelIOStr;
  int mMaxNInChans = 0;
  int mMaxNOutChans = 0;
  bool mDoesMidiIn = false;
  bool mDoesMidiOut = false;
};

// The base of a plug-in: both halves of an instance.
class IPlug : public IPlugAPIBase, public IPlugProcessor {
public:
  IPlug(const InstanceInfo& info, const Config& config);
};

// Defined by the plug-in: builds one instance (owned by the caller) or returns nullptr.
IPlug* MakePlug(const InstanceInfo& info);
