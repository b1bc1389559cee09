// EnvelopeGenerator.h — exponential attack, decay, sustain and release, one level per sample.
#pragma once

#include <cstdint>

#include "DelegateSignal0.h"

// Each timed stage multiplies the level by a constant per sample (the attack multiplies the gap
// to 1.0), so the per-sample path takes no logarithm; logarithms are taken only when a stage
// begins or its time changes. The multiplier is the first-order form 1 + ln(end/start) / n, so a
// curve lands slightly beyond its target: a 7 s decay from 1.0 towards 0.001 at 44100 Hz ends near
// 0.00099992, and the next sample enters sustain at exactly 0.001.
//
// beganEnvelopeCycle fires when the envelope leaves StageOff, finishedEnvelopeCycle when it enters
// it; both fire inside enterStage before any field changes, and never twice in a row.
//
// A stage shorter than one sample gets the multiplier 1.0 (the level holds) and is left at the
// next sample. A sample rate that is not positive and finite is ignored.
//
// nextSample runs once per sample, so it is defined here, where the caller's compiler can inline
// it; the stage changes stay out of line.
class EnvelopeGenerator {
public:
  enum EnvelopeStage : int32_t {
    StageOff = 0,
    StageAttack = 1,
    StageDecay = 2,
    StageSustain = 3,
    StageRelease = 4,
  };

  double nextSample();
  [[gnu::cold]] void enterStage(EnvelopeStage newStage);
  void setStageValue(EnvelopeStage stage, double value);
  void setSampleRate(double newSampleRate);
  void calculateMultiplier(double startLevel, double endLevel, uint64_t lengthInSamples);

  double minimumLevel = 0.0001;                      // floor: attack start, release end, lowest decay target
  DelegateSignal0 beganEnvelopeCycle;                 // leaving StageOff
  DelegateSignal0 finishedEnvelopeCycle;              // entering StageOff
  EnvelopeStage currentStage = StageOff;              // the running stage
  double currentLevel = 0.0001;                       // the level last produced
  double multiplier = 1.0;                            // per-sample factor of the running stage
  double stageValue[5] = {0.0, 0.01, 0.5, 0.1, 1.0};  // seconds per stage; the sustain entry is a level
  uint64_t currentSampleIndex = 0;                    // samples produced in the running timed stage
  uint64_t nextStageSampleIndex = 0;                  // where the running timed stage ends; 0 in off and sustain
  double sampleRate = 44100.0;                        // Hz
};

inline double EnvelopeGenerator::nextSample() {
  if (currentStage == StageOff || currentStage == StageSustain) return currentLevel;
  if (currentSampleIndex >= nextStageSampleIndex) {
    enterStage(static_cast<EnvelopeStage>((currentStage + 1) % 5));
  }
  if (currentStage == StageAttack) {
    currentLevel = currentLevel * multiplier + (1.0 - multiplier);
  } else {
    currentLevel *= multiplier;
  }
  ++currentSampleIndex;
  return currentLevel;
}
