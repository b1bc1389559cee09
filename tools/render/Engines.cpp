// Engines.cpp — the table of engines this program can drive the plug-in with.
#include <exception>

#include "IPlugBase.h"
#include "InProcessEngine.h"
#include "RenderEngine.h"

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

struct EngineEntry {
  const char* name;
  std::unique_ptr<RenderEngine> (*make)(const EngineOptions& options, std::string& error);
};

// The first row is the default.
constexpr EngineEntry kEngines[] = {
  {"inprocess", MakeInProcessEngine},
};

}  // namespace

std::vector<std::string> EngineNames() {
  std::vector<std::string> names;
  for (const EngineEntry& entry : kEngines) names.push_back(entry.name);
  return names;
}

std::string DefaultEngineName() { return kEngines[0].name; }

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
