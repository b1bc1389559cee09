// AAX_CEffectParameters.h — the data model of one effect instance as the host drives it: set-up,
// the registered parameters with their normalised values, and the saved state (chunks).
//
// The host creates the object through the effect's data-model create procedure, calls
// Initialize once with its controller, then updates parameters and state from its main thread,
// and destroys the object through this base.
#pragma once

#include <string>
#include <vector>

#include "AAX.h"

// The host's side of one instance (main thread).
class AAX_IController {
public:
  virtual ~AAX_IController() = default;
  virtual AAX_Result GetSampleRate(AAX_CSampleRate* sampleRate) const = 0;
  // An edit made in the plug-in's editor: the gesture's begin, each value, its end.
  virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double normalizedValue) = 0;
  virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
};

// One parameter as registered with the host.
struct AAX_CParameterInfo {
  std::string mID;
  std::string mName;
  double mDefaultNormalized = 0.0;
  int32_t mNumSteps = 0;  // 0: continuous
};

class AAX_CEffectParameters {
public:
  AAX_CEffectParameters() = default;
  virtual ~AAX_CEffectParameters() = default;
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  // Keeps the controller and runs EffectInit. Refuses a null controller and a second call.
  AAX_Result Initialize(AAX_IController* controller);
  virtual AAX_Result Uninitialize() { return AAX_SUCCESS; }

  // Parameters, in registration order.
  int32_t GetNumberOfParameters() const { return static_cast<int32_t>(mParameters.size()); }
  const AAX_CParameterInfo* GetParameterInfo(int32_t index) const;
  const AAX_CParameterInfo* FindParameter(AAX_CParamID id) const;  // nullptr when unknown
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const;
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source);

  // State. GetChunk writes at most size bytes; SetChunk refuses a chunk it cannot read and then
  // keeps the previous state.
  virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const;
  virtual AAX_Result GetChunk(AAX_CTypeID chunkID, void* data, uint32_t size) const;
  virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const void* data, uint32_t size);

protected:
  // The subclass's set-up: register the parameters, take the host's values.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
  AAX_IController* Controller() const { return mController; }
  void AddParameter(AAX_CParameterInfo info) { mParameters.push_back(std::move(info)); }

private:
  AAX_IController* mController = nullptr;
  std::vector<AAX_CParameterInfo> mParameters;
};
