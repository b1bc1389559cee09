// EnvelopeGeneratorTest.cpp — curves, stage changes, signals, rescaling and short stages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EnvelopeGenerator.h"

namespace {

using Stage = EnvelopeGenerator::EnvelopeStage;

// Records each signal with the stage and level the envelope shows while the slot runs.
struct Listener {
  explicit Listener(EnvelopeGenerator& envelope) : env(envelope) {
    env.beganEnvelopeCycle.connect(this, &Listener::onBegan);
    env.finishedEnvelopeCycle.connect(this, &Listener::onFinished);
  }
  void onBegan() { events.push_back({'B', env.currentStage, env.currentLevel}); }
  void onFinished() { events.push_back({'F', env.currentStage, env.currentLevel}); }
  std::string kinds() const {
    std::string s;
    for (const Event& e : events) s += e.kind;
    return s;
  }

  struct Event { char kind; Stage stage; double level; };
  EnvelopeGenerator& env;
  std::vector<Event> events;
};

// The plug-in's amplitude envelope: 4 ms attack, 7 s decay to 0.001, 0.1 s release.
struct AmpEnvelope : testing::Test {
  AmpEnvelope() {
    env.setStageValue(EnvelopeGenerator::StageAttack, 0.004);
    env.setStageValue(EnvelopeGenerator::StageDecay, 7.0);
    env.setStageValue(EnvelopeGenerator::StageSustain, 0.001);
    env.setStageValue(EnvelopeGenerator::StageRelease, 0.1);
  }
  void run(uint64_t samples) {
    for (uint64_t i = 0; i < samples; ++i) level = env.nextSample();
  }
  EnvelopeGenerator env;
  Listener listener{env};
  double level = 0.0;
};

}  // namespace

TEST(EnvelopeGenerator, NewEnvelopeHoldsTheFloor) {
  EnvelopeGenerator env;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(env.nextSample(), 0.0001);
  EXPECT_EQ(env.currentSampleIndex, 0u);
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageOff);
  const double defaults[] = {0.0, 0.01, 0.5, 0.1, 1.0};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(env.stageValue[s], defaults[s]);
  static_assert(sizeof(EnvelopeGenerator::EnvelopeStage) == 4, "stage is a 32-bit integer");
}

// 0.004 s x 44100 = 176.4 -> 176 samples; multiplier 1 + ln(0.0001) / 176. The gap to 1.0 starts at
// 0.9999 and shrinks by the multiplier each sample.
TEST_F(AmpEnvelope, AttackThenDecay) {
  env.enterStage(EnvelopeGenerator::StageAttack);
  const double m = 1.0 + std::log(0.0001) / 176.0;
  EXPECT_EQ(env.nextStageSampleIndex, 176u);
  EXPECT_NEAR(env.multiplier, 0.947669, 1e-6);
  EXPECT_NEAR(env.multiplier, m, 1e-15);
  EXPECT_NEAR(env.nextSample(), 0.0001 * m + (1.0 - m), 1e-15);
  run(175);
  EXPECT_NEAR(level, 0.999922, 1e-6);
  EXPECT_NEAR(level, 1.0 - 0.9999 * std::pow(m, 176), 1e-12);
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageAttack);
  const double decayMultiplier = 1.0 + std::log(0.001) / (7.0 * 44100.0);
  EXPECT_NEAR(env.nextSample(), decayMultiplier, 1e-15);  // enters the decay at 1.0 and takes its first step
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageDecay);
  EXPECT_EQ(env.nextStageSampleIndex, 308700u);
  EXPECT_EQ(listener.kinds(), "B");
}

// The first-order multiplier overshoots: (1 + ln(0.001)/n)^n is a little below 0.001.
TEST_F(AmpEnvelope, DecayLandsJustBelowSustainThenHoldsIt) {
  env.enterStage(EnvelopeGenerator::StageDecay);
  run(308700);
  EXPECT_NEAR(level, 0.00099992, 1e-8);
  EXPECT_LT(level, 0.001);
  EXPECT_EQ(env.nextSample(), 0.001);  // the stored sustain level, not a product
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageSustain);
  const uint64_t index = env.currentSampleIndex;
  run(1000);
  EXPECT_EQ(level, 0.001);
  EXPECT_EQ(env.currentSampleIndex, index);  // sustain does not count
}

