// Vst3Module.h — what makes a VST 3 module of a plug-in: the identity of its one class, the
// module hooks, the entry count and GetPluginFactory.
//
// A module is this layer + the plug-in (MakePlug) + one source that defines GetModuleIdentity
// from the plug-in's own identity record + the entry file of its platform.
#pragma once

#include <cstdint>

namespace vst3 {

// The values the factory reports for the module's class.
struct ModuleIdentity {
  const char* factoryVendor;
  const char* factoryURL;
  const char* factoryEmail;
  int32_t factoryFlags;
  uint32_t classIdWords[4];
  int32_t cardinality;
  const char* category;
  const char* className;
  uint32_t classFlags;
  const char* subCategories;
  const char* classVendor;  // empty: the factory's vendor applies
  const char* version;
  const char* sdkVersion;
};

// Defined once per module.
const ModuleIdentity& GetModuleIdentity();

// The module hooks: called on the first entry and the last exit. Both report success.
bool InitModule();
bool DeinitModule();

// The platform entry points count through these: the first EnterModule calls InitModule, the
// ExitModule that balances the last entry calls DeinitModule. An ExitModule without an entry
// returns false and does nothing. Thread-safe.
bool EnterModule(void* moduleHandle);
bool ExitModule();
int ModuleEntryCount();

// The handle the platform gave the module on entry (Linux: the dlopen handle; Windows: the
// instance handle recorded when the DLL was attached, which InitModule hands to the framework as
// gHINSTANCE). Null before the first entry.
extern void* gModuleHandle;

}  // namespace vst3

// Exported under exactly this name: one reference to the process-wide factory (IPluginFactory).
extern "C" void* GetPluginFactory();
