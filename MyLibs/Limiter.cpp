// Limiter.cpp — the limiter's transfer curve.
#include "Limiter.h"

double Limiter::process(double x) const {
  constexpr double threshold = 0.2;
  double y = x;
  if (x > threshold) {
    y = (1.0 - amount) * (x - threshold) + threshold;
  } else if (x < -threshold) {
    // Mirror of the upper branch: with amount 0.4, x = -0.7 gives y = -0.5 and output -0.9.
    y = (1.0 - amount) * (x + threshold) - threshold;
  }
  return (2.0 * amount + 1.0) * y;
}
