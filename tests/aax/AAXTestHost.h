// AAXTestHost.h — the host's side of an instance for tests: a controller with a chosen sample
// rate that records editor edits, and one render call's buffers, MIDI packets and context.
#pragma once

#include <string>
#include <vector>

#include "AAX_CEffectParameters.h"
#include "AAX_CIPlugParameters.h"

class TestController : public AAX_IController {
public:
  AAX_Result GetSampleRate(AAX_CSampleRate* sampleRate) const override {
    *sampleRate = rate;
    return rateResult;
  }
  AAX_Result TouchParameter(AAX_CParamID id) override { edits.push_back(std::string("touch ") + id); return AAX_SUCCESS; }
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override {
    edits.push_back(std::string("set ") + id + " " + std::to_string(value));
    return AAX_SUCCESS;
  }
  AAX_Result ReleaseParameter(AAX_CParamID id) override { edits.push_back(std::string("release ") + id); return AAX_SUCCESS; }

  AAX_CSampleRate rate = 48000.0;
  AAX_Result rateResult = AAX_SUCCESS;
  std::vector<std::string> edits;
};

// One block: input and output channels filled with a marker, MIDI packets, and the render
// context that points at them and at the instance.
class RenderBlock {
public:
  RenderBlock(int nFrames, int nChannels = 2, float inputValue = 0.5f)
    : mNumSamples(nFrames),
      mInputs(static_cast<size_t>(nChannels), std::vector<float>(static_cast<size_t>(std::max(nFrames, 1)), inputValue)),
      mOutputs(static_cast<size_t>(nChannels), std::vector<float>(static_cast<size_t>(std::max(nFrames, 1)), -9.0f)) {
    for (auto& channel : mInputs) mInputPtrs.push_back(channel.data());
    for (auto& channel : mOutputs) mOutputPtrs.push_back(channel.data());
  }

  void AddMidi(uint32_t offset, uint8_t status, uint8_t data1, uint8_t data2, uint32_t length = 3) {
    AAX_CMidiPacket packet;
    packet.mTimestamp = offset;
    packet.mLength = length;
    packet.mData[0] = status;
    packet.mData[1] = data1;
    packet.mData[2] = data2;
    mPackets.push_back(packet);
  }

  // The context for the instance; valid while this block lives and gets no more packets.
  AAX_SIPlugRenderInfo* Info(AAX_CIPlugParameters* instance) {
    mInstance = instance;
    mStream.mBufferSize = static_cast<uint32_t>(mPackets.size());
    mStream.mBuffer = mPackets.empty() ? nullptr : mPackets.data();
    mInfo.mAudioInputs = mInputPtrs.data();
    mInfo.mAudioOutputs = mOutputPtrs.data();
    mInfo.mNumSamples = &mNumSamples;
    mInfo.mInputNode = &mStream;
    mInfo.mPrivateData = &mInstance;
    return &mInfo;
  }

  const std::vector<float>& Output(int channel) const { return mOutputs[static_cast<size_t>(channel)]; }

private:
  int32_t mNumSamples;
  std::vector<std::vector<float>> mInputs;
  std::vector<std::vector<float>> mOutputs;
  std::vector<float*> mInputPtrs;
  std::vector<float*> mOutputPtrs;
  std::vector<AAX_CMidiPacket> mPackets;
  AAX_CMidiStream mStream;
  AAX_CIPlugParameters* mInstance = nullptr;
  AAX_SIPlugRenderInfo mInfo;
};
