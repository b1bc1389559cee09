// Vst3ModuleIdentity.h — the identity of a VST 3 module and of its one class, as plain data: the
// values its factory reports. The plug-in defines kModuleIdentity in its registration section;
// this layer builds the factory and class records from it. No binary-interface declaration here,
// so the plug-in's own source can include it.
#pragma once

#include <cstdint>

namespace vst3 {

struct ModuleIdentity {
  const char* factoryVendor;
  const char* factoryURL;
  const char* factoryEmail;
  int32_t factoryFlags;        // 16: the texts are unicode
  uint32_t classIdWords[4];    // the class identifier as four 32-bit words
  int32_t cardinality;         // 0x7FFFFFFF: any number of instances
  const char* category;
  const char* className;
  uint32_t classFlags;         // 2: simple mode supported; not distributable
  const char* subCategories;
  const char* classVendor;     // empty: the factory names the vendor
  const char* version;
  const char* sdkVersion;
};

// Defined once per module, by the plug-in it carries.
extern const ModuleIdentity kModuleIdentity;

}  // namespace vst3
