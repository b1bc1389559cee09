// Filter.h — resonant low-pass: a fixed pre-filter, three tuned one-pole stages and band-pass feedback.
#pragma once

#include <algorithm>
#include <cmath>

// The plug-in writes the targets (cutoff, feedback, cutoffMod, sampleRate) directly; the filter
// smooths cutoff, feedback and coefficient towards them over about 1000, 167 and 50 processed
// samples. A new filter starts closed and opens over its first samples. The input itself moves
// the cutoff by 0.008 per unit, and the tuned frequency stays within 49 ... 4900 Hz, or below
// maxCutoff x 7000 Hz where the plug-in lowers maxCutoff for a low sample rate.
//
// An input of exactly zero (either sign) is returned unchanged and freezes the whole state, so
// silence between notes holds the filter where it was. While sampleRate is not positive the
// coefficient holds its last value instead of becoming infinite.
//
// process runs once per sample, so it is defined here, where the caller's compiler can inline it.
class Filter {
public:
  double process(double input);

  double cutoff = 0.99;                       // target cutoff, fraction of 7000 Hz
  double resonance = 0.0;                     // the plug-in's resonance setting; read only by its feedback rule
  double feedback = (0.99 - 0.17) * 1.2;      // target feedback amount, 0.9 ... 2.8 from the plug-in
  double stage0 = 0.0;                        // fixed pre-filter state
  double stage1 = 0.0;                        // first tuned stage
  double stage2 = 0.0;                        // second tuned stage
  double stage3 = 0.0;                        // third tuned stage, the output
  double cutoffMod = 0.0;                     // unsmoothed offset added to the cutoff, written every sample
  double maxCutoff = 0.7;                     // highest cutoff reached, fraction of 7000 Hz; lowered for low rates
  int sampleRate = 44100;                     // Hz
  double twoPi = 2.0 * 3.141592653589793;     // 6.283185307179586
  double g = 0.0;                             // smoothed coefficient of the tuned stages
  double smoothedCutoff = 0.0;                // cutoff after smoothing
  double smoothedFeedback = 0.0;              // feedback after smoothing
};

inline double Filter::process(double input) {
  if (input == 0.0) return input;  // silence freezes the filter

  // Smoothed targets.
  smoothedCutoff = (cutoff - smoothedCutoff) * 0.001 + smoothedCutoff;
  smoothedFeedback = (feedback - smoothedFeedback) * 0.006 + smoothedFeedback;

  // Tuned frequency c x 7000 Hz, moved slightly by the audio itself, from 49 Hz up to
  // maxCutoff x 7000 Hz (4900 Hz unless the plug-in lowered maxCutoff for a low rate).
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
