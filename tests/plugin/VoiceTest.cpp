// The per-sample voice: velocity classes, slide, glide and retrigger, accent, pitch bend, the
// frequency clamp, the signal path, sample-rate changes, and the three repaired behaviours.
#include "PluginTestHost.h"

using vesk_test::NoteHz;
using vesk_test::TestHost;

namespace {

constexpr double kCoef = 8.7964594312 / 44100.0;  // glide step per sample at 44100 Hz
constexpr int kPastAttack = 500;                   // the amplitude attack lasts 176 samples

// A host after one regular note has been played and released to silence, so that the last
// released velocity is a regular one (a new instance starts with 0, a slide velocity).
struct PlayedHost : TestHost {
  PlayedHost() {
    NoteOn(50, 64);
    Steps(200);
    NoteOff(50);
    Steps(6000);  // release of 0.1 s is over
  }
};

struct Played : ::testing::Test {
  VeskNimbo& plug() { return *host.plug; }
  EnvelopeGenerator::EnvelopeStage ampStage() { return host.plug->mAmpEnvelope.currentStage; }
  PlayedHost host;
};

TEST(Velocity, Classes) {
  struct Row { int velocity; bool slide, accent; };
  const Row rows[] = {
    { -1, false, false }, { 0, true, false }, { 1, true, false }, { 10, true, false },
    { 11, false, false }, { 64, false, false }, { 100, false, false }, { 101, false, true },
    { 126, false, true }, { 127, true, true },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.velocity);
    EXPECT_EQ(VeskNimbo::IsSlideVelocity(r.velocity), r.slide);
    EXPECT_EQ(VeskNimbo::IsAccentVelocity(r.velocity), r.accent);
  }
}

// Slide note A held past its attack and released, then B: the envelopes run on, B glides, and
// B's own (regular) note-off releases them.
TEST_F(Played, SlideNoteHandsItsEnvelopesToTheNext) {
  host.NoteOn(45, 5);
  host.Steps(kPastAttack);
  EXPECT_TRUE(plug().mNoRetrigger);
  ASSERT_EQ(ampStage(), EnvelopeGenerator::StageDecay);
  host.NoteOff(45);
  host.Step();
  EXPECT_EQ(ampStage(), EnvelopeGenerator::StageDecay);  // not released
  EXPECT_EQ(plug().mAccentEnvelope.currentStage, EnvelopeGenerator::StageRelease);
  EXPECT_EQ(plug().mReleasedVelocity, 5);
  const uint64_t index = plug().mAmpEnvelope.currentSampleIndex;

  host.NoteOn(57, 64);
  host.Step();
  EXPECT_EQ(ampStage(), EnvelopeGenerator::StageDecay);  // not restarted
  EXPECT_EQ(plug().mAmpEnvelope.currentSampleIndex, index + 1);
  EXPECT_DOUBLE_EQ(plug().mCurrentFrequency, 110.0 + (220.0 - 110.0) * kCoef);
  host.Step();
  EXPECT_GT(plug().mCurrentFrequency, 110.0 + (220.0 - 110.0) * kCoef);
  EXPECT_LT(plug().mCurrentFrequency, 120.0);

  host.NoteOff(57);
  host.Step();
  EXPECT_EQ(ampStage(), EnvelopeGenerator::StageRelease);
}

TEST_F(Played, RegularNotesRetriggerAndJump) {
  host.NoteOn(57, 64);
  host.Steps(1000);
  host.NoteOff(57);
  host.Steps(100);
  EXPECT_EQ(ampStage(), EnvelopeGenerator::StageRelease);
  host.NoteOn(64, 64);
  host.Step();
  EXPECT_EQ(ampStage(), EnvelopeGenerator::StageAttack);
  EXPECT_EQ(plug().mAmpEnvelope.currentSampleIndex, 1u);
  EXPECT_EQ(plug().mFilterEnvelope.currentStage, EnvelopeGenerator::StageAttack);
  EXPECT_DOUBLE_EQ(plug().mCurrentFrequency, NoteHz(64));
}

