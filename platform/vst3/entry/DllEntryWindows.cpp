// DllEntryWindows.cpp — the Windows module's entry points. DllMain records the module's instance
// handle when the DLL is attached to the process; InitDll and ExitDll count entries like the other
// platforms, and the first InitDll hands the handle to the module hook.
#include "../Vst3Module.h"

namespace {
void* gInstanceHandle = nullptr;  // the HINSTANCE Windows gave this DLL
}

extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* /*reserved*/) {
  if (reason == 1 /* DLL_PROCESS_ATTACH */) gInstanceHandle = instance;
  return 1;
}

extern "C" bool InitDll() { return vst3::EnterModule(gInstanceHandle); }

extern "C" bool ExitDll() { return vst3::ExitModule(); }
