// Engines.cpp — the table of engines this program can drive the plug-in with.
#include <unistd.h>

#include <exception>

#include "IPlugBase.h"
#include "InProcessEngine.h"
#include "RenderEngine.h"
#include "Vst3Engine.h"

namespace vesk::render {
namespace {

// The instance comes from the plug-in linked into this program.
std::unique_ptr<RenderEngine> MakeInProcessEngine(const EngineOptions& /*options*/, std::string& error) {
  IPlug* plug = nullptr;
  try {
    plug = MakePlug(InstanceInfo{});
  } catch (const std::exception& e) {
    error = std::string("the plug-in could not be created: ") + e.what();
    return nullptr;
  }
  if (plug == nullptr) {
    error = "the plug-in could not be created";
    return nullptr;
  }
  return std::make_unique<InProcessEngine>(plug);
}

// The instance comes from the VeskNimbo module: the one named on the command line, else the
// bundle built beside this program.
std::unique_ptr<RenderEngine> MakeModuleEngine(const EngineOptions& options, std::string& error) {
  const std::string path = options.modulePath.empty() ? Vst3Engine::FindBundle(options.programPath) : options.modulePath;
  if (path.empty()) {
    error = "no VeskNimbo.vst3 beside this program (build the target VeskNimbo_vst3)";
    return nullptr;
  }
  return Vst3Engine::Load(path, error);
}

std::string ProgramPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

struct EngineEntry {
  const char* name;
  std::unique_ptr<RenderEngine> (*make)(const EngineOptions& options, std::string& error);
};

constexpr EngineEntry kEngines[] = {
  {"inprocess", MakeInProcessEngine},
  {"vst3", MakeModuleEngine},
};

}  // namespace

std::vector<std::string> EngineNames() {
  std::vector<std::string> names;
  for (const EngineEntry& entry : kEngines) names.push_back(entry.name);
  return names;
}

// The module when its bundle was built beside this program, else the plug-in linked in.
std::string DefaultEngineName() { return Vst3Engine::FindBundle(ProgramPath()).empty() ? "inprocess" : "vst3"; }

std::unique_ptr<RenderEngine> MakeRenderEngine(const std::string& name, const EngineOptions& options,
                                               std::string& error) {
  for (const EngineEntry& entry : kEngines)
    if (name == entry.name) return entry.make(options, error);
  error = "unknown engine '" + name + "' (known:";
  for (const EngineEntry& entry : kEngines) error += std::string(" ") + entry.name;
  error += ")";
  return nullptr;
}

}  // namespace vesk::render
