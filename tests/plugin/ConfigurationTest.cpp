// The configuration record, the parameter table, the state of a new instance, the initialisation
// pass, the parameter handlers and the registration values.
#include <cstring>
#include <string>

#include "PluginTestHost.h"
#include "Vst3ModuleIdentity.h"

using vesk_test::MakeVeskNimbo;
using vesk_test::TestHost;

namespace {

// Checks the record the factory fills in: seven parameters, one preset, no inputs and two outputs
// ("0-2", which MaxNChannels confirms below), MIDI in only, and an editor whose size limits are
// half and double its 600 by 190 default. ASSERT_NE stops the test before the null plug is
// dereferenced.
TEST(Configuration, Record) {
  auto plug = MakeVeskNimbo();
  ASSERT_NE(plug, nullptr);
  const Config& c = plug->GetConfig();
  EXPECT_EQ(c.nParams, 7);
  EXPECT_EQ(c.nPresets, 1);
  EXPECT_STREQ(c.channelIOStr, "0-2");
  EXPECT_STREQ(c.pluginName, "VeskNimbo");
  EXPECT_STREQ(c.productName, "VeskNimbo");
  EXPECT_STREQ(c.mfrName, "VeskMusic");
  // The packed vendor version must agree with the "3.0.0" string read back through
  // GetPluginVersionStr below.
  EXPECT_EQ(c.vendorVersion, 0x00030000);
  EXPECT_EQ(c.uniqueID, 0x4E6D3478);  // 'N' 'm' '4' 'x'
  EXPECT_EQ(c.mfrID, 0x5665734B);     // 'V' 'e' 's' 'K'
  EXPECT_EQ(c.latency, 0);
  EXPECT_TRUE(c.plugDoesMidiIn);
  EXPECT_FALSE(c.plugDoesMidiOut);
  EXPECT_FALSE(c.plugDoesMPE);
  EXPECT_FALSE(c.plugDoesChunks);
  EXPECT_EQ(c.plugType, 1);
  EXPECT_TRUE(c.plugHasUI);
  EXPECT_EQ(c.plugWidth, 600);
  EXPECT_EQ(c.plugHeight, 190);
  EXPECT_EQ(c.plugMinWidth, 300);
  EXPECT_EQ(c.plugMaxWidth, 1200);
  EXPECT_EQ(c.plugMinHeight, 95);
  EXPECT_EQ(c.plugMaxHeight, 380);
  EXPECT_FALSE(c.plugHostResize);
  EXPECT_STREQ(c.bundleID, "com.VeskMusic.vst3.VeskNimbo");  // the Linux VST 3 module's, as on macOS
  WDL_String version;
  plug->GetPluginVersionStr(version);
  EXPECT_STREQ(version.Get(), "3.0.0");
  EXPECT_EQ(plug->MaxNChannels(kInput), 0);
  EXPECT_EQ(plug->MaxNChannels(kOutput), 2);
  EXPECT_TRUE(plug->IsInstrument());
}

// One row of expected values per parameter, read through the plain and normalised views of the
// same IParam.
struct ParamCase {
  int index;
  const char* name;
  IParam::EParamType type;
  double defaultValue, minValue, maxValue, step;
  double defaultNormalized;  // where a host shows the default
  double halfTravel;         // plain value at normalised 0.5: linear gives the middle, the power curve a quarter
};
// Cutoff and Decay follow the quarter-at-half curve: cutoff gives 0.02 + 0.48 × 0.25 = 0.14, decay
// 0.6 + 6.4 × 0.25 = 2.2, and cutoff's default 0.06 lies at sqrt(0.04 / 0.48) = sqrt(1/12). The
// rest are linear, e.g. resonance (1.47 − 0.9) / 1.1 = 0.57 / 1.1. Waveform's midpoint gives 2, so
// the integer parameter resolves 1.5 upwards.
const ParamCase kParamCases[] = {
  { kTune, "Tune", IParam::kTypeDouble, 1.0, 0.0, 2.0, 0.001, 0.5, 1.0 },
  { kWaveform, "Waveform", IParam::kTypeInt, 1.0, 1.0, 2.0, 1.0, 0.0, 2.0 },
  { kCutoff, "Cutoff", IParam::kTypeDouble, 0.06, 0.02, 0.5, 0.001, std::sqrt(1.0 / 12.0), 0.14 },
  { kResonance, "Resonance", IParam::kTypeDouble, 1.47, 0.9, 2.0, 0.001, 0.57 / 1.1, 1.45 },
  { kEnvMod, "EnvMod", IParam::kTypeDouble, 0.26, 0.07, 0.7, 0.001, 0.19 / 0.63, 0.385 },
  { kDecay, "Decay", IParam::kTypeDouble, 0.6, 0.6, 7.0, 0.001, 0.0, 2.2 },
  { kAccent, "Accent", IParam::kTypeDouble, 0.0, 0.0, 0.25, 0.001, 0.0, 0.125 },
};

// ASSERT_EQ on the count guards the loop's indexing; index 7 is one past the table and must give
// null rather than a parameter.
TEST(Configuration, ParameterTable) {
  auto plug = MakeVeskNimbo();
  ASSERT_EQ(plug->NParams(), 7);
  EXPECT_EQ(plug->GetParam(7), nullptr);
  for (const ParamCase& c : kParamCases) {
    SCOPED_TRACE(c.name);
    const IParam* p = plug->GetParam(c.index);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), c.name);
    EXPECT_EQ(p->Type(), c.type);
    EXPECT_STREQ(p->GetLabel(), "");
    EXPECT_STREQ(p->GetGroup(), "");
    EXPECT_TRUE(p->GetCanAutomate());
    // Only the integer Waveform is stepped; every double parameter moves in steps of 0.001 but is
    // not marked stepped.
    EXPECT_EQ(p->GetStepped(), c.type == IParam::kTypeInt);
    EXPECT_EQ(static_cast<int>(p->Unit()), 21);
    EXPECT_DOUBLE_EQ(p->GetDefault(), c.defaultValue);
    EXPECT_DOUBLE_EQ(p->GetMin(), c.minValue);
    EXPECT_DOUBLE_EQ(p->GetMax(), c.maxValue);
    EXPECT_DOUBLE_EQ(p->GetStep(), c.step);
    EXPECT_NEAR(p->GetDefault(true), c.defaultNormalized, 1e-12);
    EXPECT_NEAR(p->FromNormalized(0.5), c.halfTravel, 1e-12);
  }
}

