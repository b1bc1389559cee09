// AAX_CEffectParameters.cpp — set-up and the parameter registry of the data-model base.
#include "AAX_CEffectParameters.h"

#include <cstring>

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller) {
  if (controller == nullptr) return AAX_ERROR_NULL_OBJECT;
  // A controller already kept means Initialize ran before; the second call fails and leaves the
  // first controller and the registered parameters as they were.
  if (mController != nullptr) return AAX_ERROR_INVALID_ARGUMENT;
  mController = controller;
  // The controller is stored before EffectInit, so the subclass can already reach it through
  // Controller() while registering parameters; EffectInit's result is Initialize's result.
  return EffectInit();
}

const AAX_CParameterInfo* AAX_CEffectParameters::GetParameterInfo(int32_t index) const {
  // Any index outside 0 to count - 1, negatives included, gives nullptr; the pointer lasts only
  // until AddParameter next grows the vector.
  return index >= 0 && index < GetNumberOfParameters() ? &mParameters[static_cast<size_t>(index)] : nullptr;
}

const AAX_CParameterInfo* AAX_CEffectParameters::FindParameter(AAX_CParamID id) const {
  if (id == nullptr) return nullptr;
  // Linear search by exact text; with two parameters of the same ID the first registered is found.
  for (const AAX_CParameterInfo& info : mParameters)
    if (std::strcmp(info.mID.c_str(), id) == 0) return &info;
  return nullptr;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID /*id*/, double* /*value*/) const {
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID /*id*/, double /*value*/,
                                                                 AAX_EUpdateSource /*source*/) {
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID /*chunkID*/, uint32_t* /*size*/) const {
  // The base has no saved state, so every chunk ID is unknown to it.
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID /*chunkID*/, void* /*data*/, uint32_t /*size*/) const {
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID /*chunkID*/, const void* /*data*/, uint32_t /*size*/) {
  return AAX_ERROR_INVALID_CHUNK_ID;
}
