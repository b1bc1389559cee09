// VeskNimbo.cpp — the plug-in class: parameters, construction, the per-sample voice, sample-rate
// and parameter handling, instance creation; the VST 3 registration values at the end.
#include "VeskNimbo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "VeskNimboEditor.h"
#include "Vst3ModuleIdentity.h"
#include "wdl/WDL_Mutex.h"

#ifndef VESK_MAKER_URL
#define VESK_MAKER_URL "https://www.veskmusic.com/"
#endif
#ifndef VESK_MAKER_EMAIL
#define VESK_MAKER_EMAIL "info@veskmusic.com"
#endif

namespace {

// Identity checks: four-character codes of four characters, a synth needs MIDI in and no audio in.
constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) { ++a; ++b; }
  return *a == *b;
}
static_assert(sizeof("Nm4x") == 5 && sizeof("VesK") == 5, "four-character codes");
static_assert(kVeskNimboConfig.uniqueID == 0x4E6D3478, "plug-in code 'Nm4x'");
static_assert(kVeskNimboConfig.mfrID == 0x5665734B, "manufacturer code 'VesK'");
static_assert(SameText(kVeskNimboConfig.channelIOStr, "0-2"), "no audio input, one stereo output");
static_assert(kVeskNimboConfig.plugDoesMidiIn, "a synthesizer takes MIDI");
static_assert(kVeskNimboConfig.nParams == 7, "seven parameters");

// The parameter table. exponent 0: linear; otherwise a power curve of that exponent.
struct ParamRow {
  EParams index;
  const char* name;
  bool isInteger;
  double defaultValue, minValue, maxValue, step, exponent;
};
constexpr ParamRow kParamTable[] = {
  { kTune,      "Tune",      false, 1.0,  0.0,  2.0,  0.001, 0.0 },
  { kWaveform,  "Waveform",  true,  1.0,  1.0,  2.0,  1.0,   0.0 },
  { kCutoff,    "Cutoff",    false, 0.06, 0.02, 0.5,  0.001, 2.0 },
  { kResonance, "Resonance", false, 1.47, 0.9,  2.0,  0.001, 0.0 },
  { kEnvMod,    "EnvMod",    false, 0.26, 0.07, 0.7,  0.001, 0.0 },
  { kDecay,     "Decay",     false, 0.6,  0.6,  7.0,  0.001, 2.0 },
  { kAccent,    "Accent",    false, 0.0,  0.0,  0.25, 0.001, 0.0 },
};
static_assert(std::size(kParamTable) == kNumParams, "one row per parameter");

constexpr double kGlideRate = 8.7964594312;  // glide time constant 1 / 8.796... s, about 113.7 ms

// Room for this many MIDI messages is made when the host sets up processing, so a crowded block
// does not grow the receiver's queue on the audio thread.
constexpr int kMidiMessagesPerBlock = 4096;

// Below this rate the filter's highest cutoff (0.7 x 7000 Hz = 4900 Hz) falls with the rate, so
// its coefficient (2 pi x frequency / rate) never goes beyond its value at this rate (0.96):
// above 1 the tuned stages would overshoot and the resonance run away.
constexpr double kFullCutoffRate = 32000.0;

}  // namespace

const char* const kMakerWebSite = VESK_MAKER_URL;
const char* const kProductPage = VESK_MAKER_URL "vesk-nimbo/";
const char* const kMakerEmail = VESK_MAKER_EMAIL;

// ---------------------------------------------------------------------------------------------
// Construction

