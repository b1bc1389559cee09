// PolyBLEPOscillator.cpp — construction and the band-limited waveforms other than saw and square.
#include "PolyBLEPOscillator.h"

PolyBLEPOscillator::PolyBLEPOscillator() {
  lastOutput = 0.0;
  updateIncrement();
}

double PolyBLEPOscillator::nextOtherModeSample() {
  const double t = phase / twoPi;
  double value;
  switch (mode) {
    case Sine:
      value = naiveWaveformForMode(Sine);
      break;
    case Pulse:
      value = naiveWaveformForMode(Pulse) + poly_blep(t) - poly_blep(remainderOfCycle(t + 0.5));
      break;
    default:
      // The square family (and any value outside the enumeration) plays the band-limited square.
      value = naiveWaveformForMode(Square) + poly_blep(t) - poly_blep(remainderOfCycle(t + 0.5));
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
