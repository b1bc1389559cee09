// Engines.cpp — the table of engines this program can drive the plug-in with.
#include <exception>
#include <iterator>

#include "IPlugBase.h"
#include "InProcessEngine.h"
#include "ProgramPath.h"
#include "RenderEngine.h"
#include "Vst3Engine.h"

namespace vesk::render {
namespace {

// The instance comes from the plug-in linked into this program.
std::unique_ptr<RenderEngine> MakeInProcessEngine(std::string& error) {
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

// The instance comes from the VeskNimbo module built or installed beside this program.
std::unique_ptr<RenderEngine> MakeModuleEngine(std::string& error) {
  const std::string path = Vst3Engine::FindBundle(vesk::tools::ProgramPath());
  if (path.empty()) {
    error = "no VeskNimbo.vst3 beside this program (build the target VeskNimbo_vst3)";
    return nullptr;
  }
  return Vst3Engine::Load(path, error);
}

struct EngineEntry {
  const char* name;
  std::unique_ptr<RenderEngine> (*make)(std::string& error);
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
std::string DefaultEngineName() {
  return Vst3Engine::FindBundle(vesk::tools::ProgramPath()).empty() ? "inprocess" : "vst3";
}

MadeEngine MakeRenderEngine(const std::string& name) {
  MadeEngine made;
  for (const EngineEntry& entry : kEngines)
    if (name == entry.name) {
      made.engine = entry.make(made.error);
      return made;
    }
  made.unknownName = true;
  made.error = "unknown engine '" + name + "' (engines: ";
  for (size_t i = 0; i < std::size(kEngines); ++i) made.error += std::string(i > 0 ? ", " : "") + kEngines[i].name;
  made.error += ")";
  return made;
}

}  // namespace vesk::render
