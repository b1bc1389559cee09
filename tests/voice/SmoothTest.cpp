// SmoothTest.cpp — the one-pole smoother of the square.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "Smooth.h"

// Coefficient 0.01 from state 0: each 1.0 closes 1% of the gap to 1.0; the zero passes through and
// leaves the state where it was.
TEST(Smooth, FreezesOnZero) {
  const double in[] = {1.0, 1.0, 1.0, 0.0, 1.0};
  const double want[] = {0.01, 0.0199, 0.029701, 0.0, 0.03940399};
  Smooth smooth;
  for (size_t i = 0; i < std::size(in); ++i) EXPECT_NEAR(smooth.process(in[i]), want[i], 1e-12) << "step " << i;
}

// Inputs of 1.0 cannot tell x from x*x; this row can (a missing square fails it).
TEST(Smooth, SmoothsTheSquare) {
  EXPECT_NEAR(Smooth().process(-0.5), 0.0025, 1e-12);
}

TEST(Smooth, NegativeZeroPassesThrough) {
  Smooth smooth;
  smooth.process(1.0);
  const double y = smooth.process(-0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_TRUE(std::signbit(y));
  EXPECT_NEAR(smooth.state, 0.01, 1e-15);
}

// With 441 / 44100 and a constant 0.5 the state settles at 0.25.
TEST(Smooth, SettlesAtTheSquare) {
  Smooth smooth;
  smooth.coefficient = 441.0 / 44100.0;
  double y = 0.0;
  for (int i = 0; i < 5000; ++i) y = smooth.process(0.5);
  EXPECT_NEAR(y, 0.25, 1e-12);
}
