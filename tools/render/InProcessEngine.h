// InProcessEngine.h — drives a plug-in instance made by MakePlug directly through the framework's
// base class, in the order a VST 3 host and the framework's wrapper use.
#pragma once

#include "RenderEngine.h"

class IPlug;

namespace vesk::render {

class InProcessEngine final : public RenderEngine {
public:
  // Takes ownership of the instance (non-null).
  explicit InProcessEngine(IPlug* plug);
  ~InProcessEngine() override;

  const std::vector<ParamInfo>& Params() const override { return mParams; }
  bool Start(double sampleRate, int maxBlockFrames, std::string& error) override;
  void Process(const BlockInput& input, double* left, double* right, int nFrames) override;
  void Stop() override;

private:
  IPlug* mPlug;
  std::vector<ParamInfo> mParams;
  bool mRunning = false;
};

}  // namespace vesk::render