VeskNimbo::VeskNimbo(const InstanceInfo& info) : IPlug(info, kVeskNimboConfig) {
  for (const ParamRow& row : kParamTable) {
    IParam* param = GetParam(row.index);
    if (row.isInteger) {
      param->InitInt(row.name, static_cast<int>(row.defaultValue), static_cast<int>(row.minValue),
                     static_cast<int>(row.maxValue), "", IParam::kFlagsNone, "");
    } else if (row.exponent == 0.0) {
      param->InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, row.step, "",
                        IParam::kFlagsNone, "", IParam::ShapeLinear(), IParam::kUnitDefault, nullptr);
    } else {
      param->InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, row.step, "",
                        IParam::kFlagsNone, "", IParam::ShapePowCurve(row.exponent), IParam::kUnitDefault,
                        nullptr);
    }
  }

  using Stage = EnvelopeGenerator;
  mAmpEnvelope.setStageValue(Stage::StageAttack, 0.004);
  mAmpEnvelope.setStageValue(Stage::StageDecay, 7.0);
  mAmpEnvelope.setStageValue(Stage::StageSustain, 0.001);
  mAmpEnvelope.setStageValue(Stage::StageRelease, 0.1);
  mAccentEnvelope.setStageValue(Stage::StageAttack, 0.025);
  mAccentEnvelope.setStageValue(Stage::StageDecay, 0.9);
  mAccentEnvelope.setStageValue(Stage::StageSustain, 0.001);
  mAccentEnvelope.setStageValue(Stage::StageRelease, 0.02);
  mFilterEnvelope.setStageValue(Stage::StageAttack, 0.004);
  mFilterEnvelope.setStageValue(Stage::StageSustain, 0.001);
  mFilterEnvelope.setStageValue(Stage::StageRelease, 0.02);  // its decay comes from "Decay"

  mGlideCoefficient = kGlideRate / static_cast<double>(mSampleRate);

  mMIDIReceiver.noteOn.connect(this, &VeskNimbo::onNoteOn);
  mMIDIReceiver.noteOff.connect(this, &VeskNimbo::onNoteOff);
  mAmpEnvelope.beganEnvelopeCycle.connect(this, &VeskNimbo::onBeganEnvelopeCycle);
  mAmpEnvelope.finishedEnvelopeCycle.connect(this, &VeskNimbo::onFinishedEnvelopeCycle);

  mMakeGraphicsFunc = [this]() {
    return MakeGraphics(*this, kVeskNimboConfig.plugWidth, kVeskNimboConfig.plugHeight, 60, 1.f);
  };
  mLayoutFunc = [](IGraphics* graphics) { LayoutVeskNimbo(graphics); };
}

VeskNimbo::~VeskNimbo() = default;

// ---------------------------------------------------------------------------------------------
// The voice

void VeskNimbo::ProcessMidiMsg(const IMidiMsg& msg) { mMIDIReceiver.onMessageReceived(msg); }

