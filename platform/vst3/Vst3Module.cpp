// Vst3Module.cpp — GetPluginFactory, the class's create function, the module hooks and the entry
// count shared by every platform's entry points.
#include "Vst3Module.h"

#include <memory>
#include <mutex>
#include <new>

#include "IPlugBase.h"
#include "IPlugPlatform.h"
#include "IPlugVST3.h"
#include "PluginFactory.h"
#include "Vst3PlugView.h"

namespace vst3 {

void* gModuleHandle = nullptr;

namespace {

std::mutex gEntryLock;
int gEntryCount = 0;  // under gEntryLock

// Builds one instance through MakePlug and hands out its IAudioProcessor with the one reference
// it was born with. Null when no instance could be made.
void* CreateInstance(void* /*context*/) {
  try {
    std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
    if (plug == nullptr) return nullptr;
    IPlugVST3* wrapper = new IPlugVST3(std::move(plug));
    return wrapper->AudioProcessorInterface();
  } catch (...) {
    return nullptr;
  }
}

PClassInfo2 MakeComponentClass(const ModuleIdentity& id) {
  const FUID cid(id.classIdWords[0], id.classIdWords[1], id.classIdWords[2], id.classIdWords[3]);
  const TUID bytes = MakeTUID(cid.getLong1(), cid.getLong2(), cid.getLong3(), cid.getLong4(), kPlatformByteOrder);
  return MakePClassInfo2(bytes, id.cardinality, id.category, id.className, id.classFlags, id.subCategories,
                         id.classVendor, id.version, id.sdkVersion);
}

// The class record is built once per process and reused by every factory that follows.
void RegisterClasses(CPluginFactory& factory) {
  static const PClassInfo2 componentClass = MakeComponentClass(kModuleIdentity);
  factory.registerClass(&componentClass, CreateInstance, nullptr);
}

}  // namespace

// On Windows the framework finds the module's resources through the instance handle the entry
// point recorded when the DLL was attached.
bool InitModule() {
#ifdef _WIN32
  gHINSTANCE = gModuleHandle;
#endif
  return true;
}
bool DeinitModule() { return true; }

bool EnterModule(void* moduleHandle) {
  std::lock_guard<std::mutex> guard(gEntryLock);
  if (gEntryCount == 0) {
    gModuleHandle = moduleHandle;
    if (!InitModule()) return false;
  }
  ++gEntryCount;
  return true;
}

bool ExitModule() {
  std::lock_guard<std::mutex> guard(gEntryLock);
  if (gEntryCount == 0) return false;
  if (--gEntryCount == 0) {
    ReleasePlugViewResources();  // the module may be unloaded next
    return DeinitModule();
  }
  return true;
}

}  // namespace vst3

extern "C" void* GetPluginFactory() {
  using namespace vst3;
  const ModuleIdentity& id = kModuleIdentity;
  const PFactoryInfo info = MakePFactoryInfo(id.factoryVendor, id.factoryURL, id.factoryEmail, id.factoryFlags);
  CPluginFactory* factory = AcquirePluginFactory(info, RegisterClasses);
  return factory != nullptr ? factory->Interface() : nullptr;
}