TEST_F(AmpEnvelope, ReleaseFromFullRunsOutToExactZero) {
  env.enterStage(EnvelopeGenerator::StageDecay);  // level 1.0
  env.enterStage(EnvelopeGenerator::StageRelease);
  EXPECT_EQ(env.nextStageSampleIndex, 4410u);
  run(4410);
  EXPECT_NEAR(level, 0.000099, 1e-6);
  EXPECT_NEAR(level, std::pow(1.0 + std::log(0.0001) / 4410.0, 4410), 1e-15);
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageRelease);
  EXPECT_EQ(env.nextSample(), 0.0);
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageOff);
  run(10);
  EXPECT_EQ(level, 0.0);
  // The finished signal saw the release and its last level, before the change.
  ASSERT_EQ(listener.kinds(), "BF");
  EXPECT_EQ(listener.events[1].stage, EnvelopeGenerator::StageRelease);
  EXPECT_NEAR(listener.events[1].level, 0.000099, 1e-6);
}

// A held-then-released note: Off -> Attack -> Decay -> Sustain -> Release -> Off, each signal once.
TEST_F(AmpEnvelope, FullCycleFiresEachSignalOnce) {
  env.setStageValue(EnvelopeGenerator::StageDecay, 0.05);
  std::vector<Stage> seen{env.currentStage};
  env.enterStage(EnvelopeGenerator::StageAttack);
  for (int i = 0; i < 5000; ++i) {
    env.nextSample();
    if (env.currentStage != seen.back()) seen.push_back(env.currentStage);
  }
  env.enterStage(EnvelopeGenerator::StageRelease);
  for (int i = 0; i < 5000; ++i) {
    env.nextSample();
    if (env.currentStage != seen.back()) seen.push_back(env.currentStage);
  }
  const std::vector<Stage> want{EnvelopeGenerator::StageOff, EnvelopeGenerator::StageAttack,
                                EnvelopeGenerator::StageDecay, EnvelopeGenerator::StageSustain,
                                EnvelopeGenerator::StageRelease, EnvelopeGenerator::StageOff};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(listener.kinds(), "BF");
}

// enterStage from each stage: which signals fire, what the slots see, and the level afterwards.
TEST_F(AmpEnvelope, EnterStageTable) {
  struct Case {
    const char* name;
    Stage from;
    Stage to;
    const char* signals;
    double levelAfter;  // < 0: unchanged
  };
  const Case cases[] = {
      {"attack again continues", EnvelopeGenerator::StageAttack, EnvelopeGenerator::StageAttack, "", -1.0},
      {"attack from decay", EnvelopeGenerator::StageDecay, EnvelopeGenerator::StageAttack, "", 0.0001},
      {"attack from sustain", EnvelopeGenerator::StageSustain, EnvelopeGenerator::StageAttack, "", 0.0001},
      {"attack from release", EnvelopeGenerator::StageRelease, EnvelopeGenerator::StageAttack, "", 0.0001},
      {"release from attack", EnvelopeGenerator::StageAttack, EnvelopeGenerator::StageRelease, "", -1.0},
      {"release again continues", EnvelopeGenerator::StageRelease, EnvelopeGenerator::StageRelease, "", -1.0},
      {"off from attack", EnvelopeGenerator::StageAttack, EnvelopeGenerator::StageOff, "F", 0.0},
      {"off from sustain", EnvelopeGenerator::StageSustain, EnvelopeGenerator::StageOff, "F", 0.0},
      {"off from release", EnvelopeGenerator::StageRelease, EnvelopeGenerator::StageOff, "F", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeGenerator e;
    e.setStageValue(EnvelopeGenerator::StageAttack, 0.004);
    e.setStageValue(EnvelopeGenerator::StageSustain, 0.5);
    e.enterStage(EnvelopeGenerator::StageAttack);
    if (c.from != EnvelopeGenerator::StageAttack) e.enterStage(c.from);
    for (int i = 0; i < 50; ++i) e.nextSample();  // somewhere inside the stage
    ASSERT_EQ(e.currentStage, c.from);
    const double before = e.currentLevel;
    const uint64_t index = e.currentSampleIndex;
    const double multiplier = e.multiplier;
    Listener l(e);
    e.enterStage(c.to);
    EXPECT_EQ(l.kinds(), c.signals);
    for (const Listener::Event& ev : l.events) {
      EXPECT_EQ(ev.stage, c.from);  // the slot sees the stage being left
      EXPECT_EQ(ev.level, before);
    }
    EXPECT_EQ(e.currentStage, c.to);
    EXPECT_EQ(e.currentLevel, c.levelAfter < 0.0 ? before : c.levelAfter);
    if (c.from == c.to) {
      EXPECT_EQ(e.currentSampleIndex, index);
      EXPECT_EQ(e.multiplier, multiplier);
    }
  }
}

TEST_F(AmpEnvelope, ReleaseDuringAttackStartsFromTheLevelReached) {
  env.enterStage(EnvelopeGenerator::StageAttack);
  run(20);
  const double reached = level;
  env.enterStage(EnvelopeGenerator::StageRelease);
  EXPECT_NEAR(env.multiplier, 1.0 + (std::log(0.0001) - std::log(reached)) / 4410.0, 1e-15);
  EXPECT_NEAR(env.nextSample(), reached * env.multiplier, 1e-15);
}

// Entering the release from off begins a cycle at once, holds the level for the release time
// (the multiplier is 1.0 at or below the floor) and finishes it.
TEST_F(AmpEnvelope, ReleaseFromOffHoldsThenFinishes) {
  for (bool afterACycle : {false, true}) {
    SCOPED_TRACE(afterACycle ? "level 0.0 after a cycle" : "new envelope, level 0.0001");
    if (afterACycle) {
      env.enterStage(EnvelopeGenerator::StageOff);
      ASSERT_EQ(env.currentLevel, 0.0);
    }
    listener.events.clear();
    const double held = env.currentLevel;
    env.enterStage(EnvelopeGenerator::StageRelease);
    EXPECT_EQ(listener.kinds(), "B");
    EXPECT_EQ(env.multiplier, 1.0);
    run(4410);
    EXPECT_EQ(level, held);
    EXPECT_EQ(env.nextSample(), 0.0);
    EXPECT_EQ(listener.kinds(), "BF");
  }
}

TEST(EnvelopeGenerator, SustainOfZeroDecaysToTheFloorThenHoldsZero) {
  EnvelopeGenerator env;
  env.setStageValue(EnvelopeGenerator::StageSustain, 0.0);
  env.enterStage(EnvelopeGenerator::StageDecay);  // 0.5 s: 22050 samples towards 0.0001
  EXPECT_NEAR(env.multiplier, 1.0 + std::log(0.0001) / 22050.0, 1e-15);
  double level = 0.0;
  for (int i = 0; i < 22050; ++i) level = env.nextSample();
  EXPECT_NEAR(level, 0.0001, 0.000001);
  EXPECT_EQ(env.nextSample(), 0.0);
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageSustain);
}

