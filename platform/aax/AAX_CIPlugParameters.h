// AAX_CIPlugParameters.h — the framework's AAX data-model base: the setup record that describes
// one component, the component describe that registers it with the host, and the render context
// and render procedure through which the host drives an instance's audio.
#pragma once

#include "AAX.h"
#include "AAX_CEffectParameters.h"

class AAX_IEffectDescriptor;

// One MIDI message as the host delivers it; mTimestamp is the sample offset within the block.
struct AAX_CMidiPacket {
  uint32_t mTimestamp = 0;
  uint32_t mLength = 0;  // bytes used in mData
  uint8_t mData[4] = {0, 0, 0, 0};
};

// The packets of one MIDI node for one block.
struct AAX_CMidiStream {
  uint32_t mBufferSize = 0;             // number of packets
  AAX_CMidiPacket* mBuffer = nullptr;
};

class AAX_CIPlugParameters;

// The render context of a component, one per instance; the component describe registers each
// field with the slot of its member.
struct AAX_SIPlugRenderInfo {
  float** mAudioInputs = nullptr;     // one buffer per channel of the input stem
  float** mAudioOutputs = nullptr;    // one buffer per channel of the output stem, then the aux stems
  int32_t* mNumSamples = nullptr;     // length of this block
  AAX_CMidiStream* mGlobalNode = nullptr;
  AAX_CMidiStream* mInputNode = nullptr;
  AAX_CMidiStream* mOutputNode = nullptr;
  AAX_CMidiStream* mTransportNode = nullptr;  // the host's transport; not read by this layer
  AAX_CIPlugParameters** mPrivateData = nullptr;  // the instance this context belongs to
};

// What the component describe registers for one channel configuration. Text fields point to
// texts that must stay valid until the describe has returned. A new record, and Reset, give the
// framework's defaults.
struct AAX_SIPlugDescribeSetup {
  static constexpr int kMaxAuxOutputStems = 32;

  bool mNeedsGlobalMIDI = false;
  const char* mGlobalMIDINodeName = "GlobalMIDI";
  uint32_t mGlobalMIDIEventMask = 0x0000FFFF;
  bool mNeedsInputMIDI = false;
  const char* mInputMIDINodeName = "InputMIDI";
  uint32_t mInputMIDIChannelMask = 0x0000FFFF;
  int32_t mNumAdditionalInputMIDINodes = 0;  // this layer describes none; a non-zero count is refused
  bool mNeedsOutputMIDI = false;
  const char* mOutputMIDINodeName = "OutputMIDI";
  uint32_t mOutputMIDIChannelMask = 0x0000FFFF;
  bool mNeedsTransport = false;
  const char* mTransportMIDINodeName = "Transport";
  int32_t mNumAuxOutputStems = 0;  // 0 … kMaxAuxOutputStems
  const char* mAuxOutputStemNames[kMaxAuxOutputStems] = {};
  AAX_EStemFormat mAuxOutputStemFormats[kMaxAuxOutputStems] = {
    AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono,
    AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono,
    AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono,
    AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono,
    AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono,
    AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono,
    AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono,
    AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono,
  };
  AAX_EStemFormat mHybridInputStemFormat = AAX_eStemFormat_None;   // hybrid processing: not supported here
  AAX_EStemFormat mHybridOutputStemFormat = AAX_eStemFormat_None;
  AAX_EStemFormat mInputStemFormat = AAX_eStemFormat_Mono;
  AAX_EStemFormat mOutputStemFormat = AAX_eStemFormat_Mono;
  bool mCanBypass = true;
  AAX_CTypeID mManufacturerID = 0x6E6F6E65;  // 'none'
  AAX_CTypeID mProductID = 0x6E6F6E65;
  AAX_CTypeID mPluginID = 0x6E6F6E65;        // native plug-in identifier (the type identifier)
  int32_t mLatency = 0;                      // samples

  void Reset() { *this = AAX_SIPlugDescribeSetup(); }
};

class AAX_CIPlugParameters : public AAX_CEffectParameters {
public:
  // Registers one component for the record on the effect: its render-context fields, MIDI nodes,
  // aux output stems, properties and render procedure, then adds it to the effect. Returns
  // AAX_SUCCESS; when any registration call fails (or the record asks for what this layer cannot
  // describe) raises AAX::ResultError with the failing code instead.
  static AAX_Result StaticDescribe(AAX_IEffectDescriptor* effect, const AAX_SIPlugDescribeSetup& setup);

  // The render procedure registered for every component: renders each context's instance.
  // Audio thread.
  static void StaticRenderAudio(void* const instancesBegin[], const void* instancesEnd);

  // One block of one instance. Audio thread.
  virtual void RenderAudio(AAX_SIPlugRenderInfo* info) = 0;
};
