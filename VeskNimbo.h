// VeskNimbo.h — the VeskNimbo plug-in: one monophonic voice with slide and accent chosen per note
// by the MIDI velocity, its configuration record and parameters. Its VST 3 registration values are
// vst3::kModuleIdentity (Vst3ModuleIdentity.h), defined at the end of VeskNimbo.cpp.
#pragma once

#include <cstdint>

#include "Config.h"
#include "EnvelopeGenerator.h"
#include "Filter.h"
#include "IPlugBase.h"
#include "Limiter.h"
#include "MIDIReceiver.h"
#include "PolyBLEPOscillator.h"
#include "Smooth.h"

// Parameter indices: the same numbers for the plug-in, the editor, the tests and the hosts.
enum EParams : int {
  kTune = 0,       // frequency factor selector: 0 one octave down, 1 unchanged, 2 one octave up
  kWaveform,       // 1 saw, 2 square
  kCutoff,         // filter cutoff, fraction of 7000 Hz
  kResonance,      // base of the filter feedback
  kEnvMod,         // depth of the filter envelope
  kDecay,          // filter envelope decay, seconds
  kAccent,         // depth of the accent
  kNumParams
};

// The bundle identifier of the deliverable the plug-in is linked into, from the one source its build
// picks (Product.cmake): "com.VeskMusic.vst3.VeskNimbo" in the macOS and Linux VST 3 modules
// (VeskNimboBundleID.cpp), empty in the Windows VST 3 module and the AAX description
// (VeskNimboBundleIDNone.cpp).
extern const char kVeskNimboBundleID[];

// The configuration record; the AAX description takes the version, the two codes and the channel
// layout from here as well.
constexpr Config MakeVeskNimboConfig() {
  Config config;
  config.nParams = kNumParams;
  config.nPresets = 1;
  config.channelIOStr = "0-2";
  config.pluginName = "VeskNimbo";
  config.productName = "VeskNimbo";
  config.mfrName = "VeskMusic";
  config.vendorVersion = 0x00030000;  // 3.0.0
  config.uniqueID = static_cast<int>(FourCC("Nm4x"));
  config.mfrID = static_cast<int>(FourCC("VesK"));
  config.latency = 0;
  config.plugDoesMidiIn = true;
  config.plugDoesMidiOut = false;
  config.plugDoesMPE = false;
  config.plugDoesChunks = false;
  config.plugType = 1;  // instrument
  config.plugHasUI = true;
  config.plugWidth = 600;
  config.plugHeight = 190;
  config.plugMinWidth = 300;
  config.plugMaxWidth = 1200;
  config.plugMinHeight = 95;
  config.plugMaxHeight = 380;
  config.plugHostResize = false;
  config.bundleID = kVeskNimboBundleID;
  return config;
}
inline constexpr Config kVeskNimboConfig = MakeVeskNimboConfig();

// The maker's addresses, fixed when the plug-in is built (VESK_MAKER_URL, VESK_MAKER_EMAIL).
extern const char* const kMakerWebSite;  // ends with '/'
extern const char* const kProductPage;   // the web site + "vesk-nimbo/"
extern const char* const kMakerEmail;

// The synthesizer. Created only through MakePlug.
//
// Threads: ProcessBlock, ProcessMidiMsg and the four slots run on the audio thread. OnParamChange
// runs there too while audio runs (the framework defers changes from other threads to the start of
// the next block), and on the main thread otherwise; OnReset runs outside process calls. So every
// member is written by one thread at a time and needs no lock or atomic. The framework calls
// OnParamChange once per new value, so a "Decay" change rescales a running decay once.
//
// Slide: a note with a slide velocity (1-10 or 127) that is held past the amplitude attack keeps
// the amplitude and filter envelopes running after its release, and the next note glides to its
// pitch instead of retriggering. Accent: velocities 101-127 open the filter and lift the level.
class VeskNimbo final : public IPlug {
public:
  explicit VeskNimbo(const InstanceInfo& info);
  ~VeskNimbo() override;

