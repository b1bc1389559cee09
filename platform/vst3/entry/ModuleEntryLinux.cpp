// ModuleEntryLinux.cpp — the Linux module's entry points. The host calls ModuleEntry with its
// dlopen handle right after loading and ModuleExit before unloading, possibly several times.
#include "../Vst3Module.h"

extern "C" bool ModuleEntry(void* sharedLibraryHandle) { return vst3::EnterModule(sharedLibraryHandle); }

extern "C" bool ModuleExit() { return vst3::ExitModule(); }
