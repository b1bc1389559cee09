// BundleEntryMac.cpp — the macOS bundle's entry points. The host passes its CFBundleRef, kept as
// the module handle.
#include "../Vst3Module.h"

extern "C" __attribute__((visibility("default"))) bool bundleEntry(void* bundleRef) {
  return vst3::EnterModule(bundleRef);
}

extern "C" __attribute__((visibility("default"))) bool bundleExit() { return vst3::ExitModule(); }
