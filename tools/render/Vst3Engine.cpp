// Vst3Engine.cpp — the render engine that goes through the VST 3 module.
//
// Values: the module speaks normalised values; discrete parameters count steps (plain 0...n), so
// their plug-in values are read back from the module's own value texts. MIDI: notes become note
// events, pitch-wheel messages points of the parameter the module maps to controller 129; other
// messages have no VST 3 event and are dropped (the voice ignores them too).
#include "Vst3Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Vst3Host.h"

namespace vesk::render {
namespace {

using namespace vst3;

// The plug-in value that a value text of the module reads as (discrete parameters).
double ValueOfText(void* ctrl, ParamID id, double normalized) {
  char16 text[128] = {};
  if (Vtbl<IEditControllerVtbl>(ctrl).getParamStringByValue(ctrl, id, normalized, text) != kResultOk) return 0.0;
  return std::atof(ToUtf8(text).c_str());
}

bool IsBundle(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path + "/Contents", error);
}

}  // namespace

std::string Vst3Engine::FindBundle(const std::string& programPath) {
  std::string dir = programPath;
  for (int level = 0; level < 4; ++level) {
    const size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos) break;
    dir.resize(slash);
    // Beside the program in a build tree; in lib/vst3 of the prefix it is installed in.
    for (const char* place : {"/VeskNimbo.vst3", "/lib/vst3/VeskNimbo.vst3"}) {
      const std::string bundle = (dir.empty() ? std::string(".") : dir) + place;
      if (IsBundle(bundle)) return bundle;
    }
  }
  return {};
}

std::unique_ptr<Vst3Engine> Vst3Engine::Load(const std::string& modulePath, std::string& error) {
  std::unique_ptr<Vst3Engine> engine(new Vst3Engine());
  engine->mModule = host::PluginModule::Load(modulePath, error);
  if (engine->mModule == nullptr) return nullptr;
  const int32 index = engine->mModule->FindAudioModuleClass();
  if (index < 0) {
    error = modulePath + " holds no audio module class";
    return nullptr;
  }
  engine->mInstance = host::Vst3Instance::Create(*engine->mModule, index, error);
  if (engine->mInstance == nullptr) return nullptr;
  void* ctrl = engine->mInstance->Controller();
  if (ctrl == nullptr) {
    error = "the module's instrument has no edit controller";
    return nullptr;
  }
  const IEditControllerVtbl& e = Vtbl<IEditControllerVtbl>(ctrl);
  void* mapping = nullptr;
  void* component = engine->mInstance->Component();
  if (Vtbl<FUnknownVtbl>(component).queryInterface(component, kIMidiMappingIID.bytes, &mapping) == kResultOk) {
    ParamID id = kNoParamId;
    if (Vtbl<IMidiMappingVtbl>(mapping).getMidiControllerAssignment(mapping, 0, 0, kPitchBend, &id) == kResultTrue)
      engine->mPitchBendId = id;
    Vtbl<FUnknownVtbl>(mapping).release(mapping);
  }
  // The plug-in's own parameters: automatable ones that are not the host's bypass.
  for (const host::Vst3Instance::Parameter& p : engine->mInstance->Parameters()) {
    if ((p.flags & kCanAutomate) == 0 || (p.flags & kIsBypass) != 0) continue;
    ParamInfo info;
    info.name = p.title;
    info.isInteger = p.stepCount > 0;
    if (info.isInteger) {
      info.minValue = ValueOfText(ctrl, p.id, 0.0);
      info.maxValue = ValueOfText(ctrl, p.id, 1.0);
      info.defaultValue = ValueOfText(ctrl, p.id, p.defaultNormalized);
    } else {
      info.minValue = e.normalizedParamToPlain(ctrl, p.id, 0.0);
      info.maxValue = e.normalizedParamToPlain(ctrl, p.id, 1.0);
      info.defaultValue = e.normalizedParamToPlain(ctrl, p.id, p.defaultNormalized);
    }
    engine->mParams.push_back(info);
    engine->mIds.push_back({p.id, p.stepCount});
  }
  return engine;
}

Vst3Engine::~Vst3Engine() {
  mInstance.reset();  // before the module goes
  mModule.reset();
}

bool Vst3Engine::Start(double sampleRate, int maxBlockFrames, std::string& error) {
  const tresult result = mInstance->Setup(sampleRate, maxBlockFrames, kSample64);
  if (result != kResultOk) {
    error = "the module refused the set-up (result " + std::to_string(result) + ")";
    return false;
  }
  mMaxBlock = maxBlockFrames;
  return true;
}

void Vst3Engine::Process(const BlockInput& input, double* left, double* right, int nFrames) {
  void* ctrl = mInstance->Controller();
  for (const ParamChange& change : input.params) {
    if (change.index < 0 || change.index >= static_cast<int>(mIds.size())) continue;
    const Param& p = mIds[static_cast<size_t>(change.index)];
    const ParamInfo& info = mParams[static_cast<size_t>(change.index)];
    double normalized = 0.0;
    if (p.stepCount > 0)
      normalized = info.maxValue > info.minValue ? (change.plainValue - info.minValue) / (info.maxValue - info.minValue) : 0.0;
    else
      normalized = Vtbl<IEditControllerVtbl>(ctrl).plainParamToNormalized(ctrl, p.id, change.plainValue);
    mInstance->Changes().AddChange(p.id, 0, std::clamp(normalized, 0.0, 1.0));
  }
  for (const BlockMidi& event : input.midi) {
    const int type = event.bytes.status >> 4;
    const int16 channel = static_cast<int16>(event.bytes.status & 0x0F);
    if (type == 0x9) {
      mInstance->Events().AddNoteOn(event.offset, event.bytes.data1, event.bytes.data2 / 127.f, channel);
    } else if (type == 0x8) {
      mInstance->Events().AddNoteOff(event.offset, event.bytes.data1, event.bytes.data2 / 127.f, channel);
    } else if (type == 0xE && mPitchBendId != kNoParamId) {
      const int bend14 = (event.bytes.data2 << 7) | event.bytes.data1;
      mInstance->Changes().AddChange(mPitchBendId, event.offset, bend14 / 16383.0);
    }
  }
  mInstance->ProcessBlock(nFrames);
  std::copy(mInstance->Output64(0), mInstance->Output64(0) + nFrames, left);
  std::copy(mInstance->Output64(1), mInstance->Output64(1) + nFrames, right);
}

void Vst3Engine::Stop() { mInstance->Stop(); }

}  // namespace vesk::render
