// Filter.cpp — one sample of the resonant low-pass.
#include "Filter.h"

#include <algorithm>
#include <cmath>

double Filter::process(double input) {
  if (input == 0.0) return input;  // silence freezes the filter

  // Smoothed targets.
  smoothedCutoff = (cutoff - smoothedCutoff) * 0.001 + smoothedCutoff;
  smoothedFeedback = (feedback - smoothedFeedback) * 0.006 + smoothedFeedback;

  // Tuned frequency c x 7000 Hz, moved slightly by the audio itself, within 49 ... 4900 Hz.
  double c = 0.008 * input + (cutoffMod + smoothedCutoff);
  c = std::min(c, maxCutoff);
  c = std::max(c, 0.007);

  if (sampleRate > 0) {
    const double target = (c * 7000.0 * twoPi) / static_cast<double>(sampleRate);
    g = (target - g) * 0.02 + g;
  }

  stage0 = (input - stage0) * 0.6 + stage0;

  // Band-pass difference, fed back with a gain that falls to zero at |d| = 1/0.6.
  const double d = stage1 - stage3;
  const double k = std::max(1.0 - std::fabs(d) * 0.6, 0.0);
  stage1 = ((smoothedFeedback * k) * d + (stage0 - stage1)) * g + stage1;
  stage2 = (stage1 - stage2) * g + stage2;
  stage3 = (stage2 - stage3) * g + stage3;
  return stage3;
}