// Before any parameter is applied the members hold their own values, several of which differ
// from the parameter defaults.
TEST(Configuration, NewInstanceBeforeParameters) {
  // Here no handler has run, so these are the constructor's values; the
  // Configuration.InitialisationPassInIndexOrder test shows the same members after the defaults
  // are applied.
  auto plug = MakeVeskNimbo();
  EXPECT_DOUBLE_EQ(plug->mEnvMod, 0.07);
  EXPECT_DOUBLE_EQ(plug->mFilter.cutoff, 0.99);
  EXPECT_DOUBLE_EQ(plug->mFilter.resonance, 0.0);
  EXPECT_DOUBLE_EQ(plug->mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 0.5);
  EXPECT_DOUBLE_EQ(plug->mTuneFactor, 1.0);
  EXPECT_EQ(plug->mWaveform, 1);
  EXPECT_DOUBLE_EQ(plug->mAccentAmount, 0.0);
  EXPECT_DOUBLE_EQ(plug->mCurrentFrequency, -1.0);
  EXPECT_FALSE(plug->mNoRetrigger);
  EXPECT_EQ(plug->mReleasedVelocity, 0);
  EXPECT_EQ(plug->mSampleRate, 44100);
  // The glide step is fixed for 44.1 kHz: 8.7964594312 / 44100 per sample gives a time constant of
  // about 44100 / 8.796 ≈ 5013 samples, roughly 113.7 ms, the figure the slide render test
  // measures.
  EXPECT_DOUBLE_EQ(plug->mGlideCoefficient, 8.7964594312 / 44100.0);
  EXPECT_TRUE(plug->mOscillator.muted);
  EXPECT_EQ(plug->mOscillator.mode, Saw);
}

