// IPlugAAX.h — the framework's AAX wrapper: one AAX data model that owns one plug-in instance
// (made by MakePlug) and speaks framework terms to it, and the editor object with its create
// procedure.
//
// What the plug-in sees:
//  - Initialize: the parameters are registered with the host under the identifiers "1" … "N"
//    (index + 1) beside "Master Bypass"; the host's sample rate is taken and OnReset called. No
//    OnParamChange runs here: the plug-in keeps its members' own initial values until the host's
//    first parameter update or state restore.
//  - A host parameter update (main thread): the normalised value is stored, the editor notified,
//    and OnParamChange(index) runs at the start of the next render call, on the audio thread
//    (before Initialize, at once); the framework's rule for every change made off the audio
//    thread (IPlugBase.h), which also skips a value that is already applied.
//  - A state restore (SetChunk): the values are stored, then the framework's OnParamReset pass
//    runs, likewise at the start of the next render call.
//  - The render call: the block's MIDI packets go to ProcessMidiMsg; a block longer than the
//    known block size stores the new size and calls OnReset; then ProcessBlock runs, or, while
//    "Master Bypass" is on, the input is passed through (an instrument has no input: silence).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AAX_CIPlugParameters.h"
#include "IPlugBase.h"

// The host identifier of a parameter index: its index plus one, as a decimal number.
std::string AAXParamIDForIndex(int paramIdx);
// The index of a host identifier written exactly as AAXParamIDForIndex writes it; -1 otherwise.
int AAXParamIndexForID(AAX_CParamID id);

class IPlugAAX : public AAX_CIPlugParameters, private IHostCallbacks {
public:
  static constexpr const char* kBypassParamID = "Master Bypass";
  static constexpr AAX_CTypeID kStateChunkID = 0x656C636B;  // 'elck'
  static constexpr int kDefaultBlockSize = 1024;              // until the host renders longer blocks

  explicit IPlugAAX(std::unique_ptr<IPlug> plug);  // plug must not be null
  ~IPlugAAX() override;

  IPlug& GetPlug() { return *mPlug; }
  bool IsBypassed() const { return mBypass.load(std::memory_order_acquire); }

  AAX_Result Uninitialize() override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, void* data, uint32_t size) const override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const void* data, uint32_t size) override;
  void RenderAudio(AAX_SIPlugRenderInfo* info) override;  // audio thread

protected:
  AAX_Result EffectInit() override;

private:
  // Editor edits, forwarded to the host (main thread).
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;

  void ResizeScratch(int nFrames);        // outside ProcessBlock; allocates

  std::unique_ptr<IPlug> mPlug;
  std::atomic<bool> mBypass{false};               // written by the host's update, read per block
  std::vector<std::vector<sample>> mInputs;       // the plug-in's input channels, double precision
  std::vector<std::vector<sample>> mOutputs;
  std::vector<sample*> mInputPtrs;
  std::vector<sample*> mOutputPtrs;
  int mScratchFrames = 0;                         // frames each scratch channel holds
};

// The editor side of an AAX instance. The host makes it through CreateEffectGUI and initialises
// it with the instance's data model.
class AAX_IEffectGUI {
public:
  virtual ~AAX_IEffectGUI() = default;
  virtual AAX_Result Initialize(AAX_CEffectParameters* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
};

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
  AAX_Result Initialize(AAX_CEffectParameters* effectParameters) override;
  AAX_Result Uninitialize() override;

protected:
  virtual void CreateViewContents() {}
  AAX_CEffectParameters* GetEffectParameters() const { return mEffectParameters; }

private:
  AAX_CEffectParameters* mEffectParameters = nullptr;
};

// The framework's editor object: finds the plug-in instance behind the data model. The host's
// view (the window the graphics attach to) is the drawing layer's and is not modelled here.
class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI {
public:
  IPlug* GetPlug() const { return mPlug; }  // nullptr until initialised with an IPlugAAX

protected:
  void CreateViewContents() override;

private:
  IPlug* mPlug = nullptr;
};

// The GUI create procedure (identifier 1): a new AAX_CEffectGUI_IPLUG, owned by the host.
AAX_IEffectGUI* CreateEffectGUI();
