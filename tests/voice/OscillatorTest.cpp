// OscillatorTest.cpp — naive and band-limited waveforms, phase stepping, muting, rate and frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "Oscillator.h"
#include "PolyBLEPOscillator.h"

namespace {

constexpr double kPi = 3.141592653589793;

// At 441 Hz and 44100 Hz a cycle is exactly 100 samples (dt = 0.01 cycles), so every step of the
// waveform falls on a sample, where the two-sample residual puts its midpoint.
PolyBLEPOscillator unmutedAt(double frequency, OscillatorMode mode) {
  PolyBLEPOscillator osc;
  osc.setFrequency(frequency);
  osc.setMode(mode);
  osc.muted = false;
  return osc;
}

}  // namespace

TEST(Oscillator, NewPolyBLEPOscillator) {
  const PolyBLEPOscillator osc;
  EXPECT_EQ(osc.mode, Saw);
  EXPECT_TRUE(osc.muted);
  EXPECT_EQ(osc.frequency, 440.0);
  EXPECT_EQ(osc.sampleRate, 44100.0);
  EXPECT_EQ(osc.phase, 0.0);
  EXPECT_EQ(osc.phaseIncrement, 0.06268937721449021);  // 2 * 440 * pi / 44100, as stored
  EXPECT_EQ(osc.lastOutput, 0.0);
  EXPECT_EQ(osc.pulseOffset, 0.0);
  EXPECT_EQ(osc.twoPi, 6.283185307179586);
}

// The saw falls by 0.02 per sample from +1 and jumps back at every wrap; the sample on the wrap is
// the step's midpoint, 0. The very first one is a negative zero: -(-1 - (-1)).
TEST(Oscillator, SawAt441HzFallsByTwoHundredthsPerSample) {
  PolyBLEPOscillator osc = unmutedAt(441.0, Saw);
  const double first = osc.nextSample();
  EXPECT_EQ(first, 0.0);
  EXPECT_TRUE(std::signbit(first));
  for (int k = 1; k < 300; ++k) {
    const int inCycle = k % 100;
    const double want = inCycle == 0 ? 0.0 : 1.0 - 0.02 * inCycle;
    ASSERT_NEAR(osc.nextSample(), want, 1e-9) << "sample " << k;  // phase rounding, amplified 100x near a wrap
  }
}

// The square: 0 at each step (both samples of a step fall on the step itself), +1 in the first
// half of the cycle, -1 in the second.
TEST(Oscillator, SquareAt441HzStepsAtHalfCycles) {
  PolyBLEPOscillator osc = unmutedAt(441.0, Square);
  for (int k = 0; k < 300; ++k) {
    const int inCycle = k % 100;
    const double want = inCycle == 0 || inCycle == 50 ? 0.0 : (inCycle < 50 ? 1.0 : -1.0);
    ASSERT_NEAR(osc.nextSample(), want, 1e-9) << "sample " << k;
  }
}

