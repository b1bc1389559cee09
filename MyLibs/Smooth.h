// Smooth.h — one-pole smoother of the square of its input.
#pragma once

// A constant input a settles at a * a. An input of exactly zero is returned unchanged and leaves
// the state as it was, so a silent envelope freezes the curve where it is.
// process runs once per sample, so it is defined here, where the caller's compiler can inline it.
class Smooth {
public:
  double process(double x);

  double coefficient = 0.01;  // step per sample; the plug-in sets 441 / sample rate on reset
  double state = 0.0;         // the smoothed square
};

inline double Smooth::process(double x) {
  if (x == 0.0) return x;  // silence holds the curve where it is
  const double square = x * x;
  state = (square - state) * coefficient + state;
  return state;
}
