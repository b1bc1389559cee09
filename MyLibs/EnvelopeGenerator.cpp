// EnvelopeGenerator.cpp — stage changes and multipliers.
#include "EnvelopeGenerator.h"

#include <cmath>

namespace {

// Seconds x rate as a whole number of samples, truncated towards zero. Values outside the
// envelope's domain (negative, NaN, beyond 64 bits) give 0 or the largest count instead of
// an undefined conversion.
uint64_t toSampleCount(double samples) {
  if (!(samples >= 1.0)) return 0;
  if (samples >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(samples);
}

// The maximum that ignores a NaN operand.
double nanAwareMax(double a, double b) {
  return std::fmax(a, b);
}

bool isTimedStage(EnvelopeGenerator::EnvelopeStage stage) {
  return stage == EnvelopeGenerator::StageAttack || stage == EnvelopeGenerator::StageDecay ||
         stage == EnvelopeGenerator::StageRelease;
}

}  // namespace

void EnvelopeGenerator::calculateMultiplier(double startLevel, double endLevel, uint64_t lengthInSamples) {
  if (lengthInSamples == 0) {  // a stage shorter than one sample: the level holds
    multiplier = 1.0;
    return;
  }
  multiplier = 1.0 + (std::log(endLevel) - std::log(startLevel)) / static_cast<double>(lengthInSamples);
}

void EnvelopeGenerator::enterStage(EnvelopeStage newStage) {
  if (newStage == currentStage) return;  // a running attack or release is not restarted
  if (static_cast<uint32_t>(newStage) > 4u) return;  // not a stage
  // Slots see the envelope as it was before the change.
  if (currentStage == StageOff) beganEnvelopeCycle.emit();
  if (newStage == StageOff) finishedEnvelopeCycle.emit();

  currentStage = newStage;
  currentSampleIndex = 0;
  uint64_t length = 0;
  if (isTimedStage(newStage)) length = toSampleCount(stageValue[newStage] * sampleRate);
  nextStageSampleIndex = length;

  switch (newStage) {
    case StageOff:
      currentLevel = 0.0;
      multiplier = 1.0;
      break;
    case StageAttack:
      currentLevel = minimumLevel;
      calculateMultiplier(1.0, minimumLevel, length);
      break;
    case StageDecay:
      currentLevel = 1.0;
      calculateMultiplier(1.0, nanAwareMax(stageValue[StageSustain], minimumLevel), length);
      break;
    case StageSustain:
      currentLevel = stageValue[StageSustain];
      multiplier = 1.0;
      break;
    case StageRelease:
      calculateMultiplier(nanAwareMax(currentLevel, minimumLevel), minimumLevel, length);
      break;
  }
}

void EnvelopeGenerator::setStageValue(EnvelopeStage stage, double value) {
  if (static_cast<uint32_t>(stage) > 4u) return;  // not a stage: nothing to store
  stageValue[stage] = value;

  // A level of 0.0 (a release entered from off after a finished cycle) has no logarithm; the
  // rescaled curve then starts from the floor, as entering the release does.
  const double start = currentLevel > 0.0 ? currentLevel : minimumLevel;

  if (stage == currentStage) {
    if (stage == StageSustain) currentLevel = value;
    if (!isTimedStage(stage)) return;
    // Keep the fraction already done and fit the rest into the rest of the new time.
    const double done = nextStageSampleIndex == 0
                            ? 1.0
                            : static_cast<double>(currentSampleIndex) / static_cast<double>(nextStageSampleIndex);
    const uint64_t remaining = toSampleCount((1.0 - done) * value * sampleRate);
    nextStageSampleIndex = remaining > UINT64_MAX - currentSampleIndex ? UINT64_MAX : currentSampleIndex + remaining;
    switch (stage) {
      case StageAttack:
        calculateMultiplier(1.0, minimumLevel, remaining);
        break;
      case StageDecay:
        calculateMultiplier(start, nanAwareMax(stageValue[StageSustain], minimumLevel), remaining);
        break;
      default:
        calculateMultiplier(start, minimumLevel, remaining);
        break;
    }
    return;
  }

  if (currentStage == StageDecay && stage == StageSustain) {
    // The running decay keeps its end and bends towards the new level over the samples it has left.
    const uint64_t left = currentSampleIndex < nextStageSampleIndex ? nextStageSampleIndex - currentSampleIndex : 0;
    calculateMultiplier(start, nanAwareMax(value, minimumLevel), left);
  }
}

void EnvelopeGenerator::setSampleRate(double newSampleRate) {
  if (!(newSampleRate > 0.0) || !std::isfinite(newSampleRate)) return;
  sampleRate = newSampleRate;
}