// B pressed while slide note A is held past its attack: no restart. B's pitch jumps when the last
// note-off carried a regular velocity, and glides when B itself has a slide velocity.
TEST(Slide, LegatoAfterHeldSlideNote) {
  struct Row { const char* name; int velocityB; bool glides; };
  const Row rows[] = { { "regular B jumps", 64, false }, { "slide B glides", 5, true } };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PlayedHost h;
    h.NoteOn(45, 5);
    h.Steps(kPastAttack);
    h.NoteOn(57, r.velocityB);
    h.Step();
    EXPECT_EQ(h.plug->mAmpEnvelope.currentStage, EnvelopeGenerator::StageDecay);
    const double want = r.glides ? 110.0 + (220.0 - 110.0) * kCoef : 220.0;
    EXPECT_DOUBLE_EQ(h.plug->mCurrentFrequency, want);
  }
}

// Releasing the sounding note while another is held: with a regular velocity the envelopes restart
// and the pitch jumps back; with a slide velocity past the attack neither happens and it glides.
TEST_F(Played, ReleaseReturnsToTheHeldNote) {
  host.NoteOn(45, 64);
  host.Steps(300);
  host.NoteOn(57, 64);
  host.Steps(300);
  host.NoteOff(57);
  host.Step();
  EXPECT_EQ(ampStage(), EnvelopeGenerator::StageAttack);
  EXPECT_DOUBLE_EQ(plug().mCurrentFrequency, 110.0);
  host.NoteOff(45);
  host.Steps(6000);

  PlayedHost h;
  h.NoteOn(45, 5);
  h.Steps(kPastAttack);
  h.NoteOn(57, 5);
  h.Steps(kPastAttack);
  const double before = h.plug->mCurrentFrequency;
  h.NoteOff(57);
  h.Step();
  EXPECT_EQ(h.plug->mAmpEnvelope.currentStage, EnvelopeGenerator::StageDecay);
  EXPECT_DOUBLE_EQ(h.plug->mCurrentFrequency, before + (110.0 - before) * kCoef);
}

TEST_F(Played, NoteOnDuringTheAttackLeavesItRunning) {
  host.NoteOn(45, 64);
  host.Steps(50);
  host.NoteOn(57, 64);
  host.Step();
  EXPECT_EQ(ampStage(), EnvelopeGenerator::StageAttack);
  EXPECT_EQ(plug().mAmpEnvelope.currentSampleIndex, 51u);
}

// The accent envelope and its smoother move only while the last note-on was accented; every
// note-on restarts the envelope.
TEST_F(Played, AccentAdvancesOnlyOnAccentSamples) {
  const EnvelopeGenerator& accent = plug().mAccentEnvelope;
  host.NoteOn(45, 100);
  host.Steps(100);
  EXPECT_EQ(accent.currentStage, EnvelopeGenerator::StageAttack);
  EXPECT_EQ(accent.currentSampleIndex, 0u);
  EXPECT_DOUBLE_EQ(plug().mAccentLevel, 0.0);
  const double smoothed = plug().mAccentSmoother.state;

  host.NoteOn(57, 101);  // the envelope was restarted by the last note-on and has not moved
  host.Steps(10);
  EXPECT_EQ(accent.currentSampleIndex, 10u);
  EXPECT_GT(plug().mAccentLevel, 0.0);
  EXPECT_DOUBLE_EQ(plug().mAccentLevel, plug().mAccentSmoother.state);

  host.NoteOn(60, 64);  // regular again: frozen where it is (a running attack is not restarted)
  host.Steps(10);
  EXPECT_EQ(accent.currentSampleIndex, 10u);
  EXPECT_DOUBLE_EQ(plug().mAccentLevel, 0.0);
  EXPECT_NE(plug().mAccentSmoother.state, smoothed);
  const double frozen = plug().mAccentSmoother.state;
  host.Steps(10);
  EXPECT_DOUBLE_EQ(plug().mAccentSmoother.state, frozen);
}

