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
// it; the stage changes stay out of line. Between stage changes the curve can also be run apart
// from the envelope, in the caller's registers: samplesBeforeStageChange says for how many
// samples, beginSegment takes the curve out, Segment::nextSample steps it as nextSample would, and
// endSegment puts it back.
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

  // The running stage's curve for samples that change no stage.
  struct Segment {
    double level;
    double multiplier;
    bool timed;   // attack, decay or release: the level moves
    bool attack;
    double nextSample() {
      if (timed) level = stepLevel(level, multiplier, attack);
      return level;
    }
  };
  // How many more calls of nextSample leave the stage as it is: 0 when the next one changes it,
  // UINT64_MAX in StageOff and StageSustain, which only enterStage leaves.
  uint64_t samplesBeforeStageChange() const;
  Segment beginSegment() const;
  // Puts the curve back after `samples` calls of the segment's nextSample.
  void endSegment(const Segment& segment, uint64_t samples);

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

private:
  // One sample of a timed stage: the attack shrinks the gap to 1.0, the others scale the level.
  static double stepLevel(double level, double factor, bool attack) {
    return attack ? level * factor + (1.0 - factor) : level * factor;
  }
  static bool isTimed(EnvelopeStage stage) { return stage != StageOff && stage != StageSustain; }
};

inline double EnvelopeGenerator::nextSample() {
  if (!isTimed(currentStage)) return currentLevel;
  if (currentSampleIndex >= nextStageSampleIndex) {
    enterStage(static_cast<EnvelopeStage>((currentStage + 1) % 5));
  }
  currentLevel = stepLevel(currentLevel, multiplier, currentStage == StageAttack);
  ++currentSampleIndex;
  return currentLevel;
}

inline uint64_t EnvelopeGenerator::samplesBeforeStageChange() const {
  if (!isTimed(currentStage)) return UINT64_MAX;
  return currentSampleIndex < nextStageSampleIndex ? nextStageSampleIndex - currentSampleIndex : 0;
}

inline EnvelopeGenerator::Segment EnvelopeGenerator::beginSegment() const {
  return Segment{currentLevel, multiplier, isTimed(currentStage), currentStage == StageAttack};
}

inline void EnvelopeGenerator::endSegment(const Segment& segment, uint64_t samples) {
  currentLevel = segment.level;
  if (segment.timed) currentSampleIndex += samples;
}
