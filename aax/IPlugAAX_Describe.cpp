// IPlugAAX_Describe.cpp — the description of VeskNimbo that an AAX host reads when it scans the
// module: names, category, one component per channel configuration, create procedures, effect
// identifier, maker and version.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "AAXRegisterPlugin.h"
#include "AAX_CHostServices.h"
#include "AAX_ICollection.h"
#include "AAX_IEffectDescriptor.h"
#include "IPlugAAX.h"
#include "VeskNimboAAX.h"

namespace {

// A failed check is reported to the host, which may show or log it; the description goes on.
void RaiseAssertion(int line) {
  AAX_CHostServices::HandleAssertFailure("IPlugAAX_Describe.cpp", line, "err == AAX_SUCCESS", 1);
}

// "Output 2" … "Output 33": the names of the aux output stems, stem k for output bus k + 1,
// counted from 1. Fixed texts, so they outlive every component describe.
using StemName = std::array<char, 12>;
constexpr std::array<StemName, AAX_SIPlugDescribeSetup::kMaxAuxOutputStems> MakeStemNames() {
  std::array<StemName, AAX_SIPlugDescribeSetup::kMaxAuxOutputStems> names{};
  for (int k = 0; k < AAX_SIPlugDescribeSetup::kMaxAuxOutputStems; ++k) {
    const char prefix[] = "Output ";
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) names[k][i] = prefix[i];
    const int number = k + 2;
    if (number >= 10) names[k][i++] = static_cast<char>('0' + number / 10);
    names[k][i++] = static_cast<char>('0' + number % 10);
    names[k][i] = '\0';
  }
  return names;
}
constexpr auto kStemNames = MakeStemNames();

AAX_EStemFormat StemFormatForNChans(int nChans) {
  switch (nChans) {
    case 1: return AAX_eStemFormat_Mono;
    case 2: return AAX_eStemFormat_Stereo;
    case 3: return AAX_eStemFormat_LCR;
    case 4: return AAX_eStemFormat_Ambi_1_ACN;  // first-order ambisonics, not quad
    case 5: return AAX_eStemFormat_5_0;
    case 6: return AAX_eStemFormat_5_1;
    case 7: return AAX_eStemFormat_7_0_DTS;
    case 8: return AAX_eStemFormat_7_1_DTS;
    case 9: return AAX_eStemFormat_Ambi_2_ACN;
    case 10: return AAX_eStemFormat_7_1_2;
    case 16: return AAX_eStemFormat_Ambi_3_ACN;
    default: return AAX_eStemFormat_None;
  }
}

// The parsed configurations, released with their buses on every way out.
struct ConfigList {
  ~ConfigList() { list.Empty(true); }
  WDL_PtrList<IOConfig> list;
};

}  // namespace

AAX_EStemFormat StemFormatForChannelCount(const IOConfig& config, ERoute direction, int busIdx) {
  return StemFormatForNChans(config.NChansOnBusSAFE(direction, busIdx));
}

void FillSetupInfoForIOConfig(int configIdx, const IOConfig& config, AAX_CTypeID typeID, AAX_SIPlugDescribeSetup& setup) {
  FillSetupInfoForIOConfig(configIdx, config, typeID, setup, kVeskNimboAAX);
}

void FillSetupInfoForIOConfig(int /*configIdx*/, const IOConfig& config, AAX_CTypeID typeID, AAX_SIPlugDescribeSetup& setup,
                              const AAXEffectIdentity& identity) {
  // An instrument without inputs gets its output stem as input stem too. A configuration without
  // an output bus gets no stem format (AAX_eStemFormat_None) for what it lacks.
  setup.mInputStemFormat = config.GetTotalNChannels(kInput) > 0 ? StemFormatForChannelCount(config, kInput, 0)
                                                                 : StemFormatForChannelCount(config, kOutput, 0);
  setup.mOutputStemFormat = StemFormatForChannelCount(config, kOutput, 0);

  // Output buses after the first become aux stems, at most as many as the record holds.
  setup.mNumAuxOutputStems = std::clamp(config.NBuses(kOutput) - 1, 0, AAX_SIPlugDescribeSetup::kMaxAuxOutputStems);
  for (int k = 0; k < setup.mNumAuxOutputStems; ++k) {
    setup.mAuxOutputStemFormats[k] = StemFormatForChannelCount(config, kOutput, k + 1);
    setup.mAuxOutputStemNames[k] = kStemNames[static_cast<size_t>(k)].data();
  }

  setup.mManufacturerID = identity.manufacturerID;
  setup.mProductID = identity.productID;
  setup.mPluginID = typeID;
  setup.mCanBypass = true;
  setup.mNeedsInputMIDI = true;
  setup.mInputMIDINodeName = identity.midiNodeName;
  setup.mInputMIDIChannelMask = identity.midiChannelMask;
  setup.mNeedsOutputMIDI = false;  // name and mask stored all the same
  setup.mOutputMIDINodeName = identity.midiNodeName;
  setup.mOutputMIDIChannelMask = identity.midiChannelMask;
  setup.mNeedsTransport = true;
  setup.mLatency = 0;
}

