// Vst3Engine.h — drives the plug-in through its VST 3 module (VeskNimbo.vst3), loaded with dlopen
// and reached only through the binary interface, as a VST 3 host does: the same phrase then passes
// through the module's factory, the wrapper's call order and its parameter and event translation.
#pragma once

#include <memory>
#include <string>

#include "RenderEngine.h"

namespace vst3::host {
class PluginModule;
class Vst3Instance;
}  // namespace vst3::host

namespace vesk::render {

class Vst3Engine final : public RenderEngine {
public:
  // Loads the module (a .vst3 bundle or its .so) and creates its instrument; null with a reason.
  static std::unique_ptr<Vst3Engine> Load(const std::string& modulePath, std::string& error);
  ~Vst3Engine() override;

  const std::vector<ParamInfo>& Params() const override { return mParams; }
  bool Start(double sampleRate, int maxBlockFrames, std::string& error) override;
  void Process(const BlockInput& input, double* left, double* right, int nFrames) override;
  void Stop() override;

  // The VeskNimbo bundle beside a build or an install: the first VeskNimbo.vst3 or
  // lib/vst3/VeskNimbo.vst3 in the program's folder or one of its three parent folders
  // (build/<dir>/tools/render/ -> build/<dir>/; <prefix>/bin/ -> <prefix>/lib/vst3/). Empty when
  // there is none.
  static std::string FindBundle(const std::string& programPath);

private:
  Vst3Engine() = default;
  struct Param {
    uint32_t id;
    int stepCount;  // 0: continuous
  };
  std::unique_ptr<vst3::host::PluginModule> mModule;
  std::unique_ptr<vst3::host::Vst3Instance> mInstance;
  std::vector<ParamInfo> mParams;
  std::vector<Param> mIds;
  uint32_t mPitchBendId = 0xFFFFFFFFu;
  int mMaxBlock = 0;
};

}  // namespace vesk::render
