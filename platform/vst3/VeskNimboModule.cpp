// VeskNimboModule.cpp — the VeskNimbo module's class identity, taken from the plug-in's own
// identity record.
#include "VeskNimbo.h"
#include "Vst3Module.h"

namespace vst3 {

const ModuleIdentity& GetModuleIdentity() {
  static const ModuleIdentity identity{
    kVst3Identity.factoryVendor, kVst3Identity.factoryURL, kVst3Identity.factoryEmail, kVst3Identity.factoryFlags,
    {kVst3Identity.classIdWords[0], kVst3Identity.classIdWords[1], kVst3Identity.classIdWords[2],
     kVst3Identity.classIdWords[3]},
    kVst3Identity.cardinality, kVst3Identity.category, kVst3Identity.className, kVst3Identity.classFlags,
    kVst3Identity.subCategories, kVst3Identity.classVendor, kVst3Identity.version, kVst3Identity.sdkVersion,
  };
  return identity;
}

}  // namespace vst3