template <VeskNimbo::Wave kWave, class Sample>
void VeskNimbo::RenderVoice(Sample* left, Sample* right, int nFrames) {
  const auto write = [left, right](int i, double out) {
    const Sample value = static_cast<Sample>(out);
    right[i] = value;
    left[i] = value;
  };

  // The voice's state lives in locals through the block, where the compiler keeps it in registers,
  // and is written back at the end. What the slots reach (the envelopes, the oscillator's muted
  // flag, the slide state) stays in the members and is brought up to date around the calls that
  // can run a slot: message handling, and the amplitude envelope's stage changes.
  PolyBLEPOscillator oscillator = mOscillator;
  Filter filter = mFilter;
  Smooth ampSmoother = mAmpSmoother;
  Smooth filterEnvSmoother = mFilterEnvSmoother;
  Smooth accentSmoother = mAccentSmoother;
  const Limiter limiter = mLimiter;
  const double envMod = mEnvMod;
  const double tuneFactor = mTuneFactor;
  const double accentAmount = mAccentAmount;
  const double glideCoefficient = mGlideCoefficient;
  const double inputLevel = mWaveform == 2 ? 0.4 : 0.5;
  double currentFrequency = mCurrentFrequency;
  double filterOut = mFilterOut;
  double oscOut = mOscOut;
  double ampLevel = mAmpLevel;
  double accentLevel = mAccentLevel;
  bool noRetrigger = mNoRetrigger;

  // What the handled messages decide; read again after each message.
  int32_t counter = mMIDIReceiver.mOffset;  // the receiver's sample counter
  int32_t nextDue = 0;
  bool slideVelocity = false;
  bool accentVelocity = false;
  bool prevSlide = false;
  double target = 0.0;
  double bendFactor = mBendFactor;
  const auto readNoteState = [&] {
    nextDue = mMIDIReceiver.nextDueOffset();
    const int velocity = mMIDIReceiver.mLastVelocity;
    slideVelocity = IsSlideVelocity(velocity);
    accentVelocity = IsAccentVelocity(velocity);
    prevSlide = IsSlideVelocity(mReleasedVelocity);
    target = mMIDIReceiver.mLastFrequency;
    // Pitch bend, linear on each side of the centre: down halves, up nearly doubles.
    const double bend = mMIDIReceiver.mPitchBend + 1.0;
    bendFactor = bend < 1.0 ? bend * 0.5 + 0.5 : bend;
  };
  readNoteState();

  // One sample once the notes due are handled and the slide state is known (glides: a slide note
  // past the amplitude attack, or a slide note's release before). The envelopes' curves come from
  // the envelopes themselves, or from their segments while no stage changes. Returns the output
  // sample.
  const auto voiceSample = [&](bool glides, auto& accentEnvelope, auto& filterEnvelope, auto& ampEnvelope) {
    // Glide or jump. The first note of an instance has no pitch to glide from: it starts on its own.
    if (currentFrequency < 0.0) {
      currentFrequency = target;
    } else if (glides) {
      currentFrequency = currentFrequency + (target - currentFrequency) * glideCoefficient;
    } else {
      currentFrequency = target;
    }

    // Accent: the envelope and its smoother run only while an accented note is the last one.
    accentLevel = accentVelocity ? accentSmoother.process(accentEnvelope.nextSample()) : 0.0;

    // Oscillator; the previous filter output wobbles the pitch slightly.
    double frequency = filterOut * 0.008 + (currentFrequency * tuneFactor) * bendFactor;
    frequency = std::min(frequency, 10000.0);
    frequency = std::max(frequency, 20.0);
    oscillator.setFrequency(frequency);
    if constexpr (kWave == Wave::kSaw) {
      oscOut = oscillator.nextSawSample();
    } else if constexpr (kWave == Wave::kSquare) {
      oscOut = oscillator.nextSquareSample();
    } else {
      oscOut = oscillator.PolyBLEPOscillator::nextSample();
    }

    // Filter: envelope and accent move the cutoff; above a cutoff of 0.17 the feedback follows.
    const double envelope = filterEnvSmoother.process(filterEnvelope.nextSample() * envMod);
    const double mod = envelope * 0.8 + accentLevel * accentAmount;
    filter.cutoffMod = mod;
    if (filter.cutoff > 0.17) {
      filter.feedback = std::max(std::min((filter.cutoff - 0.17) * 1.2 + (mod + filter.resonance), 2.8), 0.9);
    }
    filterOut = filter.process(oscOut * inputLevel);

    // Level and output.
    ampLevel = ampSmoother.process(ampEnvelope.nextSample() * 0.8 + (accentLevel + accentLevel) * accentAmount);
    return limiter.process(filterOut * 0.7) * ampLevel;
  };

  for (int i = 0; i < nFrames;) {
    // A run of samples at which nothing but the sound happens: no message is due and no envelope
    // that advances changes stage, so the slide state holds and the envelopes' curves run in
    // locals.
    uint64_t quiet = static_cast<uint64_t>(nFrames - i);
    quiet = std::min(quiet, nextDue > counter ? static_cast<uint64_t>(nextDue - counter) : 0);
    quiet = std::min(quiet, mAmpEnvelope.samplesBeforeStageChange());
    quiet = std::min(quiet, mFilterEnvelope.samplesBeforeStageChange());
    if (accentVelocity) quiet = std::min(quiet, mAccentEnvelope.samplesBeforeStageChange());
    if (quiet > 0) {
      const bool regular = !slideVelocity || mAmpEnvelope.currentStage == EnvelopeGenerator::StageAttack;
      noRetrigger = !regular;
      EnvelopeGenerator::Segment accentSegment = mAccentEnvelope.beginSegment();
      EnvelopeGenerator::Segment filterSegment = mFilterEnvelope.beginSegment();
      EnvelopeGenerator::Segment ampSegment = mAmpEnvelope.beginSegment();
      const int end = i + static_cast<int>(quiet);
      const bool glides = !regular || prevSlide;
      for (; i < end; ++i) write(i, voiceSample(glides, accentSegment, filterSegment, ampSegment));
      mAccentEnvelope.endSegment(accentSegment, accentVelocity ? quiet : 0);
      mFilterEnvelope.endSegment(filterSegment, quiet);
      mAmpEnvelope.endSegment(ampSegment, quiet);
      counter += static_cast<int32_t>(quiet);
    }
    if (i >= nFrames) break;

    // One sample as it comes: notes due at this sample (the slots see the slide state of the
    // previous sample), stage changes.
    if (counter >= nextDue) {
      mNoRetrigger = noRetrigger;
      mMIDIReceiver.mOffset = counter;
      mMIDIReceiver.advance();
      counter = mMIDIReceiver.mOffset;
      oscillator.muted = mOscillator.muted;
      readNoteState();
    } else if (counter < INT32_MAX) {
      ++counter;
    }
    // Slide state: a slide note past the amplitude attack holds the envelopes.
    const bool regular = !slideVelocity || mAmpEnvelope.currentStage == EnvelopeGenerator::StageAttack;
    noRetrigger = !regular;
    // The amplitude envelope's end mutes the oscillator from the next sample on.
    const EnvelopeGenerator::EnvelopeStage ampStage = mAmpEnvelope.currentStage;
    write(i, voiceSample(!regular || prevSlide, mAccentEnvelope, mFilterEnvelope, mAmpEnvelope));
    if (mAmpEnvelope.currentStage != ampStage) oscillator.muted = mOscillator.muted;
    ++i;
  }

  mOscillator = oscillator;
  mFilter = filter;
  mAmpSmoother = ampSmoother;
  mFilterEnvSmoother = filterEnvSmoother;
  mAccentSmoother = accentSmoother;
  mCurrentFrequency = currentFrequency;
  mFilterOut = filterOut;
  mOscOut = oscOut;
  mAmpLevel = ampLevel;
  mAccentLevel = accentLevel;
  mBendFactor = bendFactor;
  mNoRetrigger = noRetrigger;
  mMIDIReceiver.mOffset = counter;
}

