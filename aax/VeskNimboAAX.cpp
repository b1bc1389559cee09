// VeskNimboAAX.cpp — VeskNimbo's AAX identity and its data-model create procedure.
#include "VeskNimboAAX.h"

#include <memory>

#include "IPlugAAX.h"
#include "VeskNimbo.h"

namespace {

// Compares two null-terminated strings at compile time, so the checks below can test the texts;
// "0-2" against "0-2x" stops at the first text's end and compares its terminator with 'x', giving
// false.
constexpr bool SameText(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {}
  return *a == *b;
}

// Each channel configuration takes the identifier at its position, so the table needs an entry per
// configuration; the count below follows its size.
constexpr AAX_CTypeID kTypeIDs[] = {FourCC("QxN1"), FourCC("QxN2")};

// Positional initialisation: the values must keep the member order of AAXEffectIdentity.
constexpr AAXEffectIdentity kIdentity = {
  "Nimbo\nNm4x",
  AAX_ePlugInCategory_SWGenerators,
  kTypeIDs,
  static_cast<int>(sizeof(kTypeIDs) / sizeof(kTypeIDs[0])),
  kVeskNimboConfig.channelIOStr,
  static_cast<AAX_CTypeID>(kVeskNimboConfig.mfrID),
  static_cast<AAX_CTypeID>(kVeskNimboConfig.uniqueID),
  "VeskNimbo Midi",
  1,  // MIDI channel 1
  "com.VeskMusic.aax.VeskNimbo",
  "Vesk Music",
  static_cast<uint32_t>(kVeskNimboConfig.vendorVersion),
};

// A changed configuration value stops the build here instead of changing what hosts register.
static_assert(SameText(kIdentity.nameText, "Nimbo\nNm4x"), "two names, longest first");
static_assert(kIdentity.typeIDs[0] == 0x51784E31, "first type identifier 'QxN1'");
static_assert(SameText(kIdentity.channelIOStr, "0-2"), "no audio input, one stereo output");
static_assert(kIdentity.manufacturerID == 0x5665734B, "manufacturer 'VesK'");
static_assert(kIdentity.productID == 0x4E6D3478, "product 'Nm4x'");
static_assert(kIdentity.packageVersion == 0x00030000, "version 3.0.0");

}  // namespace

const AAXEffectIdentity kVeskNimboAAX = kIdentity;

// The host calls this through a plain function pointer: no exception may leave it.
AAX_CEffectParameters* CreateEffectParameters() {
  try {
    // The unique_ptr holds the instance until it is handed to the wrapper.
    std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo()));
    if (plug == nullptr) return nullptr;
    return new IPlugAAX(std::move(plug));
  } catch (...) {
    return nullptr;
  }
}
