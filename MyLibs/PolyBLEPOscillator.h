// PolyBLEPOscillator.h — band-limited saw, square and triangle by polynomial step residuals.
#pragma once

#include <cmath>

#include "Oscillator.h"

// Saw falls from +1 to -1 over each cycle; Square, and every mode other than Sine, Saw, Triangle
// and Pulse, plays the band-limited square; Triangle is the square's leaky integral.
// There is no muted test here: while muted the naive part is 0.0 but the residuals still come
// out next to each step, and the phase keeps stepping.
//
// nextSample and poly_blep run once per sample; the saw and the square, the plug-in's two
// waveforms, are defined here, where the caller's compiler can inline them. A caller that knows
// the mode calls nextSawSample or nextSquareSample, which give what nextSample gives in that mode
// without the test of the mode (the other modes are out of line, and a path to them would keep
// the oscillator from living in the caller's registers).
class PolyBLEPOscillator : public Oscillator {
public:
  PolyBLEPOscillator();
  double nextSample() override;
  double nextSawSample();
  double nextSquareSample();
  double poly_blep(double t) const;

  double lastOutput = 0.0;  // state of the Triangle integrator

private:
  // nextSample in the modes other than Saw and Square.
  double nextOtherModeSample();
  // The remainder of u divided by 1.0 (fmod). For 0 <= u < 2, the plug-in's range, it is u or
  // u - 1.0, both exact, so no library call is needed there.
  static double remainderOfCycle(double u) {
    if (u >= 0.0 && u < 2.0) return u >= 1.0 ? u - 1.0 : u;
    return std::fmod(u, 1.0);
  }
};

// t is the position in cycles (0 <= t < 1). The residual rises from -1 to 0 over the increment
// after a step and from 0 to 1 over the increment before it; when both ranges overlap
// (increments of half a cycle or more) the first one wins.
inline double PolyBLEPOscillator::poly_blep(double t) const {
  const double dt = phaseIncrement / twoPi;
  if (t < dt) {
    const double x = t / dt;
    return (x + x) - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

inline double PolyBLEPOscillator::nextSample() {
  if (mode == Saw) return nextSawSample();
  if (mode == Square) return nextSquareSample();
  return nextOtherModeSample();
}

inline double PolyBLEPOscillator::nextSawSample() {
  const double t = phase / twoPi;
  const double value = -(naiveSaw() - poly_blep(t));
  stepPhase();
  return value;
}

inline double PolyBLEPOscillator::nextSquareSample() {
  const double t = phase / twoPi;
  const double value = naiveSquare() + poly_blep(t) - poly_blep(remainderOfCycle(t + 0.5));
  stepPhase();
  return value;
}
