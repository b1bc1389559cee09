// PolyBLEPOscillator.cpp — the two-sample polynomial residual and the band-limited waveforms.
#include "PolyBLEPOscillator.h"

#include <cmath>

PolyBLEPOscillator::PolyBLEPOscillator() {
  lastOutput = 0.0;
  updateIncrement();
}

// t is the position in cycles (0 <= t < 1). The residual rises from -1 to 0 over the increment
// after a step and from 0 to 1 over the increment before it; when both ranges overlap
// (increments of half a cycle or more) the first one wins.
double PolyBLEPOscillator::poly_blep(double t) const {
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

double PolyBLEPOscillator::nextSample() {
  const double t = phase / twoPi;
  double value;
  switch (mode) {
    case Sine:
      value = naiveWaveformForMode(Sine);
      break;
    case Saw:
      value = -(naiveWaveformForMode(Saw) - poly_blep(t));
      break;
    case Pulse:
      value = naiveWaveformForMode(Pulse) + poly_blep(t) - poly_blep(std::fmod(t + 0.5, 1.0));
      break;
    default:
      value = naiveWaveformForMode(Square) + poly_blep(t) - poly_blep(std::fmod(t + 0.5, 1.0));
      if (mode == Triangle) {
        // Leaky integrator whose coefficient is the increment in radians per sample.
        value = value * phaseIncrement + (1.0 - phaseIncrement) * lastOutput;
        lastOutput = value;
      }
      break;
  }
  stepPhase();
  return value;
}