  // Applies the stored value of one parameter to the voice. Audio thread while audio runs, else
  // the thread that changed the value. Unknown indices do nothing.
  void OnParamChange(int paramIdx) override;
  using IPlugAPIBase::OnParamChange;
  // Renders the voice into both output channels (inputs are never read). Audio thread, after this
  // block's parameter changes and MIDI. A block of no samples writes nothing; a null output array
  // renders without writing.
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override;
  // The same block into single-precision outputs, for 32-bit hosts; always renders (true).
  bool ProcessBlockFloat(float** inputs, float** outputs, int nFrames) override;
  // Queues note-on, note-off and pitch-wheel messages for their sample. Audio thread.
  void ProcessMidiMsg(const IMidiMsg& msg) override;
  // Takes the host's sample rate, truncated to whole hertz; clears nothing. A rate below 8 kHz, not
  // finite or beyond 32 bits keeps the previous one. Below 32 kHz the filter's highest cutoff
  // follows the rate down. The first reset makes the MIDI queue's room for a crowded block.
  // Outside process calls.
  void OnReset() override;

  // Slots of the note receiver's and the amplitude envelope's signals; audio thread.
  void onNoteOn(int note, int velocity);
  void onNoteOff(int note, int velocity);
  void onBeganEnvelopeCycle();
  void onFinishedEnvelopeCycle();

  // 0-10 (compared unsigned, so -1 is not) and 127.
  static constexpr bool IsSlideVelocity(int velocity) {
    return static_cast<uint32_t>(velocity) < 11u || velocity == 127;
  }
  static constexpr bool IsAccentVelocity(int velocity) { return velocity >= 101; }

  // The voice. Public so that tests and tools can watch it; only the threads named above write it.
  PolyBLEPOscillator mOscillator;     // the only sound source; muted between envelope cycles
  MIDIReceiver mMIDIReceiver;         // note intake, note stack, pitch bend, note signals
  EnvelopeGenerator mAmpEnvelope;     // level envelope; its signals mute and unmute the oscillator
  Filter mFilter;                     // resonant low-pass
  EnvelopeGenerator mFilterEnvelope;  // cutoff envelope; decay time is "Decay"
  EnvelopeGenerator mAccentEnvelope;  // accent envelope; advances on accent samples only
  Limiter mLimiter;                   // output soft limiter
  Smooth mAmpSmoother;                // smooths the amplitude signal
  Smooth mFilterEnvSmoother;          // smooths filter envelope times "EnvMod"
  Smooth mAccentSmoother;             // smooths the accent envelope
  double mEnvMod = 0.07;              // "EnvMod"
  int32_t mWaveform = 1;              // "Waveform": 1 saw, 2 square
  double mCurrentFrequency = -1.0;    // glide state, Hz, before tune and bend; below 0: no pitch yet
  double mTuneFactor = 1.0;           // frequency factor from "Tune"
  double mOscOut = 0.0;               // oscillator sample of the current sample
  double mFilterOut = 0.0;            // filter output; the previous sample's value feeds the pitch
  double mAmpLevel = 0.0;             // smoothed amplitude of the current sample
  double mBendFactor = 1.0;           // frequency factor of the pitch wheel
  double mAccentAmount = 0.0;         // "Accent"
  double mAccentLevel = 0.0;          // accent signal of the current sample
  bool mNoRetrigger = false;          // slide state: note events leave the amp and filter envelopes alone
  int32_t mReleasedVelocity = 0;      // velocity carried by the last noteOff signal
  double mGlideCoefficient = 8.7964594312 / 44100;  // one-pole glide step per sample (~113.7 ms)
  int32_t mSampleRate = 44100;        // the host's rate truncated to whole hertz

private:
  // The filter feedback from cutoff, resonance and the last modulation, clamped to 0.9 ... 2.8.
  void ApplyFeedbackRule();

  // The oscillator's road through a block: the saw or the square inline, or any other mode through
  // its nextSample.
  enum class Wave { kSaw, kSquare, kOther };
  // ProcessBlock and ProcessBlockFloat: the block into both channels (Sample double or float), then
  // the receiver's end of block.
  template <class Sample> void RenderBlock(Sample* left, Sample* right, int nFrames);
  // The per-sample voice for one block.
  template <Wave kWave, class Sample> void RenderVoice(Sample* left, Sample* right, int nFrames);
};
