// LimiterTest.cpp — the limiter's transfer curve.
#include <gtest/gtest.h>

#include <iterator>

#include "Limiter.h"

// Default amount 0.4: slope 0.6 beyond the threshold of 0.2, make-up gain 1.8.
struct LimiterCase { double in, out; };
constexpr LimiterCase kLimiterCases[] = {
    {0.0, 0.0},    {0.1, 0.18},     {-0.1, -0.18},                   // linear branch
    {0.2, 0.36},   {-0.2, -0.36},                                    // threshold takes the linear branch
    {0.5, 0.684},  {-0.5, -0.684},  {1.0, 1.224},  {-1.0, -1.224},   // reduced slope, both signs
    {3.0, 3.384},                                                    // not bounded: 1.8 (0.6 x 2.8 + 0.2)
};

TEST(Limiter, TransferCurve) {
  const Limiter limiter;
  for (const LimiterCase& c : kLimiterCases) {
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(limiter.process(c.in), c.out, 1e-12);
  }
}
