// Oscillator.h — phase-accumulating oscillator with naive (aliasing) waveforms.
#pragma once

#include <cmath>

// The waveforms. The plug-in plays Saw and Square; the others belong to the library.
enum OscillatorMode : int {
  Sine = 0,
  Saw = 1,           // rising ramp; PolyBLEPOscillator plays it falling
  Square = 2,
  Triangle = 3,
  RandomSquare = 4,  // square whose level is drawn anew at the start of each cycle
  Saw2 = 5,
  Pulse = 6,         // square whose positive half ends pulseOffset radians early
  Noise = 7,         // Gaussian, clamped to -0.9 ... 0.9
};

// The phase runs in radians, in [0, twoPi) after every step. While `muted` every naive waveform
// is 0.0 and the base nextSample holds the phase; the caller clears `muted` to hear it.
// The random modes use the C library's rand(), never seeded here.
//
// A sample rate that is not positive and finite, or a frequency that is negative or not finite,
// is ignored (the previous value stays), as is any setting that would make the increment
// infinite: the phase never becomes NaN or infinite.
//
// setFrequency, the phase step and the naive saw and square run once per sample, so they are
// defined here, where the caller's compiler can inline them.
class Oscillator {
public:
  Oscillator();
  virtual double nextSample();

  void setMode(OscillatorMode mode);
  void setFrequency(double frequency);
  void setSampleRate(double sampleRate);
  void setPhase(double phase);
  double getPhase() const { return phase; }
  void updateIncrement();
  double naiveWaveformForMode(OscillatorMode mode);

  OscillatorMode mode = Saw;                      // the waveform
  double pi = 3.141592653589793;                  // the double nearest pi
  double twoPi = 2.0 * 3.141592653589793;         // 6.283185307179586
  bool muted = true;                              // naive waveforms give 0.0 while set; written by the plug-in
  double frequency = 440.0;                       // Hz
  double phase = 0.0;                             // radians
  double sampleRate = 44100.0;                    // Hz
  double phaseIncrement = 0.06268937721449021;    // radians per sample: 2 * frequency * pi / sampleRate
  double randomLevel = 1.0;                       // level of RandomSquare, drawn each cycle
  double pulseOffset = 0.0;                       // radians by which Pulse ends its positive half before pi

protected:
  void stepPhase();
  // naiveWaveformForMode(Saw) and naiveWaveformForMode(Square).
  double naiveSaw() const { return muted ? 0.0 : (phase + phase) / twoPi - 1.0; }
  double naiveSquare() const { return muted ? 0.0 : (pi > phase ? 1.0 : -1.0); }
};

// The increment is computed once: the value checked is the value stored. A frequency that is not
// finite never gives a finite increment, so one test of the increment covers the frequency's own.
// The refusal is marked unlikely, so that the compiler keeps the increment in a register.
inline void Oscillator::setFrequency(double newFrequency) {
  const double increment = (2.0 * newFrequency * pi) / sampleRate;
  if (__builtin_expect(!(newFrequency >= 0.0) || !std::isfinite(increment), 0)) return;
  frequency = newFrequency;
  phaseIncrement = increment;
}

inline void Oscillator::stepPhase() {
  phase += phaseIncrement;
  // Only increments of many cycles per sample (never on the plug-in's road) take the remainder,
  // so a huge increment cannot keep the loop below running for ever.
  if (phase >= 64.0 * twoPi) phase = std::fmod(phase, twoPi);
  while (phase >= twoPi) phase -= twoPi;
}
