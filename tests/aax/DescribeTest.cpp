// The description an AAX host reads: every call and its values, failures, name texts, stem
// formats, channel layouts and the cases the layouts leave open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AAXRegisterPlugin.h"
#include "AAX_ResultError.h"
#include "IPlugAAX.h"
#include "RecordingHost.h"
#include "VeskNimboAAX.h"

namespace {

using Lines = std::vector<std::string>;

// A collection with host services, as the registration routine sees them after the host started
// the module.
class Describe : public ::testing::Test {
protected:
  CallLog log;
  RecordingCollection collection{log};
  RecordingHostServices host{log};

  AAX_Result Run() { return DescribeAAXEffect(&collection); }
  AAX_Result Run(const AAXEffectIdentity& identity) { return DescribeAAXEffect(&collection, identity); }
  // The one descriptor the collection handed out.
  const RecordingEffect& Effect() const { return *collection.addedEffect; }
};

// What one "0-2" component registers, between NewComponentDescriptor and AddComponent. The
// render-context slots: inputs 0, outputs 1, length 2, input MIDI node 4, transport 6, the
// instance 7 (a pointer of 8 bytes).
const Lines kStereoComponent = {
  "effect.NewComponentDescriptor",
  "component.AddAudioIn 0",
  "component.AddAudioOut 1",
  "component.AddAudioBufferLength 2",
  "component.AddMIDINode 4 LocalInput VeskNimbo Midi 0x00000001",
  "component.AddMIDINode 6 Transport Transport 0x0000FFFF",
  "component.AddPrivateData 7 8",
  "component.NewPropertyMap",
  "properties.AddProperty 11 0x5665734B",   // 'VesK'
  "properties.AddProperty 12 0x4E6D3478",   // 'Nm4x'
  "properties.AddProperty 13 0x51784E31",   // 'QxN1'
  "properties.AddProperty 51 0x00010002",   // input stem: stereo, the same as the output
  "properties.AddProperty 52 0x00010002",   // output stem: stereo
  "properties.AddProperty 56 0x00000000",   // latency
  "properties.AddProperty 60 0x00000001",   // can bypass
  "properties.AddProperty 300 0x00000001",
  "properties.AddProperty 306 0x00000001",  // uses the transport
  "component.AddProcessProc_Native StaticRenderAudio properties#1",
  "effect.AddComponent component#1",
};

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(Describe, EverySucceedingCallInOrder) {
  const Lines expected = Concat({
    {
      "collection.NewDescriptor",
      "effect.AddName Nimbo",
      "collection.AddPackageName Nimbo",
      "effect.AddName Nm4x",
      "collection.AddPackageName Nm4x",
      "effect.AddCategory 0x00000800",
    },
    kStereoComponent,
    {
      "effect.AddProcPtr CreateEffectParameters 0",
      "effect.AddProcPtr CreateEffectGUI 1",
      "collection.AddEffect com.VeskMusic.aax.VeskNimbo effect#1",
      "collection.SetManufacturerName Vesk Music",
      "collection.SetPackageVersion 0x00030000",
    },
  });
  EXPECT_EQ(Run(), AAX_SUCCESS);
  EXPECT_EQ(log.Lines(), expected);
  EXPECT_TRUE(host.assertions.empty());

  // The effect that was added holds the one component, the create procedures by address, and the
  // render procedure with the property map that was filled.
  ASSERT_NE(collection.addedEffect, nullptr);
  ASSERT_EQ(Effect().components.size(), 1u);
  const RecordingComponent& component = *Effect().components[0];
  EXPECT_EQ(component.processProc, &AAX_CIPlugParameters::StaticRenderAudio);
  ASSERT_NE(component.processProperties, nullptr);
  AAX_CPropertyValue type = 0;
  EXPECT_TRUE(component.processProperties->GetProperty(AAX_eProperty_PlugInID_Native, &type));
  EXPECT_EQ(static_cast<uint32_t>(type), FourCC("QxN1"));
  using Proc = std::pair<void*, AAX_CProcPtrID>;
  EXPECT_EQ(Effect().procs, (std::vector<Proc>{{reinterpret_cast<void*>(&CreateEffectParameters), 0},
                                               {reinterpret_cast<void*>(&CreateEffectGUI), 1}}));
  EXPECT_FALSE(log.Contains("component.AddAuxOutputStem"));
  EXPECT_FALSE(log.Contains("component.AddMIDINode 5"));  // no MIDI output node
  EXPECT_FALSE(log.Contains("component.AddMIDINode 3"));  // no global MIDI node
}

// The description keeps no state: a later registration gets the same calls.
TEST_F(Describe, RunsAgainWithTheSameOutcome) {
  ASSERT_EQ(Run(), AAX_SUCCESS);
  CallLog secondLog;
  RecordingCollection second(secondLog);
  ASSERT_EQ(DescribeAAXEffect(&second), AAX_SUCCESS);
  EXPECT_EQ(secondLog.Lines(), log.Lines());
}

TEST_F(Describe, NoDescriptorMeansNullObjectAndNothingElse) {
  log.FailWhen("collection.NewDescriptor", AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(Run(), -20004);
  EXPECT_EQ(log.Lines(), (Lines{"collection.NewDescriptor"}));
  EXPECT_TRUE(host.assertions.empty());
}

TEST_F(Describe, RegistrationRoutineReportsTheDescription) {
  EXPECT_EQ(AAXRegisterPlugin(&collection), AAX_SUCCESS);
  EXPECT_NE(collection.addedEffect, nullptr);
  CallLog failingLog;
  RecordingCollection failing(failingLog);
  failingLog.FailWhen("collection.NewDescriptor", AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(AAXRegisterPlugin(&failing), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(AAXRegisterPlugin(nullptr), AAX_ERROR_NULL_OBJECT);
}

// Registration calls whose result is OR-ed in, looked at, or ignored. The maker name and the
// version are set in every row; the effect only when nothing failed before it.
struct FailureCase {
  const char* name;
  std::vector<std::pair<const char*, AAX_Result>> failures;
  bool effectAdded;       // AddEffect reached and succeeded
  bool addEffectCalled;
  AAX_Result result;
  int assertions;         // after the component, before the add-effect step, after a failed add
};
const FailureCase kFailureCases[] = {
  {"first name", {{"effect.AddName Nimbo", -20001}}, false, false, -20001, 2},
  {"second name", {{"effect.AddName Nm4x", -20009}}, false, false, -20009, 2},
  {"both names", {{"effect.AddName", -20002}}, false, false, -20002, 2},
  {"name and category", {{"effect.AddName Nimbo", -20001}, {"effect.AddCategory", -20004}}, false, false,
   -20001 | -20004, 2},
  {"category", {{"effect.AddCategory", -20004}}, false, false, -20004, 2},
  {"data-model procedure", {{"effect.AddProcPtr CreateEffectParameters", -20012}}, false, false, -20012, 1},
  {"editor procedure", {{"effect.AddProcPtr CreateEffectGUI", -20012}}, false, false, -20012, 1},
  {"add effect", {{"collection.AddEffect", -20035}}, false, true, -20035, 1},
  {"package name (ignored)", {{"collection.AddPackageName", -20001}}, true, true, AAX_SUCCESS, 0},
  {"maker name (ignored)", {{"collection.SetManufacturerName", -20001}}, true, true, AAX_SUCCESS, 0},
  {"version (ignored)", {{"collection.SetPackageVersion", -20001}}, true, true, AAX_SUCCESS, 0},
};

TEST(DescribeFailures, FailingCallsAreCombinedAndTheEffectIsAddedOnlyWithoutThem) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    CallLog log;
    RecordingCollection collection(log);
    RecordingHostServices host(log);
    for (const auto& failure : c.failures) log.FailWhen(failure.first, failure.second);

    EXPECT_EQ(DescribeAAXEffect(&collection), c.result);
    EXPECT_EQ(collection.addedEffect != nullptr, c.effectAdded);
    EXPECT_EQ(log.Contains("collection.AddEffect"), c.addEffectCalled);
    // The remaining steps ran: both procedures, and the maker name and version, last.
    EXPECT_EQ(log.Count("effect.AddProcPtr"), 2);
    ASSERT_GE(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[log.Lines().size() - 2], "collection.SetManufacturerName Vesk Music");
    EXPECT_EQ(log.Lines().back(), "collection.SetPackageVersion 0x00030000");
    ASSERT_EQ(static_cast<int>(host.assertions.size()), c.assertions);
    for (const RecordedAssertion& a : host.assertions) {
      EXPECT_EQ(a.file, "IPlugAAX_Describe.cpp");
      EXPECT_EQ(a.note, "err == AAX_SUCCESS");
      EXPECT_EQ(a.flags, 1);
      EXPECT_GT(a.line, 0);
    }
  }
}

// A failing name: the assertions come right after the component and right before the step that
// would add the effect, and the description goes on after each.
TEST_F(Describe, AssertionsComeAfterTheComponentAndBeforeAddingTheEffect) {
  log.FailWhen("effect.AddName Nimbo", -20001);
  EXPECT_EQ(Run(), -20001);
  const Lines expectedTail = {
    "effect.AddComponent component#1",
    "host.HandleAssertFailure IPlugAAX_Describe.cpp err == AAX_SUCCESS 1",
    "effect.AddProcPtr CreateEffectParameters 0",
    "effect.AddProcPtr CreateEffectGUI 1",
    "host.HandleAssertFailure IPlugAAX_Describe.cpp err == AAX_SUCCESS 1",
    "collection.SetManufacturerName Vesk Music",
    "collection.SetPackageVersion 0x00030000",
  };
  EXPECT_EQ(log.From("effect.AddComponent"), expectedTail);
  ASSERT_EQ(host.assertions.size(), 2u);
  EXPECT_LT(host.assertions[0].line, host.assertions[1].line);
}

// Before the host starts the module there are no host services: raising the assertion does
// nothing, and the outcome is the same.
TEST(DescribeWithoutHostServices, SameOutcome) {
  ASSERT_EQ(AAX_CHostServices::Get(), nullptr);
  CallLog log;
  RecordingCollection collection(log);
  log.FailWhen("effect.AddName Nimbo", -20001);
  EXPECT_EQ(DescribeAAXEffect(&collection), -20001);
  EXPECT_EQ(collection.addedEffect, nullptr);
  EXPECT_EQ(log.Lines().back(), "collection.SetPackageVersion 0x00030000");
}

// Any failing registration inside the component describe raises the result error. It passes
// through the description; nothing after it runs (no further component, no procedures, no effect,
// no maker name, no version). Under AddressSanitizer nothing the description made is leaked.
TEST(DescribeComponentFailures, ResultErrorPassesThroughAndNothingAfterItRuns) {
  const std::pair<const char*, AAX_Result> kCases[] = {
    {"effect.NewComponentDescriptor", AAX_ERROR_NULL_OBJECT},  // no component: null object
    {"component.AddAudioIn", -20012},
    {"component.AddMIDINode 4", -20015},
    {"component.AddMIDINode 6", -20015},
    {"component.AddPrivateData", -20016},
    {"component.NewPropertyMap", AAX_ERROR_NULL_OBJECT},
    {"properties.AddProperty 13", -20036},
    {"properties.AddProperty 306", -20039},
    {"component.AddProcessProc_Native", -20012},
    {"effect.AddComponent", -20034},
  };
  for (const auto& [call, code] : kCases) {
    SCOPED_TRACE(call);
    CallLog log;
    RecordingCollection collection(log);
    RecordingHostServices host(log);
    log.FailWhen(call, code);
    try {
      DescribeAAXEffect(&collection);
      ADD_FAILURE() << "no result error";
    } catch (const AAX::ResultError& error) {
      EXPECT_EQ(error.Result(), code);
    }
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_TRUE(log.Fails(log.Lines().back())) << "last call: " << log.Lines().back();
    EXPECT_FALSE(log.Contains("effect.AddProcPtr"));
    EXPECT_FALSE(log.Contains("collection.AddEffect"));
    EXPECT_FALSE(log.Contains("collection.SetManufacturerName"));
    EXPECT_FALSE(log.Contains("collection.SetPackageVersion"));
    EXPECT_TRUE(host.assertions.empty());

    // The registration routine catches it and reports its code.
    CallLog routineLog;
    RecordingCollection routineCollection(routineLog);
    routineLog.FailWhen(call, code);
    EXPECT_EQ(AAXRegisterPlugin(&routineCollection), code);
  }
}

// A result error in the second of two components: the first is registered, nothing after runs.
TEST_F(Describe, ResultErrorInTheSecondComponentStopsThere) {
  static const AAX_CTypeID kTypes[] = {FourCC("QxN1"), FourCC("QxN2")};
  AAXEffectIdentity identity = kVeskNimboAAX;
  identity.typeIDs = kTypes;
  identity.channelIOStr = "0-2 0-1";
  log.FailWhen("properties.AddProperty 13 0x51784E32", -20036);  // 'QxN2'
  EXPECT_THROW(Run(identity), AAX::ResultError);
  EXPECT_EQ(log.Count("effect.AddComponent"), 1);
  EXPECT_EQ(log.Lines().back(), "properties.AddProperty 13 0x51784E32");
}

// The name text: pieces up to each line feed; an empty piece ends the list.
TEST(DescribeNames, EmptyPieceEndsTheList) {
  struct Case { const char* text; Lines names; };
  const Case kCases[] = {
    {"Nimbo\nNm4x", {"Nimbo", "Nm4x"}},
    {"Nimbo\n\nNm4x", {"Nimbo"}},         // two line feeds in a row
    {"\nNimbo", {}},                      // begins with a line feed
    {"Nimbo\nNm4x\n", {"Nimbo", "Nm4x"}}, // a trailing line feed adds nothing
    {"Nimbo", {"Nimbo"}},
    {"", {}},
    {"A\nB\nC", {"A", "B", "C"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    CallLog log;
    RecordingCollection collection(log);
    AAXEffectIdentity identity = kVeskNimboAAX;
    identity.nameText = c.text;
    EXPECT_EQ(DescribeAAXEffect(&collection, identity), AAX_SUCCESS);
    ASSERT_NE(collection.addedEffect, nullptr);
    EXPECT_EQ(collection.addedEffect->names, c.names);
    EXPECT_EQ(collection.packageNames, c.names);
    // Each name first as an effect name, then as a package name.
    Lines pairs;
    for (const std::string& line : log.Lines())
      if (line.rfind("effect.AddName", 0) == 0 || line.rfind("collection.AddPackageName", 0) == 0) pairs.push_back(line);
    Lines expected;
    for (const std::string& name : c.names) {
      expected.push_back("effect.AddName " + name);
      expected.push_back("collection.AddPackageName " + name);
    }
    EXPECT_EQ(pairs, expected);
  }
}

TEST(StemFormat, ByChannelCount) {
  struct Case { int channels; uint32_t format; };
  const Case kCases[] = {
    {0, 0xFF9C0000}, {1, 0x00000001}, {2, 0x00010002}, {3, 0x00020003}, {4, 0x000E0004},  // 4: ambisonics
    {5, 0x00050005}, {6, 0x00060006}, {7, 0x000B0007}, {8, 0x000C0008}, {9, 0x00120009},
    {10, 0x000D000A}, {11, 0xFF9C0000}, {12, 0xFF9C0000}, {15, 0xFF9C0000}, {16, 0x00130010},
    {17, 0xFF9C0000}, {-1, 0xFF9C0000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.channels);
    IOConfig config;
    config.AddBusInfo(kOutput, 5);
    config.AddBusInfo(kOutput, c.channels);
    config.AddBusInfo(kInput, c.channels);
    EXPECT_EQ(StemFormatForChannelCount(config, kOutput, 1), c.format);
    EXPECT_EQ(StemFormatForChannelCount(config, kInput, 0), c.format);
  }
  IOConfig empty;  // a bus the configuration lacks has no format
  EXPECT_EQ(StemFormatForChannelCount(empty, kOutput, 0), AAX_eStemFormat_None);
  EXPECT_EQ(StemFormatForChannelCount(empty, kInput, -1), AAX_eStemFormat_None);
}

TEST(SetupRecord, FrameworkDefaults) {
  AAX_SIPlugDescribeSetup setup;
  setup.mNeedsTransport = true;
  setup.mNumAuxOutputStems = 3;
  setup.mAuxOutputStemFormats[31] = AAX_eStemFormat_Stereo;
  setup.mPluginID = 1;
  setup.Reset();
  EXPECT_FALSE(setup.mNeedsGlobalMIDI);
  EXPECT_STREQ(setup.mGlobalMIDINodeName, "GlobalMIDI");
  EXPECT_EQ(setup.mGlobalMIDIEventMask, 0x0000FFFFu);
  EXPECT_FALSE(setup.mNeedsInputMIDI);
  EXPECT_STREQ(setup.mInputMIDINodeName, "InputMIDI");
  EXPECT_EQ(setup.mInputMIDIChannelMask, 0x0000FFFFu);
  EXPECT_EQ(setup.mNumAdditionalInputMIDINodes, 0);
  EXPECT_FALSE(setup.mNeedsOutputMIDI);
  EXPECT_STREQ(setup.mOutputMIDINodeName, "OutputMIDI");
  EXPECT_EQ(setup.mOutputMIDIChannelMask, 0x0000FFFFu);
  EXPECT_FALSE(setup.mNeedsTransport);
  EXPECT_STREQ(setup.mTransportMIDINodeName, "Transport");
  EXPECT_EQ(setup.mNumAuxOutputStems, 0);
  for (int k = 0; k < AAX_SIPlugDescribeSetup::kMaxAuxOutputStems; ++k) {
    EXPECT_EQ(setup.mAuxOutputStemNames[k], nullptr);
    EXPECT_EQ(setup.mAuxOutputStemFormats[k], 1u);
  }
  EXPECT_EQ(setup.mHybridInputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(setup.mHybridOutputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(setup.mInputStemFormat, 1u);
  EXPECT_EQ(setup.mOutputStemFormat, 1u);
  EXPECT_TRUE(setup.mCanBypass);
  EXPECT_EQ(setup.mManufacturerID, FourCC("none"));
  EXPECT_EQ(setup.mProductID, FourCC("none"));
  EXPECT_EQ(setup.mPluginID, FourCC("none"));
  EXPECT_EQ(setup.mLatency, 0);
}

// The fill of "0-2" writes the fields it owns and leaves the rest at the defaults.
TEST(SetupRecord, FillForTheSynthesizer) {
  IOConfig config;
  config.AddBusInfo(kOutput, 2);
  AAX_SIPlugDescribeSetup setup;
  FillSetupInfoForIOConfig(7, config, FourCC("QxN2"), setup);
  EXPECT_EQ(setup.mInputStemFormat, AAX_eStemFormat_Stereo);  // the output's, for want of inputs
  EXPECT_EQ(setup.mOutputStemFormat, AAX_eStemFormat_Stereo);
  EXPECT_EQ(setup.mNumAuxOutputStems, 0);
  EXPECT_EQ(setup.mManufacturerID, FourCC("VesK"));
  EXPECT_EQ(setup.mProductID, FourCC("Nm4x"));
  EXPECT_EQ(setup.mPluginID, FourCC("QxN2"));  // the type identifier given, whatever the index
  EXPECT_TRUE(setup.mCanBypass);
  EXPECT_TRUE(setup.mNeedsInputMIDI);
  EXPECT_STREQ(setup.mInputMIDINodeName, "VeskNimbo Midi");
  EXPECT_EQ(setup.mInputMIDIChannelMask, 1u);
  EXPECT_FALSE(setup.mNeedsOutputMIDI);
  EXPECT_STREQ(setup.mOutputMIDINodeName, "VeskNimbo Midi");
  EXPECT_EQ(setup.mOutputMIDIChannelMask, 1u);
  EXPECT_TRUE(setup.mNeedsTransport);
  EXPECT_EQ(setup.mLatency, 0);
  // Untouched.
  EXPECT_FALSE(setup.mNeedsGlobalMIDI);
  EXPECT_STREQ(setup.mGlobalMIDINodeName, "GlobalMIDI");
  EXPECT_STREQ(setup.mTransportMIDINodeName, "Transport");
  EXPECT_EQ(setup.mNumAdditionalInputMIDINodes, 0);
  EXPECT_EQ(setup.mHybridInputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(setup.mAuxOutputStemNames[0], nullptr);
}

TEST(SetupRecord, InputStemComesFromTheFirstInputBus) {
  IOConfig config;
  config.AddBusInfo(kInput, 1);
  config.AddBusInfo(kInput, 2);
  config.AddBusInfo(kOutput, 6);
  AAX_SIPlugDescribeSetup setup;
  FillSetupInfoForIOConfig(0, config, FourCC("QxN1"), setup);
  EXPECT_EQ(setup.mInputStemFormat, AAX_eStemFormat_Mono);
  EXPECT_EQ(setup.mOutputStemFormat, AAX_eStemFormat_5_1);
}

// Configurations with more than one output bus: only the last is described, with 'QxN1', and the
// buses after the first become aux stems "Output 2", "Output 3", …
TEST_F(Describe, TwoStereoOutputsGiveOneAuxStem) {
  AAXEffectIdentity identity = kVeskNimboAAX;
  identity.channelIOStr = "0-2.2";
  ASSERT_EQ(Run(identity), AAX_SUCCESS);
  EXPECT_EQ(log.Count("effect.AddComponent"), 1);
  EXPECT_TRUE(log.Contains("properties.AddProperty 13 0x51784E31"));
  ASSERT_EQ(Effect().components.size(), 1u);
  const RecordingComponent& component = *Effect().components[0];
  ASSERT_EQ(component.auxStems.size(), 1u);
  EXPECT_EQ(component.auxStems[0].name, "Output 2");
  EXPECT_EQ(static_cast<uint32_t>(component.auxStems[0].format), 0x00010002u);
  // The stem follows the MIDI nodes and comes before the instance's slot.
  EXPECT_EQ(log.From("component.AddAuxOutputStem")[0], "component.AddAuxOutputStem 1 0x00010002 Output 2");
  EXPECT_EQ(log.From("component.AddAuxOutputStem")[1], "component.AddPrivateData 7 8");
}

TEST_F(Describe, WithSeveralOutputBusesOnlyTheLastConfigurationIsDescribed) {
  AAXEffectIdentity identity = kVeskNimboAAX;
  identity.channelIOStr = "0-2 0-1 0-6.1";
  EXPECT_EQ(Run(identity), AAX_SUCCESS);
  EXPECT_EQ(log.Count("effect.NewComponentDescriptor"), 1);
  EXPECT_TRUE(log.Contains("properties.AddProperty 13 0x51784E31"));  // 'QxN1'
  EXPECT_TRUE(log.Contains("properties.AddProperty 52 0x00060006"));  // 5.1: the last configuration
  EXPECT_TRUE(log.Contains("component.AddAuxOutputStem 1 0x00000001 Output 2"));
  EXPECT_FALSE(log.Contains("properties.AddProperty 13 0x51784E32"));
}

TEST_F(Describe, TwoSingleBusConfigurationsGetBothTypeIdentifiers) {
  AAXEffectIdentity identity = kVeskNimboAAX;
  identity.channelIOStr = "0-2 0-1";
  ASSERT_EQ(Run(identity), AAX_SUCCESS);
  ASSERT_EQ(Effect().components.size(), 2u);
  AAX_CPropertyValue first = 0, second = 0, output = 0;
  EXPECT_TRUE(Effect().components[0]->processProperties->GetProperty(AAX_eProperty_PlugInID_Native, &first));
  EXPECT_TRUE(Effect().components[1]->processProperties->GetProperty(AAX_eProperty_PlugInID_Native, &second));
  EXPECT_TRUE(Effect().components[1]->processProperties->GetProperty(AAX_eProperty_OutputStemFormat, &output));
  EXPECT_EQ(static_cast<uint32_t>(first), FourCC("QxN1"));
  EXPECT_EQ(static_cast<uint32_t>(second), FourCC("QxN2"));
  EXPECT_EQ(static_cast<uint32_t>(output), 0x00000001u);
}

// More configurations than type identifiers: the two with identifiers are described, the third
// is not (the table is never read past its end), and the description fails: no effect.
TEST_F(Describe, ConfigurationsBeyondTheTypeIdentifiersFailTheDescription) {
  AAXEffectIdentity identity = kVeskNimboAAX;
  identity.channelIOStr = "0-2 0-1 0-6";
  const AAX_Result result = Run(identity);
  EXPECT_NE(result, AAX_SUCCESS);
  EXPECT_EQ(result, AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(log.Count("effect.AddComponent"), 2);
  EXPECT_FALSE(log.Contains("properties.AddProperty 52 0x00060006"));
  EXPECT_FALSE(log.Contains("collection.AddEffect"));
  EXPECT_EQ(log.Count("effect.AddProcPtr"), 2);
  EXPECT_EQ(log.Lines().back(), "collection.SetPackageVersion 0x00030000");
  EXPECT_EQ(host.assertions.size(), 2u);  // the missing identifier, then before adding the effect
}

// A layout that yields no configuration would give an effect no host can instantiate.
TEST_F(Describe, NoConfigurationFailsTheDescription) {
  AAXEffectIdentity identity = kVeskNimboAAX;
  identity.channelIOStr = "";
  EXPECT_EQ(Run(identity), AAX_ERROR_NO_COMPONENTS);
  EXPECT_FALSE(log.Contains("effect.NewComponentDescriptor"));
  EXPECT_FALSE(log.Contains("collection.AddEffect"));
  EXPECT_EQ(log.Lines().back(), "collection.SetPackageVersion 0x00030000");
}

// A configuration without an output bus is described with no stem format where it has no bus.
TEST_F(Describe, ConfigurationWithoutOutputHasNoOutputStemFormat) {
  struct Case { const char* layout; uint32_t input, output; };
  const Case kCases[] = {{"2-0", 0x00010002, 0xFF9C0000}, {"0-0", 0xFF9C0000, 0xFF9C0000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout);
    CallLog caseLog;
    RecordingCollection caseCollection(caseLog);
    AAXEffectIdentity identity = kVeskNimboAAX;
    identity.channelIOStr = c.layout;
    EXPECT_EQ(DescribeAAXEffect(&caseCollection, identity), AAX_SUCCESS);
    EXPECT_TRUE(caseLog.Contains("properties.AddProperty 51 " + Hex(c.input)));
    EXPECT_TRUE(caseLog.Contains("properties.AddProperty 52 " + Hex(c.output)));
    EXPECT_FALSE(caseLog.Contains("component.AddAuxOutputStem"));
  }
}

// 34 output buses: the record holds 32 aux stems, "Output 2" … "Output 33"; the 34th bus is left
// out and the description succeeds.
TEST_F(Describe, AuxStemsAreCappedAtThirtyTwo) {
  std::string layout = "0-2";
  for (int i = 1; i < 33; ++i) layout += ".1";
  layout += ".6";  // bus 34, beyond the cap
  AAXEffectIdentity identity = kVeskNimboAAX;
  identity.channelIOStr = layout.c_str();
  ASSERT_EQ(Run(identity), AAX_SUCCESS);
  ASSERT_EQ(Effect().components.size(), 1u);
  const auto& stems = Effect().components[0]->auxStems;
  ASSERT_EQ(stems.size(), 32u);
  for (size_t k = 0; k < stems.size(); ++k) {
    EXPECT_EQ(stems[k].name, "Output " + std::to_string(k + 2));
    EXPECT_EQ(static_cast<uint32_t>(stems[k].format), 0x00000001u);
  }
  EXPECT_FALSE(log.Contains("component.AddAuxOutputStem 1 0x00060006"));
}

// The component describe refuses a record it cannot describe, rather than read past its arrays.
TEST(ComponentDescribe, RefusesRecordsOutOfRange) {
  CallLog log;
  RecordingCollection collection(log);
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  for (int count : {-1, 33}) {
    AAX_SIPlugDescribeSetup setup;
    setup.mNumAuxOutputStems = count;
    try {
      AAX_CIPlugParameters::StaticDescribe(effect, setup);
      ADD_FAILURE() << count;
    } catch (const AAX::ResultError& error) {
      EXPECT_EQ(error.Result(), AAX_ERROR_INVALID_ARGUMENT);
    }
  }
  EXPECT_FALSE(log.Contains("effect.NewComponentDescriptor"));
  EXPECT_THROW(AAX_CIPlugParameters::StaticDescribe(nullptr, AAX_SIPlugDescribeSetup()), AAX::ResultError);
}

}  // namespace