// The oscillator's mode is chosen once per block (it changes only between blocks), so that the
// block's loop holds only the code of its waveform. The loop writes both channels: a missing one
// gets the other's samples a second time, and with neither the block still renders, piece by
// piece into a buffer of our own, so that the voice keeps time with the host.
template <class Sample>
void VeskNimbo::RenderBlock(Sample* left, Sample* right, int nFrames) {
  const auto render = [this](Sample* l, Sample* r, int n) {
    switch (mOscillator.mode) {
      case Saw:
        RenderVoice<Wave::kSaw>(l, r, n);
        break;
      case Square:
        RenderVoice<Wave::kSquare>(l, r, n);
        break;
      default:
        RenderVoice<Wave::kOther>(l, r, n);
        break;
    }
  };
  if (left == nullptr) left = right;
  if (right == nullptr) right = left;
  if (nFrames <= 0) {
    // Nothing to render: the voice stays exactly as it is.
  } else if (left != nullptr) {
    render(left, right, nFrames);
  } else {
    constexpr int kPiece = 64;
    Sample dropped[kPiece];
    for (int done = 0; done < nFrames; done += kPiece) render(dropped, dropped, std::min(kPiece, nFrames - done));
  }
  mMIDIReceiver.endBlock(std::max(nFrames, 0));
}

void VeskNimbo::ProcessBlock(sample** /*inputs*/, sample** outputs, int nFrames) {
  RenderBlock(outputs != nullptr ? outputs[0] : nullptr, outputs != nullptr ? outputs[1] : nullptr, nFrames);
}

// Each sample is rounded to float where it is made: the same samples as ProcessBlock's, rounded,
// without a pass over double buffers.
bool VeskNimbo::ProcessBlockFloat(float** /*inputs*/, float** outputs, int nFrames) {
  RenderBlock(outputs != nullptr ? outputs[0] : nullptr, outputs != nullptr ? outputs[1] : nullptr, nFrames);
  return true;
}

void VeskNimbo::onNoteOn(int /*note*/, int /*velocity*/) {
  mAccentEnvelope.enterStage(EnvelopeGenerator::StageAttack);
  // A slide state that meets a released or finished envelope has nothing left to hold: the note
  // starts the envelopes again (otherwise a slide note released during its attack would keep every
  // following note silent).
  const EnvelopeGenerator::EnvelopeStage ampStage = mAmpEnvelope.currentStage;
  const bool ampIdle = ampStage == EnvelopeGenerator::StageRelease || ampStage == EnvelopeGenerator::StageOff;
  if (!mNoRetrigger || ampIdle) {
    mAmpEnvelope.enterStage(EnvelopeGenerator::StageAttack);
    mFilterEnvelope.enterStage(EnvelopeGenerator::StageAttack);
  }
}

