// Vst3TestSupport.h — what the VST 3 tests share: the bundles under test and small helpers that
// call through the binary interface.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Vst3Host.h"

namespace vst3test {

using namespace vst3;
using vst3::host::Vst3Instance;
using vst3::host::PluginModule;

inline const std::string kNimboBundle = VESK_NIMBO_BUNDLE;  // the product's bundle
inline const std::string kProbeBundle = VESK_PROBE_BUNDLE;  // the probe plug-in's bundle

inline uint32 AddRef(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).addRef(unknown); }
inline uint32 Release(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }
// The reference count seen from outside: add one and take it away again.
inline uint32 RefCount(void* unknown) {
  const uint32 count = AddRef(unknown);
  Release(unknown);
  return count - 1;
}
inline void* Query(void* unknown, const TUID& iid, tresult* result = nullptr) {
  void* obj = reinterpret_cast<void*>(1);
  const tresult r = Vtbl<FUnknownVtbl>(unknown).queryInterface(unknown, iid.bytes, &obj);
  if (result != nullptr) *result = r;
  return obj;
}

inline std::unique_ptr<PluginModule> LoadModule(const std::string& bundle) {
  std::string error;
  std::unique_ptr<PluginModule> module = PluginModule::Load(bundle, error);
  EXPECT_NE(module, nullptr) << error;
  return module;
}

inline std::unique_ptr<Vst3Instance> MakeInstance(PluginModule& module) {
  std::string error;
  std::unique_ptr<Vst3Instance> instance = Vst3Instance::Create(module, 0, error);
  EXPECT_NE(instance, nullptr) << error;
  return instance;
}

// The module's raw entry points, for the tests of the module itself (dlopen keeps one copy).
struct RawModule {
  explicit RawModule(const std::string& bundle) {
    handle = dlopen(PluginModule::BinaryPath(bundle).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    getFactory = reinterpret_cast<void* (*)()>(dlsym(handle, "GetPluginFactory"));
    entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
  }
  ~RawModule() {
    if (handle != nullptr) dlclose(handle);
  }
  RawModule(const RawModule&) = delete;
  RawModule& operator=(const RawModule&) = delete;
  void* handle = nullptr;
  void* (*getFactory)() = nullptr;
  bool (*entry)(void*) = nullptr;
  bool (*exit)() = nullptr;
};

}  // namespace vst3test
