// Limiter.h — output soft limiter: unchanged slope up to 0.2, a reduced slope beyond, then make-up gain.
#pragma once

// With the default amount 0.4 the slope beyond +-0.2 is 0.6 and the make-up gain 1.8:
// 0.1 -> 0.18, 0.2 -> 0.36, 0.5 -> 0.684, 1.0 -> 1.224. Odd-symmetric; the output is not bounded.
// process runs once per sample, so it is defined here, where the caller's compiler can inline it.
class Limiter {
public:
  double process(double x) const;

  double amount = 0.4;  // share of the overshoot beyond the threshold that is removed; sets the make-up gain
};

inline double Limiter::process(double x) const {
  constexpr double threshold = 0.2;
  double y = x;
  if (x > threshold) {
    y = (1.0 - amount) * (x - threshold) + threshold;
  } else if (x < -threshold) {
    y = (1.0 - amount) * (x + threshold) - threshold;
  }
  return (2.0 * amount + 1.0) * y;
}
