// IPlugAAX.cpp — the AAX wrapper: parameters, state, render call and the editor object.
#include "IPlugAAX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "IByteChunk.h"

std::string AAXParamIDForIndex(int paramIdx) { return std::to_string(paramIdx + 1); }

int AAXParamIndexForID(AAX_CParamID id) {
  if (id == nullptr || id[0] < '1' || id[0] > '9') return -1;  // no sign, no leading zero
  long number = 0;
  for (const char* c = id; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || number > 100000) return -1;
    number = number * 10 + (*c - '0');
  }
  return static_cast<int>(number - 1);
}

IPlugAAX::IPlugAAX(std::unique_ptr<IPlug> plug) : mPlug(std::move(plug)) {
  mPlug->SetHostCallbacks(this);
}

IPlugAAX::~IPlugAAX() { mPlug->SetHostCallbacks(nullptr); }

// ---------------------------------------------------------------------------------------------
// Set-up

AAX_Result IPlugAAX::EffectInit() {
  for (int i = 0; i < mPlug->NParams(); ++i) {
    const IParam* param = mPlug->GetParam(i);
    AddParameter({AAXParamIDForIndex(i), param->GetName(), param->GetDefault(true), param->GetNumSteps()});
  }
  AddParameter({kBypassParamID, kBypassParamID, 0.0, 2});

  // A rate the host cannot give, or one the plug-in is not run at, keeps the previous one.
  AAX_CSampleRate sampleRate = 0.0;
  if (Controller()->GetSampleRate(&sampleRate) == AAX_SUCCESS && IsServedSampleRate(sampleRate))
    mPlug->SetSampleRate(sampleRate);
  if (mPlug->GetBlockSize() < kDefaultBlockSize) mPlug->SetBlockSize(kDefaultBlockSize);
  ResizeScratch(mPlug->GetBlockSize());
  mPlug->OnReset();

  // From now on the render call may run at any time on the audio thread.
  mPlug->SetAudioRunning(true);
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::Uninitialize() {
  // The host has stopped rendering: what is still waiting is applied here.
  mPlug->SetAudioRunning(false);
  return AAX_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Parameters

AAX_Result IPlugAAX::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
  if (id == nullptr || value == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (std::strcmp(id, kBypassParamID) == 0) {
    *value = IsBypassed() ? 1.0 : 0.0;
    return AAX_SUCCESS;
  }
  const IParam* param = mPlug->GetParam(AAXParamIndexForID(id));
  if (param == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  *value = param->GetNormalized();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource /*source*/) {
  if (id == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (std::strcmp(id, kBypassParamID) == 0) {
    if (std::isnan(value)) return AAX_ERROR_INVALID_ARGUMENT;
    mBypass.store(value >= 0.5, std::memory_order_release);
    return AAX_SUCCESS;
  }
  // Outside the render call: the framework defers the change to the next render call.
  const int paramIdx = AAXParamIndexForID(id);
  if (mPlug->GetParam(paramIdx) == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!mPlug->SetParameterValueFromHost(paramIdx, value, kHost)) return AAX_ERROR_INVALID_ARGUMENT;  // NaN
  return AAX_SUCCESS;
}

void IPlugAAX::BeginInformHostOfParamChange(int paramIdx) {
  if (Controller() != nullptr) Controller()->TouchParameter(AAXParamIDForIndex(paramIdx).c_str());
}

void IPlugAAX::InformHostOfParamChange(int paramIdx, double normalizedValue) {
  if (Controller() != nullptr)
    Controller()->SetParameterNormalizedValue(AAXParamIDForIndex(paramIdx).c_str(), normalizedValue);
}

void IPlugAAX::EndInformHostOfParamChange(int paramIdx) {
  if (Controller() != nullptr) Controller()->ReleaseParameter(AAXParamIDForIndex(paramIdx).c_str());
}

// ---------------------------------------------------------------------------------------------
// State

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const {
  if (size == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != kStateChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  IByteChunk chunk;
  if (!mPlug->SerializeState(chunk)) return AAX_ERROR_MALFORMED_CHUNK;
  *size = static_cast<uint32_t>(chunk.Size());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID chunkID, void* data, uint32_t size) const {
  if (data == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != kStateChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  IByteChunk chunk;
  if (!mPlug->SerializeState(chunk)) return AAX_ERROR_MALFORMED_CHUNK;
  if (size < static_cast<uint32_t>(chunk.Size())) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  if (chunk.Size() > 0) std::memcpy(data, chunk.GetData(), static_cast<size_t>(chunk.Size()));
  return AAX_SUCCESS;
}

// The plug-in refuses a chunk it cannot read whole and then keeps its previous values.
AAX_Result IPlugAAX::SetChunk(AAX_CTypeID chunkID, const void* data, uint32_t size) {
  if (data == nullptr && size > 0) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != kStateChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  if (size > 0x7FFFFFFF) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  IByteChunk chunk;
  if (size > 0) chunk.PutBytes(data, size);
  return mPlug->UnserializeState(chunk, 0) < 0 ? AAX_ERROR_MALFORMED_CHUNK : AAX_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Render call

// The only allocation on the audio thread: when the host renders a block longer than any before.
void IPlugAAX::ResizeScratch(int nFrames) {
  mScratchFrames = std::max(nFrames, 1);
  const size_t frames = static_cast<size_t>(mScratchFrames);
  mInputs.resize(static_cast<size_t>(mPlug->MaxNChannels(kInput)));
  mOutputs.resize(static_cast<size_t>(mPlug->MaxNChannels(kOutput)));
  mInputPtrs.clear();
  mOutputPtrs.clear();
  for (auto& channel : mInputs) { channel.assign(frames, 0.0); mInputPtrs.push_back(channel.data()); }
  for (auto& channel : mOutputs) { channel.assign(frames, 0.0); mOutputPtrs.push_back(channel.data()); }
}

void IPlugAAX::RenderAudio(AAX_SIPlugRenderInfo* info) {
  if (info == nullptr || info->mNumSamples == nullptr) return;
  const int nFrames = *info->mNumSamples;
  if (nFrames <= 0) return;

  // Parameter changes made outside the render call since the last block are applied first.
  IPlugAPIBase::AudioBlock block(*mPlug);

  // MIDI: offsets beyond the block are moved to its last sample.
  if (const AAX_CMidiStream* stream = info->mInputNode; stream != nullptr && stream->mBuffer != nullptr) {
    for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
      const AAX_CMidiPacket& packet = stream->mBuffer[i];
      if (packet.mLength == 0) continue;
      const int offset = static_cast<int>(std::min<uint32_t>(packet.mTimestamp, static_cast<uint32_t>(nFrames - 1)));
      mPlug->ProcessMidiMsg(IMidiMsg(offset, packet.mData[0], packet.mLength > 1 ? packet.mData[1] : 0,
                                     packet.mLength > 2 ? packet.mData[2] : 0));
    }
  }

  if (nFrames > mPlug->GetBlockSize()) {
    mPlug->SetBlockSize(nFrames);
    ResizeScratch(nFrames);
    mPlug->OnReset();
  } else if (nFrames > mScratchFrames) {
    ResizeScratch(mPlug->GetBlockSize());  // rendered before Initialize
  }

  const int nIn = static_cast<int>(mInputs.size());
  const int nOut = static_cast<int>(mOutputs.size());
  float** hostIn = info->mAudioInputs;
  float** hostOut = info->mAudioOutputs;

  // The plug-in renders while bypassed too, into the scratch buffers: the MIDI the host keeps
  // delivering is consumed at its samples, instead of piling up in the plug-in's queue for as long
  // as bypass lasts and then all sounding at the first sample after it.
  for (int c = 0; c < nIn; ++c) {
    const float* in = hostIn != nullptr ? hostIn[c] : nullptr;
    for (int i = 0; i < nFrames; ++i) mInputs[static_cast<size_t>(c)][static_cast<size_t>(i)] = in ? in[i] : 0.0;
  }
  mPlug->ProcessBlock(mInputPtrs.data(), mOutputPtrs.data(), nFrames);

  if (IsBypassed()) {
    for (int c = 0; c < nOut; ++c) {
      if (hostOut == nullptr || hostOut[c] == nullptr) continue;
      const float* in = (c < nIn && hostIn != nullptr) ? hostIn[c] : nullptr;
      if (in != nullptr) {
        if (in != hostOut[c]) std::memmove(hostOut[c], in, sizeof(float) * static_cast<size_t>(nFrames));
      } else {
        std::fill(hostOut[c], hostOut[c] + nFrames, 0.0f);
      }
    }
    return;
  }
  for (int c = 0; c < nOut; ++c) {
    if (hostOut == nullptr || hostOut[c] == nullptr) continue;
    const sample* out = mOutputPtrs[static_cast<size_t>(c)];
    for (int i = 0; i < nFrames; ++i) hostOut[c][i] = static_cast<float>(out[i]);
  }
}

// ---------------------------------------------------------------------------------------------
// Editor

AAX_Result AAX_CEffectGUI::Initialize(AAX_CEffectParameters* effectParameters) {
  if (effectParameters == nullptr) return AAX_ERROR_NULL_OBJECT;
  mEffectParameters = effectParameters;
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
  mEffectParameters = nullptr;
  return AAX_SUCCESS;
}

void AAX_CEffectGUI_IPLUG::CreateViewContents() {
  auto* wrapper = dynamic_cast<IPlugAAX*>(GetEffectParameters());
  mPlug = wrapper != nullptr ? &wrapper->GetPlug() : nullptr;
}

AAX_IEffectGUI* CreateEffectGUI() { return new (std::nothrow) AAX_CEffectGUI_IPLUG(); }
