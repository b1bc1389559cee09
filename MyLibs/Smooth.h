// Smooth.h — one-pole smoother of the square of its input.
#pragma once

// A constant input a settles at a * a. An input of exactly zero is returned unchanged and leaves
// the state as it was, so a silent envelope freezes the curve where it is.
class Smooth {
public:
  double process(double x);

  double coefficient = 0.01;  // step per sample; the plug-in sets 441 / sample rate on reset
  double state = 0.0;         // the smoothed square
};
