// PolyBLEPOscillator.h — band-limited saw, square and triangle by polynomial step residuals.
#pragma once

#include "Oscillator.h"

// Saw falls from +1 to -1 over each cycle; Square, and every mode other than Sine, Saw, Triangle
// and Pulse, plays the band-limited square; Triangle is the square's leaky integral.
// There is no muted test here: while muted the naive part is 0.0 but the residuals still come
// out next to each step, and the phase keeps stepping.
class PolyBLEPOscillator : public Oscillator {
public:
  PolyBLEPOscillator();
  double nextSample() override;
  double poly_blep(double t) const;

  double lastOutput = 0.0;  // state of the Triangle integrator
};