TEST(Voice, AccentIsZeroBeforeAnyNote) {
  TestHost host;
  host.Steps(100);
  EXPECT_DOUBLE_EQ(host.plug->mAccentLevel, 0.0);
  EXPECT_EQ(host.plug->mAccentEnvelope.currentStage, EnvelopeGenerator::StageOff);
  EXPECT_EQ(host.plug->mAccentEnvelope.currentSampleIndex, 0u);
}

// Linear on each side of the centre: full down 0.5, centre 1, full up 1 + 8191/8192.
TEST_F(Played, PitchBendFactor) {
  struct Row { double wheel, factor; };
  const Row rows[] = { { -1.0, 0.5 }, { 0.0, 1.0 }, { 1.0, 1.0 + 8191.0 / 8192.0 }, { -0.5, 0.75 } };
  host.NoteOn(57, 64);
  host.Steps(10);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.wheel);
    host.Bend(r.wheel);
    const double previousFilterOut = plug().mFilterOut;
    host.Step();
    EXPECT_DOUBLE_EQ(plug().mBendFactor, r.factor);
    EXPECT_DOUBLE_EQ(plug().mOscillator.frequency, previousFilterOut * 0.008 + 220.0 * r.factor);
  }
}

// The oscillator's frequency stays within 20 … 10000 Hz.
TEST(Voice, FrequencyClamps) {
  TestHost host;
  host.Step();
  EXPECT_DOUBLE_EQ(host.plug->mCurrentFrequency, -1.0);  // no note yet
  EXPECT_DOUBLE_EQ(host.plug->mOscillator.frequency, 20.0);

  struct Row { const char* name; int note; double tune, wheel, hz; };
  const Row rows[] = {
    { "note 127", 127, 1.0, 0.0, 10000.0 },
    { "note 0 (8.18 Hz)", 0, 1.0, 0.0, 20.0 },
    { "tune and bend raise note 100", 100, 2.0, 1.0, 10000.0 },
    { "tune down lowers note 20", 20, 0.0, -1.0, 20.0 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHost h;
    h.SetParam(kTune, r.tune);
    h.Bend(r.wheel);
    h.NoteOn(r.note, 64);
    h.Steps(3);
    EXPECT_DOUBLE_EQ(h.plug->mOscillator.frequency, r.hz);
  }
}

// The oscillator enters the filter at 0.5 (saw) or 0.4 (square), after this sample's modulation
// and feedback are in place; the output is limiter(filter * 0.7) * amplitude, on both channels.
TEST(Voice, SignalPathPerSample) {
  for (int waveform : { 1, 2 }) {
    SCOPED_TRACE(waveform);
    TestHost host;
    host.SetParam(kWaveform, waveform);
    host.SetParam(kCutoff, 0.3);  // above 0.17: the feedback follows the modulation every sample
    host.SetParam(kAccent, 0.2);
    host.NoteOn(45, 120);
    for (int i = 0; i < 600; ++i) {
      Filter expected = host.plug->mFilter;
      const double out = host.Step();
      const VeskNimbo& p = *host.plug;
      const double mod = p.mFilter.cutoffMod;
      EXPECT_NEAR(p.mFilter.feedback, std::clamp((0.3 - 0.17) * 1.2 + (mod + p.mFilter.resonance), 0.9, 2.8), 1e-12);
      expected.cutoffMod = mod;
      expected.feedback = p.mFilter.feedback;
      ASSERT_EQ(expected.process(p.mOscOut * (waveform == 2 ? 0.4 : 0.5)), p.mFilterOut) << "sample " << i;
      ASSERT_EQ(out, Limiter().process(p.mFilterOut * 0.7) * p.mAmpLevel) << "sample " << i;
      ASSERT_EQ(host.left.back(), host.right.back());
    }
  }
}

// At a cutoff of 0.17 or less the per-sample loop leaves the feedback that the parameter set.
TEST(Voice, LowCutoffKeepsTheParameterFeedback) {
  TestHost host;  // cutoff 0.06, resonance 1.47
  host.SetParam(kAccent, 0.25);
  host.NoteOn(45, 127);
  host.Steps(300);
  EXPECT_GT(host.plug->mFilter.cutoffMod, 0.0);
  EXPECT_DOUBLE_EQ(host.plug->mFilter.feedback, 1.47);
}

// The reset takes the new rate and leaves the sounding note alone.
TEST(Voice, ResetAt48000MidNote) {
  TestHost host;
  host.NoteOn(57, 5);
  host.Steps(1000);
  VeskNimbo& p = *host.plug;
  const auto stage = p.mAmpEnvelope.currentStage;
  const double level = p.mAmpEnvelope.currentLevel;
  const uint64_t end = p.mAmpEnvelope.nextStageSampleIndex;
  const double glide = p.mCurrentFrequency;
  const double phase = p.mOscillator.phase;

  p.SetSampleRate(48000.0);
  p.OnReset();
  EXPECT_EQ(p.mSampleRate, 48000);
  EXPECT_DOUBLE_EQ(p.mAmpSmoother.coefficient, 0.0091875);
  EXPECT_DOUBLE_EQ(p.mFilterEnvSmoother.coefficient, 0.0091875);
  EXPECT_DOUBLE_EQ(p.mAccentSmoother.coefficient, 0.0091875);
  EXPECT_DOUBLE_EQ(p.mGlideCoefficient, 8.7964594312 / 48000.0);
  EXPECT_DOUBLE_EQ(p.mOscillator.sampleRate, 48000.0);
  EXPECT_EQ(p.mFilter.sampleRate, 48000);
  for (const EnvelopeGenerator* env : { &p.mAmpEnvelope, &p.mFilterEnvelope, &p.mAccentEnvelope })
    EXPECT_DOUBLE_EQ(env->sampleRate, 48000.0);
  EXPECT_EQ(p.mAmpEnvelope.currentStage, stage);
  EXPECT_DOUBLE_EQ(p.mAmpEnvelope.currentLevel, level);
  EXPECT_EQ(p.mAmpEnvelope.nextStageSampleIndex, end);
  EXPECT_DOUBLE_EQ(p.mCurrentFrequency, glide);
  EXPECT_DOUBLE_EQ(p.mOscillator.phase, phase);
  EXPECT_FALSE(p.mOscillator.muted);
  const size_t from = host.left.size();
  host.Render(1000);
  EXPECT_GT(host.Rms(from, 1000), 1e-3);  // still sounding
}

TEST(Voice, FractionalRateIsTruncated) {
  TestHost host(44100.9);
  EXPECT_EQ(host.plug->mSampleRate, 44100);
  EXPECT_DOUBLE_EQ(host.plug->mAmpSmoother.coefficient, 0.01);
}

TEST(Voice, TwoInstancesAreIndependent) {
  TestHost a(44100.0), b(96000.0);
  a.NoteOn(57, 64);
  a.Render(2048);
  b.Render(2048);
  EXPECT_GT(a.Rms(0, 2048), 1e-3);
  // Silent: only the muted oscillator's step residuals times the envelope's resting level remain.
  for (double s : b.left) ASSERT_LT(std::fabs(s), 1e-15);
  EXPECT_EQ(a.plug->mSampleRate, 44100);
  EXPECT_EQ(b.plug->mSampleRate, 96000);
  EXPECT_DOUBLE_EQ(a.plug->mAmpEnvelope.sampleRate, 44100.0);
  EXPECT_DOUBLE_EQ(b.plug->mAmpEnvelope.sampleRate, 96000.0);
  // Each counts stage lengths at its own rate: a 0.004 s attack is 176 or 384 samples.
  b.NoteOn(57, 64);
  b.Step();
  EXPECT_EQ(b.plug->mAmpEnvelope.nextStageSampleIndex, 384u);
  EXPECT_EQ(a.plug->mAmpEnvelope.currentStage, EnvelopeGenerator::StageDecay);
}

// ---------------------------------------------------------------------------------------------
// Repaired behaviours

// The first note of an instance starts on its pitch rather than sweeping up from 20 Hz; later
// notes keep the glide rules (here: legato, and the initial released velocity 0 counts as slide).
TEST(Repaired, FirstNoteStartsOnItsPitch) {
  for (int velocity : { 64, 5, 127 }) {
    SCOPED_TRACE(velocity);
    TestHost host;
    host.Steps(10);
    host.NoteOn(69, velocity);
    host.Step();
    EXPECT_DOUBLE_EQ(host.plug->mCurrentFrequency, 440.0);
    EXPECT_DOUBLE_EQ(host.plug->mOscillator.frequency, 440.0);
    host.Steps(kPastAttack);
    EXPECT_NEAR(host.plug->mCurrentFrequency, 440.0, 1e-9);
    host.NoteOn(81, 64);
    host.Step();
    EXPECT_DOUBLE_EQ(host.plug->mCurrentFrequency, 440.0 + (880.0 - 440.0) * kCoef);
  }
}

// A slide note released during its attack: the envelopes are released; the next note starts them
// again instead of staying silent, whether it arrives during the release or after it.
TEST(Repaired, SlideReleasedInItsAttackDoesNotSilenceTheNextNotes) {
  struct Row { const char* name; int wait; int velocityB; };
  const Row rows[] = {
    { "after the release, regular", 6000, 64 },
    { "after the release, slide", 6000, 5 },
    { "during the release", 100, 64 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHost host;
    VeskNimbo& p = *host.plug;
    host.NoteOn(45, 5);
    host.Steps(50);
    host.NoteOff(45);
    host.Step();
    EXPECT_EQ(p.mAmpEnvelope.currentStage, EnvelopeGenerator::StageRelease);
    host.Steps(r.wait);
    EXPECT_TRUE(p.mNoRetrigger);
    host.NoteOn(57, r.velocityB);
    host.Step();
    EXPECT_EQ(p.mAmpEnvelope.currentStage, EnvelopeGenerator::StageAttack);
    EXPECT_EQ(p.mFilterEnvelope.currentStage, EnvelopeGenerator::StageAttack);
    EXPECT_FALSE(p.mOscillator.muted);
    const size_t from = host.left.size();
    host.Render(2000);
    EXPECT_GT(host.Rms(from, 2000), 1e-3);
  }
}

// Rates below 8 kHz are refused as well: the voice is not run there (below it the filter could
// not be kept stable; the plug-in refuses them at set-up).
TEST(Repaired, UnusableRatesKeepThePreviousOne) {
  TestHost host(48000.0);
  const double bad[] = { 0.0, 0.5, 0.999, 1.0, 7999.9, -48000.0, NAN, INFINITY, -INFINITY, 2147483648.0, 1e300 };
  for (double rate : bad) {
    SCOPED_TRACE(rate);
    host.plug->SetSampleRate(rate);
    host.plug->OnReset();
    EXPECT_EQ(host.plug->mSampleRate, 48000);
    EXPECT_DOUBLE_EQ(host.plug->mGlideCoefficient, 8.7964594312 / 48000.0);
    EXPECT_DOUBLE_EQ(host.plug->mAmpSmoother.coefficient, 0.0091875);
    EXPECT_DOUBLE_EQ(host.plug->mOscillator.sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ(host.plug->mAmpEnvelope.sampleRate, 48000.0);
    EXPECT_EQ(host.plug->mFilter.sampleRate, 48000);
  }
  host.plug->SetSampleRate(8000.0);  // the lowest usable rate
  host.plug->OnReset();
  EXPECT_EQ(host.plug->mSampleRate, 8000);
  host.plug->SetSampleRate(2147483647.0);
  host.plug->OnReset();
  EXPECT_EQ(host.plug->mSampleRate, 2147483647);
}

}  // namespace