void VeskNimbo::onNoteOff(int /*note*/, int velocity) {
  mAccentEnvelope.enterStage(EnvelopeGenerator::StageRelease);
  // A slide note's note-off leaves the envelopes running, so the next note glides instead of
  // retriggering.
  if (!mNoRetrigger && mAmpEnvelope.currentStage != EnvelopeGenerator::StageOff) {
    mAmpEnvelope.enterStage(EnvelopeGenerator::StageRelease);
    mFilterEnvelope.enterStage(EnvelopeGenerator::StageRelease);
  }
  mReleasedVelocity = velocity;
}

void VeskNimbo::onBeganEnvelopeCycle() { mOscillator.muted = false; }

void VeskNimbo::onFinishedEnvelopeCycle() { mOscillator.muted = true; }

// ---------------------------------------------------------------------------------------------
// Sample rate and parameters

void VeskNimbo::OnReset() {
  // Once, when the host first sets up processing; later resets find the room made.
  mMIDIReceiver.mMidiQueue.Reserve(kMidiMessagesPerBlock);

  // A rate the voice is not run at (below 8 kHz, not finite, beyond 32 bits) keeps the previous one.
  const double hostRate = GetSampleRate();
  if (!IsServedSampleRate(hostRate)) return;

  mSampleRate = static_cast<int32_t>(hostRate);
  const double rate = static_cast<double>(mSampleRate);
  mOscillator.setSampleRate(rate);
  mAmpEnvelope.setSampleRate(rate);
  mFilterEnvelope.setSampleRate(rate);
  mAccentEnvelope.setSampleRate(rate);
  mFilter.sampleRate = mSampleRate;
  mFilter.maxCutoff = rate >= kFullCutoffRate ? 0.7 : 0.7 * rate / kFullCutoffRate;
  // Smoothing over about 100 samples at 44100 Hz, 2.27 ms at any rate.
  mAmpSmoother.coefficient = 441.0 / rate;
  mFilterEnvSmoother.coefficient = 441.0 / rate;
  mAccentSmoother.coefficient = 441.0 / rate;
  mGlideCoefficient = kGlideRate / rate;
}

void VeskNimbo::ApplyFeedbackRule() {
  double feedback = mFilter.resonance;
  if (mFilter.cutoff > 0.17) feedback = (mFilter.resonance + mFilter.cutoffMod) + (mFilter.cutoff - 0.17) * 1.2;
  mFilter.feedback = std::max(std::min(feedback, 2.8), 0.9);
}

void VeskNimbo::OnParamChange(int paramIdx) {
  const IParam* param = GetParam(paramIdx);
  if (param == nullptr) return;
  const double value = param->Value();  // stored in range by the framework
  switch (paramIdx) {
    case kTune:
      mTuneFactor = value < 1.0 ? value * 0.5 + 0.5 : value;
      break;
    case kWaveform:
      mWaveform = static_cast<int32_t>(value);
      mOscillator.setMode(mWaveform == 1 ? Saw : Square);
      break;
    case kCutoff:
      mFilter.cutoff = value;
      ApplyFeedbackRule();
      break;
    case kResonance:
      mFilter.resonance = value;
      ApplyFeedbackRule();
      break;
    case kEnvMod:
      mEnvMod = value;
      break;
    case kDecay:
      mFilterEnvelope.setStageValue(EnvelopeGenerator::StageDecay, value);
      break;
    case kAccent:
      mAccentAmount = value;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Instance creation: one construction at a time in the process, whichever host format asks.

IPlug* MakePlug(const InstanceInfo& info) {
  static WDL_Mutex sMutex;
  WDL_MutexLock lock(&sMutex);
  try {
    return new VeskNimbo(info);
  } catch (...) {
    return nullptr;  // the storage is freed by the failed new; the lock is released on return
  }
}

// ---------------------------------------------------------------------------------------------
// VST 3 registration values: the VST 3 layer's factory builds its records from them.

constexpr vst3::ModuleIdentity vst3::kModuleIdentity = {
  "VeskMusic",                                              // factory vendor
  VESK_MAKER_URL,                                           // factory URL
  VESK_MAKER_EMAIL,                                         // factory e-mail
  16,                                                       // factory flags: unicode
  { 0xF2AEE70D, 0x00DE4F4E, FourCC("VesK"), FourCC("Nm4x") },  // class identifier
  0x7FFFFFFF,                                               // any number of instances
  "Audio Module Class",
  "VeskNimbo",
  2,                                                        // simple mode supported
  "Instrument|Synth",
  "",                                                       // class vendor: from the factory
  "3.0.0",
  "VST 3.7.4",
};