TEST(EnvelopeGenerator, SetStageValueOfAnIdleStageOnlyStores) {
  EnvelopeGenerator env;
  env.enterStage(EnvelopeGenerator::StageAttack);
  for (int i = 0; i < 100; ++i) env.nextSample();
  const double level = env.currentLevel, multiplier = env.multiplier;
  const uint64_t end = env.nextStageSampleIndex;
  env.setStageValue(EnvelopeGenerator::StageDecay, 2.0);
  env.setStageValue(EnvelopeGenerator::StageRelease, 3.0);
  env.setStageValue(EnvelopeGenerator::StageSustain, 0.7);
  EXPECT_EQ(env.stageValue[EnvelopeGenerator::StageDecay], 2.0);
  EXPECT_EQ(env.stageValue[EnvelopeGenerator::StageSustain], 0.7);
  EXPECT_EQ(env.currentLevel, level);
  EXPECT_EQ(env.multiplier, multiplier);
  EXPECT_EQ(env.nextStageSampleIndex, end);
}

TEST(EnvelopeGenerator, NewSustainLevelBendsTheRunningDecay) {
  EnvelopeGenerator env;
  env.enterStage(EnvelopeGenerator::StageDecay);  // 22050 samples towards 0.1
  for (int i = 0; i < 10000; ++i) env.nextSample();
  const double level = env.currentLevel;
  env.setStageValue(EnvelopeGenerator::StageSustain, 0.3);
  EXPECT_EQ(env.nextStageSampleIndex, 22050u);
  EXPECT_NEAR(env.multiplier, 1.0 + (std::log(0.3) - std::log(level)) / 12050.0, 1e-15);
}

TEST(EnvelopeGenerator, HeldSustainMovesAtOnce) {
  EnvelopeGenerator env;
  env.enterStage(EnvelopeGenerator::StageSustain);
  env.setStageValue(EnvelopeGenerator::StageSustain, 0.25);
  EXPECT_EQ(env.nextSample(), 0.25);
}

