// Vst3Module.h — what makes a VST 3 module of a plug-in: the module hooks, the entry count and
// GetPluginFactory.
//
// A module is this layer + the plug-in (MakePlug and kModuleIdentity, Vst3ModuleIdentity.h) + the
// entry file of its platform.
#pragma once

#include "Vst3ModuleIdentity.h"

namespace vst3 {

// The module hooks: called on the first entry and the last exit. Both report success.
bool InitModule();
bool DeinitModule();

// The platform entry points count through these: the first EnterModule calls InitModule, the
// ExitModule that balances the last entry calls DeinitModule. An ExitModule without an entry
// returns false and does nothing. Thread-safe.
bool EnterModule(void* moduleHandle);
bool ExitModule();

// The handle the platform gave the module on entry (Linux: the dlopen handle; Windows: the
// instance handle recorded when the DLL was attached, which InitModule hands to the framework as
// gHINSTANCE). Null before the first entry.
extern void* gModuleHandle;

}  // namespace vst3

// Exported under exactly this name: one reference to the process-wide factory (IPluginFactory).
extern "C" void* GetPluginFactory();