// Stage values of the three envelopes (attack, decay, sustain level, release).
TEST(Configuration, EnvelopeStageValues) {
  auto plug = MakeVeskNimbo();
  // Rows hold references into the plug, so they are valid only while plug lives.
  struct Row { const char* name; const EnvelopeGenerator& env; double a, d, s, r; };
  const Row rows[] = {
    { "amplitude", plug->mAmpEnvelope, 0.004, 7.0, 0.001, 0.1 },
    { "accent", plug->mAccentEnvelope, 0.025, 0.9, 0.001, 0.02 },
    { "filter", plug->mFilterEnvelope, 0.004, 0.5, 0.001, 0.02 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_DOUBLE_EQ(r.env.stageValue[EnvelopeGenerator::StageAttack], r.a);
    EXPECT_DOUBLE_EQ(r.env.stageValue[EnvelopeGenerator::StageDecay], r.d);
    EXPECT_DOUBLE_EQ(r.env.stageValue[EnvelopeGenerator::StageSustain], r.s);
    EXPECT_DOUBLE_EQ(r.env.stageValue[EnvelopeGenerator::StageRelease], r.r);
    EXPECT_EQ(r.env.currentStage, EnvelopeGenerator::StageOff);
  }
  // Only the amplitude envelope's signals have slots; the receiver's two signals have one each.
  EXPECT_EQ(plug->mAmpEnvelope.beganEnvelopeCycle.slotCount(), 1u);
  EXPECT_EQ(plug->mAmpEnvelope.finishedEnvelopeCycle.slotCount(), 1u);
  // With no slots, the ends of the filter and accent cycles reach nothing else.
  EXPECT_EQ(plug->mFilterEnvelope.beganEnvelopeCycle.slotCount(), 0u);
  EXPECT_EQ(plug->mAccentEnvelope.finishedEnvelopeCycle.slotCount(), 0u);
  EXPECT_EQ(plug->mMIDIReceiver.noteOn.slotCount(), 1u);
  EXPECT_EQ(plug->mMIDIReceiver.noteOff.slotCount(), 1u);
}

// The cutoff comes first: with the initial resonance 0.0 and cutoff 0.06 the feedback is 0.9;
// the resonance then makes it 1.47.
TEST(Configuration, InitialisationPassInIndexOrder) {
  // Calls the handlers one by one in index order so feedback can be read between the cutoff step
  // and the resonance step.
  auto plug = MakeVeskNimbo();
  plug->OnParamChange(kTune, kReset);
  plug->OnParamChange(kWaveform, kReset);
  plug->OnParamChange(kCutoff, kReset);
  EXPECT_DOUBLE_EQ(plug->mFilter.feedback, 0.9);
  plug->OnParamChange(kResonance, kReset);
  // Resonance 1.47 lies inside the clamp range 0.9 to 2.8 and cutoff is still below 0.17, so it
  // passes through unchanged.
  EXPECT_DOUBLE_EQ(plug->mFilter.feedback, 1.47);

  auto fresh = MakeVeskNimbo();
  // OnParamReset runs the whole pass in one call, so every member below ends at its parameter
  // default.
  fresh->OnParamReset(kReset);
  EXPECT_DOUBLE_EQ(fresh->mTuneFactor, 1.0);
  EXPECT_EQ(fresh->mWaveform, 1);
  EXPECT_EQ(fresh->mOscillator.mode, Saw);
  EXPECT_DOUBLE_EQ(fresh->mFilter.cutoff, 0.06);
  EXPECT_DOUBLE_EQ(fresh->mFilter.resonance, 1.47);
  EXPECT_DOUBLE_EQ(fresh->mFilter.feedback, 1.47);
  EXPECT_DOUBLE_EQ(fresh->mEnvMod, 0.26);
  EXPECT_DOUBLE_EQ(fresh->mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 0.6);
  EXPECT_DOUBLE_EQ(fresh->mAccentAmount, 0.0);
  // Seven parameters give seven bits, 0x7F; taking the set is expected to hand all of them over at
  // once.
  EXPECT_EQ(fresh->TakeParamsChangedForUI(), 0x7Fu);  // the editor hears of all seven
}

TEST(ParameterChange, TuneFactor) {
  struct Row { double tune, factor; };
  // The rows fit two lines: below 1 the factor is 0.5 + tune / 2 (0.5 → 0.75), from 1 up it equals
  // tune (1.5 → 1.5).
  const Row rows[] = { { 0.0, 0.5 }, { 0.5, 0.75 }, { 1.0, 1.0 }, { 1.5, 1.5 }, { 2.0, 2.0 } };
  TestHost host;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tune);
    // SetParam goes through ToNormalized and the host path, so the handler sees the value after a
    // normalise round trip.
    host.SetParam(kTune, r.tune);
    EXPECT_DOUBLE_EQ(host.plug->mTuneFactor, r.factor);
  }
}