// At 440 Hz a cycle is 100 + 5/22 samples, so the wrap falls between samples 100 and 101:
// t/dt = 100 there, giving x = 100 - (100 + 5/22) = -5/22 before the wrap and 1 - 5/22 after it.
// Muted, the saw is the residual alone: (x + 1)^2 = (17/22)^2, then -(1 - x)^2 = -(5/22)^2.
TEST(Oscillator, StepIsSpreadOverTheSamplesAroundTheWrap) {
  struct Case { const char* name; bool muted; double at100, at101; };
  const double before = 289.0 / 484.0, after = -25.0 / 484.0;
  const double ramp100 = 2.0 * 100.0 / (100.0 + 5.0 / 22.0) - 1.0;  // naive ramp just before the wrap
  const double ramp101 = 2.0 * (1.0 - 5.0 / 22.0) / (100.0 + 5.0 / 22.0) - 1.0;
  const Case cases[] = {
      {"muted", true, before, after},
      {"unmuted", false, -(ramp100 - before), -(ramp101 - after)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyBLEPOscillator osc;
    osc.muted = c.muted;
    for (int k = 0; k < 100; ++k) osc.nextSample();
    EXPECT_NEAR(osc.nextSample(), c.at100, 1e-9);
    EXPECT_NEAR(osc.nextSample(), c.at101, 1e-9);
  }
}

// Muted, the naive value is 0 but the residual at t = 0 is -1 and the phase keeps stepping.
TEST(Oscillator, MutedPolyBLEPGivesTheResidualAlone) {
  for (OscillatorMode mode : {Saw, Square, Sine}) {
    SCOPED_TRACE(mode);
    PolyBLEPOscillator osc;
    osc.setMode(mode);
    EXPECT_NEAR(osc.nextSample(), mode == Sine ? 0.0 : -1.0, 1e-15);
    EXPECT_NEAR(osc.phase, osc.phaseIncrement, 1e-15);
    for (int k = 1; k < 40; ++k) EXPECT_NEAR(osc.nextSample(), 0.0, 1e-15) << "sample " << k;
  }
}

TEST(Oscillator, MutedPlainOscillatorHoldsItsPhase) {
  Oscillator osc;
  osc.setPhase(1.0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(osc.nextSample(), 0.0);
  EXPECT_EQ(osc.getPhase(), 1.0);
  osc.muted = false;
  EXPECT_NEAR(osc.nextSample(), 2.0 / (2.0 * kPi) - 1.0, 1e-15);  // the ramp at the held phase
  EXPECT_NEAR(osc.getPhase(), 1.0 + osc.phaseIncrement, 1e-15);
}

TEST(Oscillator, ModeChangeContinuesFromThePhase) {
  PolyBLEPOscillator osc = unmutedAt(441.0, Triangle);
  for (int k = 0; k < 10; ++k) osc.nextSample();
  const double phase = osc.phase, increment = osc.phaseIncrement, integrator = osc.lastOutput;
  osc.setMode(Square);
  EXPECT_EQ(osc.phase, phase);
  EXPECT_EQ(osc.phaseIncrement, increment);
  EXPECT_EQ(osc.lastOutput, integrator);
  EXPECT_NEAR(osc.nextSample(), 1.0, 1e-12);  // sample 10 of the first half
}

TEST(Oscillator, SampleRateScalesTheIncrement) {
  PolyBLEPOscillator osc;
  osc.setFrequency(440.0);
  const double at44100 = osc.phaseIncrement;
  osc.setSampleRate(88200.0);
  EXPECT_NEAR(osc.phaseIncrement, at44100 / 2.0, 1e-17);
  osc.setMode(Square);
  EXPECT_NEAR(osc.phaseIncrement, at44100 / 2.0, 1e-17);
}

// Saw2, RandomSquare, Noise and any value outside the enumeration play the band-limited square.
TEST(Oscillator, OtherModesPlayTheBandLimitedSquare) {
  for (int mode : {5, 4, 7, 8, 200, -1}) {
    SCOPED_TRACE(mode);
    PolyBLEPOscillator osc = unmutedAt(441.0, static_cast<OscillatorMode>(mode));
    PolyBLEPOscillator square = unmutedAt(441.0, Square);
    for (int k = 0; k < 150; ++k) ASSERT_EQ(osc.nextSample(), square.nextSample()) << "sample " << k;
  }
}

TEST(Oscillator, NaiveWaveformsAtChosenPhases) {
  struct Case { OscillatorMode mode; double phase; double want; };
  const Case cases[] = {
      {Sine, kPi / 2.0, 1.0},
      {Saw, 0.0, -1.0},        {Saw, kPi, 0.0},         {Saw2, kPi / 2.0, -0.5},
      {Square, 0.0, 1.0},      {Square, kPi, -1.0},     // pi > phase is false at pi itself
      {Triangle, 0.0, 1.0},    {Triangle, kPi / 2.0, 0.0}, {Triangle, kPi, -1.0},
      {Pulse, kPi, 1.0},       {Pulse, kPi + 0.01, -1.0},  // pulseOffset 0: positive up to pi included
      {static_cast<OscillatorMode>(8), 1.0, 0.0},
      {static_cast<OscillatorMode>(-1), 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " phase " << c.phase);
    Oscillator osc;
    osc.muted = false;
    osc.setPhase(c.phase);
    EXPECT_NEAR(osc.naiveWaveformForMode(c.mode), c.want, 1e-15);
    osc.muted = true;
    EXPECT_EQ(osc.naiveWaveformForMode(c.mode), 0.0);
  }
}

TEST(Oscillator, PlainOscillatorWithUnknownModeStepsAndGivesZero) {
  Oscillator osc;
  osc.muted = false;
  osc.setMode(static_cast<OscillatorMode>(9));
  EXPECT_EQ(osc.nextSample(), 0.0);
  EXPECT_NEAR(osc.getPhase(), osc.phaseIncrement, 1e-15);
}

TEST(Oscillator, RandomSquareDrawsOnlyAtTheCycleStart) {
  Oscillator osc;
  osc.muted = false;
  osc.setMode(RandomSquare);
  osc.randomLevel = -5.0;  // impossible for a draw
  const double first = osc.nextSample();
  EXPECT_GE(first, 0.0);
  EXPECT_LE(first, 1.0);
  const double level = osc.randomLevel;
  EXPECT_EQ(first, level);
  for (int k = 1; k < 40; ++k) ASSERT_EQ(std::fabs(osc.nextSample()), level) << "sample " << k;  // no new draw
  EXPECT_EQ(osc.randomLevel, level);
  osc.setPhase(0.0005);
  osc.randomLevel = -5.0;
  osc.nextSample();
  EXPECT_NE(osc.randomLevel, -5.0);  // below 0.001 rad: a new draw
}

TEST(Oscillator, NoiseStaysWithinNineTenths) {
  Oscillator osc;
  osc.muted = false;
  osc.setMode(Noise);
  double lowest = 0.0, highest = 0.0;
  for (int k = 0; k < 100000; ++k) {
    const double v = osc.nextSample();
    ASSERT_TRUE(v >= -0.9 && v <= 0.9) << v;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_LT(lowest, -0.5);  // it is noise, not a constant
  EXPECT_GT(highest, 0.5);
}

TEST(Oscillator, TriangleIntegratesTheSquare) {
  PolyBLEPOscillator osc = unmutedAt(441.0, Triangle);
  const double a = osc.phaseIncrement;
  double integrator = 0.0;
  // Square samples 0 (midpoint), then +1: the leaky integral a * v + (1 - a) * previous.
  for (double square : {0.0, 1.0, 1.0, 1.0}) {
    integrator = square * a + (1.0 - a) * integrator;
    EXPECT_NEAR(osc.nextSample(), integrator, 1e-12);
  }
  EXPECT_EQ(osc.lastOutput, integrator);
}

// Frequencies at or beyond the sample rate wrap several times in one step and stay in range.
TEST(Oscillator, PhaseStaysInRangeForAnyFrequencyAndRate) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    for (double frequency : {20.0, 440.0, 10000.0, rate, 2.5 * rate, 1e9}) {
      SCOPED_TRACE(testing::Message() << frequency << " Hz at " << rate);
      PolyBLEPOscillator osc;
      osc.setSampleRate(rate);
      osc.setFrequency(frequency);
      for (OscillatorMode mode : {Saw, Square, Triangle, Pulse}) {
        // The triangle's integrator coefficient is the increment in radians: beyond about
        // rate / pi it is no longer a low-pass, so it is swept only over the plug-in's range.
        if (mode == Triangle && frequency > 10000.0) continue;
        osc.setMode(mode);
        osc.muted = mode == Pulse;
        for (int k = 0; k < 500; ++k) {
          const double v = osc.nextSample();
          ASSERT_TRUE(std::isfinite(v));
          ASSERT_LE(std::fabs(v), 2.0);
          ASSERT_GE(osc.phase, 0.0);
          ASSERT_LT(osc.phase, osc.twoPi);
        }
      }
    }
  }
}

// A rate that is not positive and finite, or a frequency that is negative or not finite, is
// ignored, and so is one whose increment would overflow: the phase never becomes NaN.
TEST(Oscillator, InvalidRateOrFrequencyKeepsThePreviousValue) {
  const double rates[] = {0.0, -44100.0, NAN, INFINITY, 1e-320};
  for (double rate : rates) {
    SCOPED_TRACE(rate);
    PolyBLEPOscillator osc;
    osc.setSampleRate(rate);
    EXPECT_EQ(osc.sampleRate, 44100.0);
    EXPECT_EQ(osc.phaseIncrement, 0.06268937721449021);
  }
  const double frequencies[] = {-1.0, NAN, INFINITY, -INFINITY, 1e308};
  for (double frequency : frequencies) {
    SCOPED_TRACE(frequency);
    PolyBLEPOscillator osc;
    osc.muted = false;
    osc.setFrequency(frequency);
    EXPECT_EQ(osc.frequency, 440.0);
    EXPECT_EQ(osc.phaseIncrement, 0.06268937721449021);
    EXPECT_TRUE(std::isfinite(osc.nextSample()));
    EXPECT_TRUE(std::isfinite(osc.phase));
  }
  PolyBLEPOscillator osc;
  osc.setFrequency(0.0);  // zero is a valid, standing frequency
  EXPECT_EQ(osc.phaseIncrement, 0.0);
}

// Pulse: the naive pulse (positive while phase <= pi - pulseOffset) plus the square's residual at
// the start of the cycle. With 0.31 pi the positive part covers samples 0 ... 34 at 441 Hz (0.02 pi per sample).
TEST(Oscillator, PulseEndsItsPositivePartEarly) {
  PolyBLEPOscillator osc = unmutedAt(441.0, Pulse);
  osc.pulseOffset = 0.31 * kPi;
  EXPECT_NEAR(osc.nextSample(), 0.0, 1e-12);  // +1 with the residual -1 at t = 0
  for (int k = 1; k < 49; ++k) ASSERT_NEAR(osc.nextSample(), k <= 34 ? 1.0 : -1.0, 1e-12) << "sample " << k;
}