AAX_Result DescribeAAXEffect(AAX_ICollection* collection) { return DescribeAAXEffect(collection, kVeskNimboAAX); }

AAX_Result DescribeAAXEffect(AAX_ICollection* collection, const AAXEffectIdentity& identity) {
  if (collection == nullptr) return AAX_ERROR_NULL_OBJECT;
  AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();  // the collection's, also if never added
  if (descriptor == nullptr) return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;

  // Names: each piece up to a line feed, as effect name and as package name; an empty piece ends
  // the list.
  for (const char* piece = identity.nameText; piece != nullptr && *piece != '\0' && *piece != '\n';) {
    const char* lineFeed = std::strchr(piece, '\n');
    const std::string name(piece, lineFeed != nullptr ? static_cast<size_t>(lineFeed - piece) : std::strlen(piece));
    err |= descriptor->AddName(name.c_str());
    collection->AddPackageName(name.c_str());
    piece = lineFeed != nullptr ? lineFeed + 1 : nullptr;
  }

  err |= descriptor->AddCategory(identity.category);

  // Components. With more than one output bus in some configuration only the last configuration
  // is described, with the first type identifier; otherwise each configuration gets the type
  // identifier of its position, and a configuration past the table's end is not described.
  ConfigList configs;
  int nInChans = 0, nOutChans = 0, nInBuses = 0, nOutBuses = 0;
  const int nConfigs =
    IPlugProcessor::ParseChannelIOStr(identity.channelIOStr, configs.list, nInChans, nOutChans, nInBuses, nOutBuses);

  auto describeComponent = [&](int configIdx, AAX_CTypeID typeID) {
    AAX_SIPlugDescribeSetup setup;
    setup.Reset();
    FillSetupInfoForIOConfig(configIdx, *configs.list.Get(configIdx), typeID, setup, identity);
    err |= AAX_CIPlugParameters::StaticDescribe(descriptor, setup);
    if (err != AAX_SUCCESS) RaiseAssertion(__LINE__);
  };

  if (nConfigs <= 0) {
    err |= AAX_ERROR_NO_COMPONENTS;  // an effect without components cannot be instantiated
    RaiseAssertion(__LINE__);
  } else if (nOutBuses > 1) {
    if (identity.numTypeIDs > 0) {
      describeComponent(nConfigs - 1, identity.typeIDs[0]);
    } else {
      err |= AAX_ERROR_INVALID_ARGUMENT;
      RaiseAssertion(__LINE__);
    }
  } else {
    for (int i = 0; i < nConfigs; ++i) {
      if (i >= identity.numTypeIDs) {
        err |= AAX_ERROR_INVALID_ARGUMENT;  // no type identifier left for this configuration
        RaiseAssertion(__LINE__);
        break;
      }
      describeComponent(i, identity.typeIDs[i]);
    }
  }

  err |= descriptor->AddProcPtr(reinterpret_cast<void*>(&CreateEffectParameters), kAAX_ProcPtrID_Create_EffectParameters);
  err |= descriptor->AddProcPtr(reinterpret_cast<void*>(&CreateEffectGUI), kAAX_ProcPtrID_Create_EffectGUI);

  if (err != AAX_SUCCESS) {
    RaiseAssertion(__LINE__);
  } else {
    err = collection->AddEffect(identity.effectID, descriptor);
    if (err != AAX_SUCCESS) RaiseAssertion(__LINE__);
  }

  collection->SetManufacturerName(identity.makerName);
  collection->SetPackageVersion(identity.packageVersion);
  return err;
}

// The entry name under which the registration routine finds the description.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection) { return DescribeAAXEffect(collection); }
