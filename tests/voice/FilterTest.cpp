// FilterTest.cpp — the resonant low-pass: start-up, zero freeze, clamps and feedback saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Filter.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }  // tells -0.0 from 0.0

bool sameState(const Filter& a, const Filter& b) {
  return same(a.cutoff, b.cutoff) && same(a.resonance, b.resonance) && same(a.feedback, b.feedback) &&
         same(a.stage0, b.stage0) && same(a.stage1, b.stage1) && same(a.stage2, b.stage2) &&
         same(a.stage3, b.stage3) && same(a.cutoffMod, b.cutoffMod) && a.sampleRate == b.sampleRate &&
         same(a.g, b.g) && same(a.smoothedCutoff, b.smoothedCutoff) && same(a.smoothedFeedback, b.smoothedFeedback);
}

}  // namespace

TEST(Filter, InitialValues) {
  const Filter f;
  EXPECT_EQ(f.cutoff, 0.99);
  EXPECT_EQ(f.feedback, 0.9839999999999999);
  EXPECT_EQ(f.sampleRate, 44100);
  EXPECT_EQ(f.g, 0.0);
}

// From g = 0: the smoothed cutoff is 0.00099, so c = 0.008 + 0.00099 and g takes 2% of its target.
// The pre-filter gives 0.6, the first stage 0.6 g, then g again twice: 0.6 g^3, about 3.46e-12.
TEST(Filter, NewFilterOpensSlowly) {
  Filter f;
  const double g = 0.02 * ((0.008 + 0.00099) * 7000.0 * kTwoPi / 44100.0);
  const double first = f.process(1.0);
  EXPECT_NEAR(first, 3.46e-12, 0.01e-12);
  EXPECT_NEAR(first, 0.6 * g * g * g, 1e-12 * first);
  EXPECT_NEAR(f.g, g, 1e-18);
  EXPECT_NEAR(f.smoothedFeedback, 0.006 * 0.984, 1e-15);
  double previous = first;
  for (int i = 0; i < 100; ++i) {  // rising while it opens, before the resonance overshoots
    const double y = f.process(1.0);
    ASSERT_GT(y, previous) << "sample " << i + 1;
    previous = y;
  }
}

TEST(Filter, ZeroInputFreezesEverything) {
  for (double zero : {0.0, -0.0}) {
    SCOPED_TRACE(zero);
    Filter f;
    for (int i = 0; i < 100; ++i) f.process(std::sin(i * 0.1));
    const Filter frozen = f;
    for (int i = 0; i < 50; ++i) {
      const double y = f.process(zero);
      EXPECT_EQ(y, 0.0);
      EXPECT_EQ(std::signbit(y), std::signbit(zero));
    }
    EXPECT_TRUE(sameState(f, frozen));
    Filter untouched = frozen;
    EXPECT_EQ(f.process(0.3), untouched.process(0.3));  // continues from the frozen state
  }
}

// c = 0.008 x input + cutoffMod + smoothedCutoff, clamped to 0.007 ... 0.7 (49 ... 4900 Hz).
TEST(Filter, CutoffModulationIsClamped) {
  struct Case { double mod; double c; };
  const Case cases[] = {{2.0, 0.7}, {100.0, 0.7}, {-2.0, 0.007}, {-100.0, 0.007}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.mod);
    Filter f;
    f.cutoffMod = row.mod;
    f.process(0.5);
    EXPECT_NEAR(f.g, 0.02 * (row.c * 7000.0 * kTwoPi / 44100.0), 1e-17);
  }
}

// Once |stage1 - stage3| reaches 1/0.6 the feedback term vanishes for that sample.
TEST(Filter, FeedbackSaturatesToNothing) {
  for (double d : {1.0 / 0.6, 2.0, -3.0}) {
    SCOPED_TRACE(d);
    Filter f;
    f.g = 0.1;
    f.smoothedFeedback = 2.0;
    f.feedback = 2.0;
    f.stage1 = d;
    f.stage3 = 0.0;
    f.process(0.5);
    const double stage0 = 0.5 * 0.6;
    EXPECT_NEAR(f.stage1, (stage0 - d) * f.g + d, 1e-15);
  }
  // Below the knee the feedback acts: k = 1 - 0.6 |d|.
  Filter f;
  f.g = 0.1;
  f.smoothedFeedback = 2.0;
  f.feedback = 2.0;
  f.stage1 = 0.5;
  f.process(0.5);
  EXPECT_NEAR(f.stage1, ((2.0 * 0.7) * 0.5 + (0.3 - 0.5)) * f.g + 0.5, 1e-15);
}

// A sample rate that is not positive holds the coefficient instead of making it infinite.
TEST(Filter, NonPositiveSampleRateHoldsTheCoefficient) {
  for (int rate : {0, -44100}) {
    SCOPED_TRACE(rate);
    Filter f;
    for (int i = 0; i < 10; ++i) f.process(0.5);
    const double g = f.g;
    f.sampleRate = rate;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(f.process(0.5)));
    EXPECT_EQ(f.g, g);
  }
}

// Sweep of input frequency, rate, cutoff and feedback within the plug-in's ranges: the output stays finite and bounded.
TEST(Filter, StaysBoundedAcrossItsRange) {
  for (int rate : {44100, 48000, 96000}) {
    for (double frequency : {20.0, 200.0, 2000.0, 10000.0}) {
      for (double feedback : {0.9, 2.8}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz rate, " << frequency << " Hz tone, feedback " << feedback);
        Filter f;
        f.sampleRate = rate;
        f.feedback = feedback;
        f.cutoff = 0.3;
        for (int i = 0; i < 20000; ++i) {
          const double y = f.process(std::sin(kTwoPi * frequency * i / rate));
          ASSERT_TRUE(std::isfinite(y));
          ASSERT_LT(std::fabs(y), 10.0);
        }
      }
    }
  }
}