TEST(ParameterChange, WaveformSelectsTheMode) {
  TestHost host;
  host.SetParam(kWaveform, 2.0);
  EXPECT_EQ(host.plug->mWaveform, 2);
  EXPECT_EQ(host.plug->mOscillator.mode, Square);
  host.SetParam(kWaveform, 1.0);
  EXPECT_EQ(host.plug->mWaveform, 1);
  EXPECT_EQ(host.plug->mOscillator.mode, Saw);
}

// Values come back through ToNormalized and FromNormalized, hence the 1e-12 tolerance rather than
// exact equality.
TEST(ParameterChange, SimpleValues) {
  TestHost host;
  host.SetParam(kEnvMod, 0.5);
  EXPECT_NEAR(host.plug->mEnvMod, 0.5, 1e-12);
  host.SetParam(kAccent, 0.2);
  EXPECT_NEAR(host.plug->mAccentAmount, 0.2, 1e-12);
  host.SetParam(kDecay, 3.0);
  EXPECT_NEAR(host.plug->mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 3.0, 1e-12);
}

// Feedback = clamp(resonance + mod + (cutoff - 0.17) * 1.2, 0.9, 2.8) above a cutoff of 0.17,
// else clamp(resonance): 2.0 + 0.33 * 1.2 = 2.396.
TEST(ParameterChange, FeedbackRule) {
  // Each row takes a fresh host; cutoffMod is written directly so the modulation term is set
  // without playing a note.
  struct Row { const char* name; double cutoff, resonance, mod, feedback; };
  // Worked rows: clamped high is 2.0 + 0.5 + 0.396 = 2.896, cut to 2.8; just above is 1.0 + 0.1 +
  // 0.01 × 1.2 = 1.112; at exactly 0.17 the threshold is exclusive, so modulation is ignored.
  const Row rows[] = {
    { "above threshold", 0.5, 2.0, 0.0, 2.396 },
    { "clamped high", 0.5, 2.0, 0.5, 2.8 },
    { "cutoff exactly 0.17: no modulation term", 0.17, 1.47, 0.5, 1.47 },
    { "low cutoff, low resonance", 0.06, 0.9, 0.0, 0.9 },
    { "low cutoff ignores modulation", 0.06, 2.0, 0.7, 2.0 },
    { "just above threshold", 0.18, 1.0, 0.1, 1.0 + 0.1 + 0.012 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHost host;
    host.plug->mFilter.cutoffMod = r.mod;
    host.SetParam(kCutoff, r.cutoff);
    host.SetParam(kResonance, r.resonance);
    EXPECT_NEAR(host.plug->mFilter.feedback, r.feedback, 1e-12);
    // Setting the same cutoff again still recomputes feedback, so the rule does not run only on
    // resonance changes.
    host.SetParam(kCutoff, r.cutoff);  // either change applies the rule
    EXPECT_NEAR(host.plug->mFilter.feedback, r.feedback, 1e-12);
  }
}

// Index 7 and −1 fall outside the seven handlers; feedback and tune factor must keep what the
// initialisation pass set.
TEST(ParameterChange, UnknownIndicesChangeNothing) {
  TestHost host;
  const double feedback = host.plug->mFilter.feedback;
  host.plug->OnParamChange(7);
  host.plug->OnParamChange(-1);
  EXPECT_DOUBLE_EQ(host.plug->mFilter.feedback, feedback);
  EXPECT_DOUBLE_EQ(host.plug->mTuneFactor, 1.0);
}

// Compares the VST 3 factory and class registration with the configuration record: same class name
// and version, and classIdWords[2] and [3] equal the mfrID and uniqueID checked in the
// Configuration.Record test.
TEST(Registration, Vst3Identity) {
  EXPECT_STREQ(vst3::kModuleIdentity.factoryVendor, "VeskMusic");
  EXPECT_STREQ(vst3::kModuleIdentity.factoryURL, kMakerWebSite);
  EXPECT_STREQ(vst3::kModuleIdentity.factoryEmail, kMakerEmail);
  EXPECT_EQ(vst3::kModuleIdentity.factoryFlags, 16);
  EXPECT_EQ(vst3::kModuleIdentity.classIdWords[0], 0xF2AEE70Du);
  EXPECT_EQ(vst3::kModuleIdentity.classIdWords[1], 0x00DE4F4Eu);
  EXPECT_EQ(vst3::kModuleIdentity.classIdWords[2], 0x5665734Bu);
  EXPECT_EQ(vst3::kModuleIdentity.classIdWords[3], 0x4E6D3478u);
  EXPECT_EQ(vst3::kModuleIdentity.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(vst3::kModuleIdentity.category, "Audio Module Class");
  EXPECT_STREQ(vst3::kModuleIdentity.className, "VeskNimbo");
  EXPECT_EQ(vst3::kModuleIdentity.classFlags, 2u);
  EXPECT_STREQ(vst3::kModuleIdentity.subCategories, "Instrument|Synth");
  EXPECT_STREQ(vst3::kModuleIdentity.classVendor, "");
  EXPECT_STREQ(vst3::kModuleIdentity.version, "3.0.0");
  EXPECT_STREQ(vst3::kModuleIdentity.sdkVersion, "VST 3.7.4");
  // The product page is always the maker site plus a fixed path, whatever addresses the build was
  // given.
  EXPECT_EQ(std::string(kProductPage), std::string(kMakerWebSite) + "vesk-nimbo/");
#ifdef VESK_DEFAULT_ADDRESSES  // the build kept the default addresses
  EXPECT_STREQ(kMakerWebSite, "https://www.veskmusic.com/");
  EXPECT_STREQ(kProductPage, "https://www.veskmusic.com/vesk-nimbo/");
  EXPECT_STREQ(kMakerEmail, "info@veskmusic.com");
#endif
}

// Each MakePlug call builds its own object and its own parameters, so two instances share no
// parameter state.
TEST(Registration, MakePlugMakesIndependentInstances) {
  auto a = MakeVeskNimbo();
  auto b = MakeVeskNimbo();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a->GetParam(0), b->GetParam(0));
  // The editor slots are installed; this build's graphics factory may make none.
  EXPECT_TRUE(static_cast<bool>(a->mMakeGraphicsFunc));
  EXPECT_TRUE(static_cast<bool>(a->mLayoutFunc));
}

}  // namespace
