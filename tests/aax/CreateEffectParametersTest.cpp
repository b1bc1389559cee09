// VeskNimbo as an AAX host makes it: through the data-model create procedure, initialised by the
// host, updated by parameter identifier and rendered through the wrapper.
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AAXTestHost.h"
#include "RecordingHost.h"
#include "IPlugAAX.h"
#include "VeskNimbo.h"
#include "VeskNimboAAX.h"

namespace {

struct Instance {
  Instance() {
    data.reset(CreateEffectParameters());
    wrapper = dynamic_cast<IPlugAAX*>(data.get());
    synth = wrapper != nullptr ? dynamic_cast<VeskNimbo*>(&wrapper->GetPlug()) : nullptr;
  }
  void Render(RenderBlock& block) { wrapper->RenderAudio(block.Info(wrapper)); }

  TestController controller;
  std::unique_ptr<AAX_CEffectParameters> data;  // the host owns the instance through this base
  IPlugAAX* wrapper = nullptr;
  VeskNimbo* synth = nullptr;
};

// Without a note the filter's idle state leaves residues far below 1e-20; a played note sums to
// well above 1e-6 within a block.
constexpr double kInaudible = 1e-20;

double Energy(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return sum;
}

TEST(CreateEffectParameters, MakesAVeskNimboEachTime) {
  Instance a, b;
  ASSERT_NE(a.synth, nullptr);
  ASSERT_NE(b.synth, nullptr);
  EXPECT_NE(a.synth, b.synth);
}

// The AAX deliverable's configuration record carries no bundle identifier, where the Linux and macOS
// VST 3 modules' records carry one; the rest is the plug-in's record, as the description reads it.
TEST(CreateEffectParameters, RecordCarriesNoBundleIdentifier) {
  Instance instance;
  ASSERT_NE(instance.synth, nullptr);
  const Config& config = instance.synth->GetConfig();
  EXPECT_STREQ(config.bundleID, "");
  EXPECT_STREQ(config.pluginName, "VeskNimbo");
  EXPECT_EQ(static_cast<AAX_CTypeID>(config.uniqueID), kVeskNimboAAX.productID);
  EXPECT_EQ(static_cast<uint32_t>(config.vendorVersion), kVeskNimboAAX.packageVersion);
}

TEST(CreateEffectParameters, RegistersTheSevenParametersBesideMasterBypass) {
  Instance instance;
  ASSERT_NE(instance.synth, nullptr);
  ASSERT_EQ(instance.data->Initialize(&instance.controller), AAX_SUCCESS);
  const char* kNames[] = {"Tune", "Waveform", "Cutoff", "Resonance", "EnvMod", "Decay", "Accent"};
  ASSERT_EQ(instance.data->GetNumberOfParameters(), 8);
  for (int i = 0; i < kNumParams; ++i) {
    SCOPED_TRACE(i);
    const AAX_CParameterInfo* info = instance.data->GetParameterInfo(i);
    EXPECT_EQ(info->mID, std::to_string(i + 1));  // "1" … "7"
    EXPECT_EQ(info->mName, kNames[i]);
  }
  EXPECT_EQ(instance.data->GetParameterInfo(7)->mID, "Master Bypass");
  // The defaults as normalised positions: "Tune" 0.5, "Cutoff" the square root of 1/12.
  double tune = 0.0, cutoff = 0.0;
  EXPECT_EQ(instance.data->GetParameterNormalizedValue("1", &tune), AAX_SUCCESS);
  EXPECT_EQ(instance.data->GetParameterNormalizedValue("3", &cutoff), AAX_SUCCESS);
  EXPECT_NEAR(tune, 0.5, 1e-12);
  EXPECT_NEAR(cutoff, std::sqrt(1.0 / 12.0), 1e-12);
}

// Initialisation takes the host's rate and resets, but applies no parameter: the voice keeps the
// members' initial values (EnvMod 0.07, cutoff 0.99, resonance 0.0, filter decay 0.5 s), not the
// parameter defaults, until the host's first updates. Each update applies only its own parameter.
TEST(CreateEffectParameters, VoiceKeepsItsInitialValuesUntilTheFirstUpdate) {
  Instance instance;
  ASSERT_NE(instance.synth, nullptr);
  VeskNimbo& synth = *instance.synth;
  ASSERT_EQ(instance.data->Initialize(&instance.controller), AAX_SUCCESS);
  EXPECT_EQ(synth.mSampleRate, 48000);
  EXPECT_NEAR(synth.mGlideCoefficient, 8.7964594312 / 48000.0, 1e-15);

  RenderBlock silent(256);
  instance.Render(silent);
  EXPECT_NEAR(synth.mEnvMod, 0.07, 1e-12);
  EXPECT_NEAR(synth.mFilter.cutoff, 0.99, 1e-12);
  EXPECT_NEAR(synth.mFilter.resonance, 0.0, 1e-12);
  EXPECT_NEAR(synth.mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 0.5, 1e-12);
  for (int ch = 0; ch < 2; ++ch) EXPECT_LT(Energy(silent.Output(ch)), kInaudible);  // no note

  // "Cutoff" at half travel: 0.02 + 0.48 × 0.25.
  ASSERT_EQ(instance.data->UpdateParameterNormalizedValue("3", 0.5, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  RenderBlock next(256);
  instance.Render(next);
  EXPECT_NEAR(synth.mFilter.cutoff, 0.14, 1e-12);
  EXPECT_NEAR(synth.mEnvMod, 0.07, 1e-12);
  EXPECT_NEAR(synth.mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 0.5, 1e-12);
}

// A note plays through the render call into both channels alike; master bypass silences the
// instrument; the note-off lets it decay.
TEST(CreateEffectParameters, RendersThroughTheWrapper) {
  Instance instance;
  ASSERT_NE(instance.synth, nullptr);
  ASSERT_EQ(instance.data->Initialize(&instance.controller), AAX_SUCCESS);

  RenderBlock note(512);
  note.AddMidi(10, 0x90, 45, 100);
  instance.Render(note);
  EXPECT_GT(Energy(note.Output(0)), 1e-6);
  EXPECT_EQ(note.Output(0), note.Output(1));
  for (int i = 0; i < 10; ++i) EXPECT_LT(std::fabs(note.Output(0)[static_cast<size_t>(i)]), 1e-9f) << i;  // before the note
  for (float s : note.Output(0)) ASSERT_TRUE(std::isfinite(s) && std::fabs(s) <= 2.0f);

  ASSERT_EQ(instance.data->UpdateParameterNormalizedValue("Master Bypass", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  // Notes played while bypassed are taken at their samples, not kept for later: a long bypass
  // neither grows the note queue nor fires a burst of notes when it ends.
  for (int block = 0; block < 40; ++block) {
    RenderBlock bypassed(512);
    for (uint32_t n = 0; n < 16; ++n) {
      bypassed.AddMidi(n * 32, 0x90, static_cast<uint8_t>(60 + n), 90);
      bypassed.AddMidi(n * 32 + 16, 0x80, static_cast<uint8_t>(60 + n), 0);
    }
    instance.Render(bypassed);
    EXPECT_EQ(Energy(bypassed.Output(0)), 0.0);
    EXPECT_EQ(Energy(bypassed.Output(1)), 0.0);
    ASSERT_TRUE(instance.synth->mMIDIReceiver.mMidiQueue.Empty()) << "block " << block;
  }

  ASSERT_EQ(instance.data->UpdateParameterNormalizedValue("Master Bypass", 0.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  RenderBlock held(512);
  instance.Render(held);
  EXPECT_GT(Energy(held.Output(0)), 1e-6);
  EXPECT_EQ(held.Output(0), held.Output(1));
}

// A host state restore brings every value, and the parameter pass applies them all before the
// next block.
TEST(CreateEffectParameters, StateRestoreAppliesEveryParameter) {
  Instance source;
  ASSERT_NE(source.synth, nullptr);
  uint32_t size = 0;
  ASSERT_EQ(source.data->GetChunkSize(IPlugAAX::kStateChunkID, &size), AAX_SUCCESS);
  ASSERT_EQ(size, 7u * 8u);
  std::vector<uint8_t> state(size);
  ASSERT_EQ(source.data->GetChunk(IPlugAAX::kStateChunkID, state.data(), size), AAX_SUCCESS);

  Instance target;
  ASSERT_EQ(target.data->Initialize(&target.controller), AAX_SUCCESS);
  ASSERT_EQ(target.data->SetChunk(IPlugAAX::kStateChunkID, state.data(), size), AAX_SUCCESS);
  RenderBlock block(64);
  target.Render(block);
  const VeskNimbo& synth = *target.synth;
  EXPECT_NEAR(synth.mEnvMod, 0.26, 1e-12);
  EXPECT_NEAR(synth.mFilter.cutoff, 0.06, 1e-12);
  EXPECT_NEAR(synth.mFilter.resonance, 1.47, 1e-12);
  EXPECT_NEAR(synth.mFilter.feedback, 1.47, 1e-12);
  EXPECT_NEAR(synth.mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 0.6, 1e-12);
  EXPECT_NEAR(synth.mTuneFactor, 1.0, 1e-12);
  EXPECT_EQ(synth.mWaveform, 1);
}

// The host makes the instance and its editor through the procedures the description registered.
TEST(CreateEffectParameters, HostUsesTheRegisteredProcedures) {
  CallLog log;
  RecordingCollection collection(log);
  ASSERT_EQ(DescribeAAXEffect(&collection), AAX_SUCCESS);
  ASSERT_NE(collection.addedEffect, nullptr);
  void* makeData = nullptr;
  void* makeEditor = nullptr;
  for (const auto& [proc, id] : collection.addedEffect->procs) {
    if (id == kAAX_ProcPtrID_Create_EffectParameters) makeData = proc;
    if (id == kAAX_ProcPtrID_Create_EffectGUI) makeEditor = proc;
  }
  ASSERT_NE(makeData, nullptr);
  ASSERT_NE(makeEditor, nullptr);

  std::unique_ptr<AAX_CEffectParameters> data(reinterpret_cast<AAX_CEffectParameters* (*)()>(makeData)());
  ASSERT_NE(data, nullptr);
  auto* wrapper = dynamic_cast<IPlugAAX*>(data.get());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_NE(dynamic_cast<VeskNimbo*>(&wrapper->GetPlug()), nullptr);

  std::unique_ptr<AAX_IEffectGUI> gui(reinterpret_cast<AAX_IEffectGUI* (*)()>(makeEditor)());
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(gui->Initialize(data.get()), AAX_SUCCESS);
  EXPECT_EQ(static_cast<AAX_CEffectGUI_IPLUG*>(gui.get())->GetPlug(), &wrapper->GetPlug());
}

// The host updates parameters, restores state and edits from its main thread while the audio
// thread renders; the wrapper hands every change to the voice on the audio thread, so the voice
// is never written from two threads (ThreadSanitizer checks this in the tsan build). After a last
// block the voice holds the values last stored.
TEST(AAXThreads, HostChangesWhileRendering) {
  Instance instance;
  ASSERT_NE(instance.synth, nullptr);
  ASSERT_EQ(instance.data->Initialize(&instance.controller), AAX_SUCCESS);
  uint32_t size = 0;
  ASSERT_EQ(instance.data->GetChunkSize(IPlugAAX::kStateChunkID, &size), AAX_SUCCESS);
  std::vector<uint8_t> state(size);
  ASSERT_EQ(instance.data->GetChunk(IPlugAAX::kStateChunkID, state.data(), size), AAX_SUCCESS);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int b = 0; b < 400; ++b) {
      RenderBlock block(64);
      if (b % 40 == 0) block.AddMidi(0, 0x90, 40 + b % 12, b % 80 == 0 ? 127 : 100);
      if (b % 40 == 20) block.AddMidi(0, 0x80, 40 + (b - 20) % 12, 0);
      instance.Render(block);
    }
    done = true;
  });
  // At least a few rounds, state restores among them, even when the audio thread ends first.
  for (int k = 0; !done || k < 40; ++k) {
    instance.data->UpdateParameterNormalizedValue(std::to_string(1 + k % 7).c_str(), (k % 11) / 10.0,
                                                  AAX_eUpdateSource_Parameter);
    if (k % 13 == 0) instance.data->SetChunk(IPlugAAX::kStateChunkID, state.data(), size);
    if (k % 17 == 0) instance.synth->SendParameterValueFromUI(kDecay, (k % 5) / 4.0);
    if (k % 19 == 0)
      instance.data->UpdateParameterNormalizedValue("Master Bypass", (k / 19) % 2, AAX_eUpdateSource_Parameter);
    if (k % 64 == 0) std::this_thread::yield();
  }
  audio.join();

  RenderBlock last(16);
  instance.Render(last);
  const VeskNimbo& synth = *instance.synth;
  EXPECT_DOUBLE_EQ(synth.mFilter.cutoff, synth.GetParam(kCutoff)->Value());
  EXPECT_DOUBLE_EQ(synth.mFilter.resonance, synth.GetParam(kResonance)->Value());
  EXPECT_DOUBLE_EQ(synth.mEnvMod, synth.GetParam(kEnvMod)->Value());
  EXPECT_DOUBLE_EQ(synth.mAccentAmount, synth.GetParam(kAccent)->Value());
  EXPECT_DOUBLE_EQ(synth.mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], synth.GetParam(kDecay)->Value());
  EXPECT_EQ(synth.mWaveform, synth.GetParam(kWaveform)->Int());
  for (float s : last.Output(0)) ASSERT_TRUE(std::isfinite(s));
}

}  // namespace