// A 0.6 s decay (26460 samples) changed to 1.2 s halfway: the half still to go takes half the new
// time, 26460 samples, and the multiplier leads from the current level to the target over them.
TEST(EnvelopeGenerator, RescalingKeepsTheFractionDone) {
  EnvelopeGenerator env;
  env.setStageValue(EnvelopeGenerator::StageDecay, 0.6);
  env.setStageValue(EnvelopeGenerator::StageSustain, 0.2);
  env.enterStage(EnvelopeGenerator::StageDecay);
  ASSERT_EQ(env.nextStageSampleIndex, 26460u);
  for (int i = 0; i < 13230; ++i) env.nextSample();
  const double level = env.currentLevel;
  env.setStageValue(EnvelopeGenerator::StageDecay, 1.2);
  EXPECT_EQ(env.nextStageSampleIndex, 13230u + 26460u);
  EXPECT_EQ(env.currentLevel, level);
  EXPECT_NEAR(env.multiplier, 1.0 + (std::log(0.2) - std::log(level)) / 26460.0, 1e-15);
  for (int i = 0; i < 26460; ++i) env.nextSample();
  EXPECT_NEAR(env.currentLevel, 0.2, 0.2 * 1e-4);  // first-order overshoot only
  EXPECT_EQ(env.nextSample(), 0.2);
}

TEST(EnvelopeGenerator, RescalingAtTheEndLeavesTheEnd) {
  EnvelopeGenerator env;
  env.enterStage(EnvelopeGenerator::StageAttack);  // 441 samples
  for (int i = 0; i < 441; ++i) env.nextSample();
  env.setStageValue(EnvelopeGenerator::StageAttack, 5.0);
  EXPECT_EQ(env.nextStageSampleIndex, 441u);
  EXPECT_EQ(env.multiplier, 1.0);
  env.nextSample();
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageDecay);
}

TEST(EnvelopeGenerator, SampleRateChangeWaitsForTheNextStage) {
  EnvelopeGenerator env;
  env.enterStage(EnvelopeGenerator::StageAttack);
  const double multiplier = env.multiplier;
  env.setSampleRate(96000.0);
  EXPECT_EQ(env.nextStageSampleIndex, 441u);
  EXPECT_EQ(env.multiplier, multiplier);
  env.enterStage(EnvelopeGenerator::StageRelease);
  EXPECT_EQ(env.nextStageSampleIndex, 96000u);
}

TEST(EnvelopeGenerator, InvalidSampleRateKeepsThePreviousOne) {
  for (double rate : {0.0, -48000.0, double(NAN), double(INFINITY)}) {
    SCOPED_TRACE(rate);
    EnvelopeGenerator env;
    env.setSampleRate(48000.0);
    env.setSampleRate(rate);
    EXPECT_EQ(env.sampleRate, 48000.0);
  }
}

// A stage shorter than one sample holds its level (multiplier 1.0 over no samples) and is left at
// the next sample; a zero-length decay after the attack gives one sample at 1.0.
TEST(EnvelopeGenerator, StagesShorterThanOneSample) {
  EnvelopeGenerator env;
  env.setStageValue(EnvelopeGenerator::StageAttack, 0.00001);  // 0.441 samples
  env.setStageValue(EnvelopeGenerator::StageDecay, 0.0);
  env.setStageValue(EnvelopeGenerator::StageSustain, 0.5);
  env.enterStage(EnvelopeGenerator::StageAttack);
  EXPECT_EQ(env.nextStageSampleIndex, 0u);
  EXPECT_EQ(env.multiplier, 1.0);
  EXPECT_EQ(env.nextSample(), 1.0);
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageDecay);
  // Rescaling a stage whose end index is 0: it counts as done and stays finite.
  env.setStageValue(EnvelopeGenerator::StageDecay, 0.0);
  EXPECT_EQ(env.multiplier, 1.0);
  EXPECT_EQ(env.nextSample(), 0.5);
  EXPECT_EQ(env.currentStage, EnvelopeGenerator::StageSustain);
}

// Rescaling a release whose level is 0.0 starts from the floor, as entering the release does,
// so the level holds and nothing becomes NaN.
TEST(EnvelopeGenerator, RescalingAReleaseAtZero) {
  EnvelopeGenerator env;
  env.enterStage(EnvelopeGenerator::StageAttack);
  env.enterStage(EnvelopeGenerator::StageOff);
  env.enterStage(EnvelopeGenerator::StageRelease);
  for (int i = 0; i < 100; ++i) env.nextSample();
  env.setStageValue(EnvelopeGenerator::StageRelease, 2.0);
  EXPECT_EQ(env.multiplier, 1.0);
  EXPECT_EQ(env.nextStageSampleIndex, 100u + static_cast<uint64_t>((1.0 - 100.0 / 44100.0) * 2.0 * 44100.0));
  EXPECT_EQ(env.nextSample(), 0.0);
}
