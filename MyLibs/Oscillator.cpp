// Oscillator.cpp — phase stepping and the naive waveforms.
#include "Oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One uniform draw in [0, 1], in single precision as the random modes define it.
float uniformDraw() {
  // Float division: rand() is rounded to single precision first, and RAND_MAX itself gives exactly
  // 1.
  return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
}

double incrementFor(double frequency, double pi, double sampleRate) {
  // Radians per sample: 440 Hz at 44100 Hz gives 0.0626894, the member default.
  return (2.0 * frequency * pi) / sampleRate;
}

}  // namespace

Oscillator::Oscillator() {
  updateIncrement();
}

void Oscillator::setMode(OscillatorMode newMode) {
  mode = newMode;
}

void Oscillator::setSampleRate(double newSampleRate) {
  if (!(newSampleRate > 0.0) || !std::isfinite(newSampleRate)) return;
  // Tested before storing, so a rate small enough to make the current frequency's increment
  // infinite leaves everything unchanged.
  if (!std::isfinite(incrementFor(frequency, pi, newSampleRate))) return;
  sampleRate = newSampleRate;
  updateIncrement();
}

void Oscillator::setPhase(double newPhase) {
  phase = newPhase;
  updateIncrement();
}

void Oscillator::updateIncrement() {
  phaseIncrement = incrementFor(frequency, pi, sampleRate);
}

double Oscillator::naiveWaveformForMode(OscillatorMode m) {
  if (muted) return 0.0;
  // Values outside the enum give silence instead of reaching the switch.
  if (static_cast<unsigned>(m) > 7u) return 0.0;
  switch (m) {
    case Sine:
      return std::sin(phase);
    case Saw:
    case Saw2:
      return naiveSaw();
    case Square:
      return naiveSquare();
    case Triangle: {
      // The saw ramp folded by its absolute value: 1 at phase 0, -1 at pi.
      const double ramp = (phase + phase) / twoPi - 1.0;
      return (std::fabs(ramp) - 0.5) * 2.0;
    }
    case RandomSquare:
      // Redrawn only on samples whose phase is below 0.001, normally the first after a wrap.
      if (phase < 0.001) randomLevel = static_cast<double>(uniformDraw());
      return phase <= pi ? randomLevel : -randomLevel;
    case Pulse:
      return phase <= pi - pulseOffset ? 1.0 : -1.0;
    case Noise: {
      // One Box-Muller draw: u1 = 0 gives an infinite radius, clamped to +-0.9 below.
      const float u1 = uniformDraw();
      const float u2 = uniformDraw();
      const float radius = std::sqrt(std::log(u1) * -2.0f);
      const double value = std::cos(static_cast<double>(u2) * (pi + pi)) * static_cast<double>(radius);
      return std::max(std::min(value, 0.9), -0.9);
    }
  }
  return 0.0;
}

double Oscillator::nextSample() {
  if (muted) return 0.0;
  const double value = naiveWaveformForMode(mode);
  // Value first, then step: the first sample reads the starting phase.
  stepPhase();
  return value;
}
