// The AAX wrapper in framework terms, seen from a small probe plug-in: set-up without parameter
// changes, host updates by identifier, the render call's order, master bypass, state, editor
// edits and the editor object.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AAXTestHost.h"
#include "IPlugAAX.h"

namespace {

using Events = std::vector<std::string>;

Config ProbeConfig(const char* layout) {
  Config config;
  config.nParams = 3;
  config.channelIOStr = layout;
  config.pluginName = "Probe";
  config.plugDoesMidiIn = true;
  return config;
}

// Logs every hook with what it sees. ProcessBlock writes input + 0.25 × (channel + 1).
class ProbePlug : public IPlug {
public:
  explicit ProbePlug(const char* layout = "0-2") : IPlug(InstanceInfo(), ProbeConfig(layout)) {
    GetParam(0)->InitDouble("Gain", 0.5, 0.0, 1.0, 0.001);
    GetParam(1)->InitInt("Mode", 1, 1, 2);
    GetParam(2)->InitDouble("Time", 0.6, 0.6, 7.0, 0.001, "", 0, "", IParam::ShapePowCurve(2.0));
  }
  void OnParamChange(int paramIdx) override {
    events.push_back("param " + std::to_string(paramIdx) + " " + std::to_string(GetParam(paramIdx)->Value()));
  }
  using IPlugAPIBase::OnParamChange;
  void OnReset() override {
    events.push_back("reset " + std::to_string(static_cast<int>(GetSampleRate())) + " " + std::to_string(GetBlockSize()));
  }
  void ProcessMidiMsg(const IMidiMsg& msg) override {
    events.push_back("midi " + std::to_string(msg.mStatus) + " " + std::to_string(msg.mData1) + " " +
                     std::to_string(msg.mData2) + " @" + std::to_string(msg.mOffset));
  }
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override {
    events.push_back("block " + std::to_string(nFrames));
    for (int c = 0; c < MaxNChannels(kOutput); ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = (c < MaxNChannels(kInput) ? inputs[c][i] : 0.0) + 0.25 * (c + 1);
  }
  Events events;
};

struct Probe {
  explicit Probe(const char* layout = "0-2") {
    auto owned = std::make_unique<ProbePlug>(layout);
    plug = owned.get();
    wrapper = std::make_unique<IPlugAAX>(std::move(owned));
  }
  AAX_Result Init() { return wrapper->Initialize(&controller); }
  Events TakeEvents() { Events taken; taken.swap(plug->events); return taken; }

  TestController controller;
  ProbePlug* plug = nullptr;
  std::unique_ptr<IPlugAAX> wrapper;
};

TEST(IPlugAAX, IdentifiersAreTheIndexPlusOne) {
  EXPECT_EQ(AAXParamIDForIndex(0), "1");
  EXPECT_EQ(AAXParamIDForIndex(6), "7");
  EXPECT_EQ(AAXParamIDForIndex(11), "12");
  struct Case { const char* id; int index; };
  const Case kCases[] = {{"1", 0}, {"7", 6}, {"12", 11}, {"0", -1}, {"01", -1}, {"+1", -1}, {"-1", -1},
                         {"1x", -1}, {" 1", -1}, {"", -1}, {"Tune", -1}, {"Master Bypass", -1},
                         {"99999999999999999999", -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(AAXParamIndexForID(c.id), c.index);
  }
  EXPECT_EQ(AAXParamIndexForID(nullptr), -1);
}

// Initialisation registers the parameters, takes the host's rate and resets, and calls no
// OnParamChange: the plug-in keeps its own initial values.
TEST(IPlugAAX, InitializeRegistersParametersAndResetsOnly) {
  Probe probe;
  ASSERT_EQ(probe.Init(), AAX_SUCCESS);
  EXPECT_EQ(probe.TakeEvents(), (Events{"reset 48000 1024"}));
  ASSERT_EQ(probe.wrapper->GetNumberOfParameters(), 4);
  const char* ids[] = {"1", "2", "3", "Master Bypass"};
  const char* names[] = {"Gain", "Mode", "Time", "Master Bypass"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(probe.wrapper->GetParameterInfo(i)->mID, ids[i]);
    EXPECT_EQ(probe.wrapper->GetParameterInfo(i)->mName, names[i]);
  }
  EXPECT_DOUBLE_EQ(probe.wrapper->GetParameterInfo(0)->mDefaultNormalized, 0.5);
  EXPECT_EQ(probe.wrapper->GetParameterInfo(1)->mNumSteps, 1);
  EXPECT_EQ(probe.wrapper->FindParameter("Master Bypass"), probe.wrapper->GetParameterInfo(3));

  EXPECT_EQ(probe.wrapper->Initialize(&probe.controller), AAX_ERROR_INVALID_ARGUMENT);  // once only
  EXPECT_TRUE(probe.TakeEvents().empty());
  Probe unset;
  EXPECT_EQ(unset.wrapper->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_TRUE(unset.TakeEvents().empty());
}

TEST(IPlugAAX, UnusableHostRatesKeepThePreviousRate) {
  struct Case { double rate; AAX_Result result; int kept; };
  const Case kCases[] = {
    {96000.0, AAX_SUCCESS, 96000}, {44100.9, AAX_SUCCESS, 44100},  // the plug-in truncates
    {0.0, AAX_SUCCESS, 44100}, {-48000.0, AAX_SUCCESS, 44100},
    {7999.0, AAX_SUCCESS, 44100}, {2147483648.0, AAX_SUCCESS, 44100},  // not a rate the plug-in is run at
    {std::numeric_limits<double>::quiet_NaN(), AAX_SUCCESS, 44100},
    {std::numeric_limits<double>::infinity(), AAX_SUCCESS, 44100},
    {48000.0, AAX_ERROR_NOT_INITIALIZED, 44100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rate);
    Probe probe;
    probe.controller.rate = c.rate;
    probe.controller.rateResult = c.result;
    ASSERT_EQ(probe.Init(), AAX_SUCCESS);
    EXPECT_EQ(probe.TakeEvents(), (Events{"reset " + std::to_string(c.kept) + " 1024"}));
  }
}

// Host updates are stored and shown at once; the plug-in applies them at the start of the next
// render call, in index order, before the MIDI and the block.
TEST(IPlugAAX, HostUpdatesReachThePlugInBeforeTheNextBlock) {
  Probe probe;
  ASSERT_EQ(probe.Init(), AAX_SUCCESS);
  probe.TakeEvents();
  probe.plug->TakeParamsChangedForUI();

  EXPECT_EQ(probe.wrapper->UpdateParameterNormalizedValue("3", 0.5, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  EXPECT_EQ(probe.wrapper->UpdateParameterNormalizedValue("1", 0.25, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  double value = 0.0;
  EXPECT_EQ(probe.wrapper->GetParameterNormalizedValue("3", &value), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 0.5);
  EXPECT_DOUBLE_EQ(probe.plug->GetParam(2)->Value(), 2.2);  // 0.6 + 6.4 × 0.25
  EXPECT_EQ(probe.plug->TakeParamsChangedForUI(), 0b101u);
  EXPECT_TRUE(probe.TakeEvents().empty());

  RenderBlock block(64);
  block.AddMidi(3, 0x90, 60, 100);
  probe.wrapper->RenderAudio(block.Info(probe.wrapper.get()));
  EXPECT_EQ(probe.TakeEvents(), (Events{"param 0 0.250000", "param 2 2.200000", "midi 144 60 100 @3", "block 64"}));

  // Applied once only.
  RenderBlock next(64);
  probe.wrapper->RenderAudio(next.Info(probe.wrapper.get()));
  EXPECT_EQ(probe.TakeEvents(), (Events{"block 64"}));
}

TEST(IPlugAAX, UpdatesBeforeInitializeApplyAtOnce) {
  Probe probe;
  EXPECT_EQ(probe.wrapper->UpdateParameterNormalizedValue("2", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  EXPECT_EQ(probe.TakeEvents(), (Events{"param 1 2.000000"}));
}

TEST(IPlugAAX, RefusesUnknownIdentifiersAndNaN) {
  Probe probe;
  ASSERT_EQ(probe.Init(), AAX_SUCCESS);
  probe.TakeEvents();
  for (const char* id : {"0", "4", "01", "Gain", ""}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(probe.wrapper->UpdateParameterNormalizedValue(id, 0.5, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    double value = 0.0;
    EXPECT_EQ(probe.wrapper->GetParameterNormalizedValue(id, &value), AAX_ERROR_INVALID_PARAMETER_ID);
  }
  EXPECT_EQ(probe.wrapper->UpdateParameterNormalizedValue(nullptr, 0.5, AAX_eUpdateSource_Parameter), AAX_ERROR_NULL_OBJECT);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(probe.wrapper->UpdateParameterNormalizedValue("1", nan, AAX_eUpdateSource_Parameter), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(probe.wrapper->UpdateParameterNormalizedValue("Master Bypass", nan, AAX_eUpdateSource_Parameter),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_DOUBLE_EQ(probe.plug->GetParam(0)->Value(), 0.5);
  EXPECT_FALSE(probe.wrapper->IsBypassed());
  RenderBlock block(16);
  probe.wrapper->RenderAudio(block.Info(probe.wrapper.get()));
  EXPECT_EQ(probe.TakeEvents(), (Events{"block 16"}));
}

// A longer block than the known size: the size is stored and OnReset runs after the MIDI and
// before the block; equal or shorter blocks reset nothing.
TEST(IPlugAAX, LongerBlockResetsBeforeProcessing) {
  Probe probe;
  ASSERT_EQ(probe.Init(), AAX_SUCCESS);
  probe.TakeEvents();
  const int kSizes[] = {1024, 512, 2048, 2048, 4096, 1};
  const Events kExpected[] = {
    {"midi 128 60 0 @0", "block 1024"},
    {"midi 128 60 0 @0", "block 512"},
    {"midi 128 60 0 @0", "reset 48000 2048", "block 2048"},
    {"midi 128 60 0 @0", "block 2048"},
    {"midi 128 60 0 @0", "reset 48000 4096", "block 4096"},
    {"midi 128 60 0 @0", "block 1"},
  };
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    SCOPED_TRACE(kSizes[i]);
    RenderBlock block(kSizes[i]);
    block.AddMidi(0, 0x80, 60, 0);
    probe.wrapper->RenderAudio(block.Info(probe.wrapper.get()));
    EXPECT_EQ(probe.TakeEvents(), kExpected[i]);
    EXPECT_EQ(block.Output(1)[static_cast<size_t>(kSizes[i] - 1)], 0.5f);  // the whole block was written
  }
}

// Every packet reaches ProcessMidiMsg in order; empty packets are skipped and offsets past the
// block land on its last sample.
TEST(IPlugAAX, MidiPacketsBecomeMessages) {
  Probe probe;
  ASSERT_EQ(probe.Init(), AAX_SUCCESS);
  probe.TakeEvents();
  RenderBlock block(32);
  block.AddMidi(0, 0x90, 64, 127);
  block.AddMidi(5, 0xE0, 0, 64);
  block.AddMidi(7, 0x90, 1, 1, 0);          // empty
  block.AddMidi(9, 0xC0, 5, 77, 2);         // two bytes: the third is not read
  block.AddMidi(1000, 0x80, 64, 0);         // beyond the block
  probe.wrapper->RenderAudio(block.Info(probe.wrapper.get()));
  EXPECT_EQ(probe.TakeEvents(), (Events{"midi 144 64 127 @0", "midi 224 0 64 @5", "midi 192 5 0 @9",
                                        "midi 128 64 0 @31", "block 32"}));

  // No MIDI node, no samples, no context: nothing breaks.
  RenderBlock bare(8);
  AAX_SIPlugRenderInfo* info = bare.Info(probe.wrapper.get());
  info->mInputNode = nullptr;
  probe.wrapper->RenderAudio(info);
  EXPECT_EQ(probe.TakeEvents(), (Events{"block 8"}));
  RenderBlock empty(0);
  probe.wrapper->RenderAudio(empty.Info(probe.wrapper.get()));
  probe.wrapper->RenderAudio(nullptr);
  EXPECT_TRUE(probe.TakeEvents().empty());
}

// While "Master Bypass" is on, the block's output is not used: an instrument outputs silence, an
// effect its input. MIDI still reaches the plug-in.
TEST(IPlugAAX, MasterBypassPassesTheInputThrough) {
  struct Case { const char* layout; float bypassed; float processed; };
  const Case kCases[] = {{"0-2", 0.0f, 0.5f}, {"2-2", 0.5f, 1.0f}};  // input 0.5; channel 1 adds 0.5
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout);
    Probe probe(c.layout);
    ASSERT_EQ(probe.Init(), AAX_SUCCESS);
    probe.TakeEvents();
    EXPECT_EQ(probe.wrapper->UpdateParameterNormalizedValue("Master Bypass", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    double value = 0.0;
    EXPECT_EQ(probe.wrapper->GetParameterNormalizedValue("Master Bypass", &value), AAX_SUCCESS);
    EXPECT_EQ(value, 1.0);

    RenderBlock bypassed(16);
    bypassed.AddMidi(0, 0x90, 60, 100);
    probe.wrapper->RenderAudio(bypassed.Info(probe.wrapper.get()));
    // The block still runs, so the note is taken at its sample; its output is not used.
    EXPECT_EQ(probe.TakeEvents(), (Events{"midi 144 60 100 @0", "block 16"}));
    for (int ch = 0; ch < 2; ++ch)
      for (float s : bypassed.Output(ch)) ASSERT_EQ(s, c.bypassed);

    probe.wrapper->UpdateParameterNormalizedValue("Master Bypass", 0.0, AAX_eUpdateSource_Parameter);
    RenderBlock processed(16);
    probe.wrapper->RenderAudio(processed.Info(probe.wrapper.get()));
    EXPECT_EQ(probe.TakeEvents(), (Events{"block 16"}));
    EXPECT_EQ(processed.Output(1)[0], c.processed);
  }
}

// A state restore stores the values and ends with the framework's OnParamReset pass, at the next
// block; a chunk that cannot be read changes nothing.
TEST(IPlugAAX, StateRestoreEndsWithTheParameterPass) {
  Probe source;
  source.plug->GetParam(0)->Set(0.75);
  source.plug->GetParam(1)->Set(2.0);
  source.plug->GetParam(2)->Set(3.0);
  uint32_t size = 0;
  ASSERT_EQ(source.wrapper->GetChunkSize(IPlugAAX::kStateChunkID, &size), AAX_SUCCESS);
  ASSERT_EQ(size, 24u);
  std::vector<uint8_t> state(size);
  EXPECT_EQ(source.wrapper->GetChunk(IPlugAAX::kStateChunkID, state.data(), size - 1), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  ASSERT_EQ(source.wrapper->GetChunk(IPlugAAX::kStateChunkID, state.data(), size), AAX_SUCCESS);

  Probe target;
  ASSERT_EQ(target.Init(), AAX_SUCCESS);
  target.TakeEvents();
  // Refused: wrong identifier, truncated, missing.
  EXPECT_EQ(target.wrapper->SetChunk(FourCC("xxxx"), state.data(), size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(target.wrapper->SetChunk(IPlugAAX::kStateChunkID, state.data(), size - 1), AAX_ERROR_MALFORMED_CHUNK);
  EXPECT_EQ(target.wrapper->SetChunk(IPlugAAX::kStateChunkID, nullptr, size), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(target.wrapper->SetChunk(IPlugAAX::kStateChunkID, nullptr, 0), AAX_ERROR_MALFORMED_CHUNK);
  EXPECT_DOUBLE_EQ(target.plug->GetParam(0)->Value(), 0.5);
  EXPECT_TRUE(target.TakeEvents().empty());

  ASSERT_EQ(target.wrapper->SetChunk(IPlugAAX::kStateChunkID, state.data(), size), AAX_SUCCESS);
  RenderBlock block(8);
  target.wrapper->RenderAudio(block.Info(target.wrapper.get()));
  EXPECT_EQ(target.TakeEvents(), (Events{"param 0 0.750000", "param 1 2.000000", "param 2 3.000000", "block 8"}));
}

TEST(IPlugAAX, UninitializeAppliesWhatIsWaiting) {
  Probe probe;
  ASSERT_EQ(probe.Init(), AAX_SUCCESS);
  probe.TakeEvents();
  probe.wrapper->UpdateParameterNormalizedValue("1", 1.0, AAX_eUpdateSource_Parameter);
  EXPECT_EQ(probe.wrapper->Uninitialize(), AAX_SUCCESS);
  EXPECT_EQ(probe.TakeEvents(), (Events{"param 0 1.000000"}));
}

// Edits in the editor reach the host under the parameter's identifier.
TEST(IPlugAAX, EditorEditsReachTheHost) {
  Probe probe;
  ASSERT_EQ(probe.Init(), AAX_SUCCESS);
  probe.plug->BeginInformHostOfParamChangeFromUI(2);
  probe.plug->SendParameterValueFromUI(2, 0.5);
  probe.plug->EndInformHostOfParamChangeFromUI(2);
  EXPECT_EQ(probe.controller.edits, (std::vector<std::string>{"touch 3", "set 3 0.500000", "release 3"}));
}

// The render procedure the component registers finds each context's instance.
TEST(IPlugAAX, RenderProcedureRendersEveryContext) {
  Probe first, second;
  ASSERT_EQ(first.Init(), AAX_SUCCESS);
  ASSERT_EQ(second.Init(), AAX_SUCCESS);
  first.TakeEvents();
  second.TakeEvents();
  RenderBlock a(10), b(20), orphan(30);
  AAX_SIPlugRenderInfo* orphanInfo = orphan.Info(nullptr);
  void* contexts[] = {a.Info(first.wrapper.get()), orphanInfo, b.Info(second.wrapper.get()), nullptr};
  AAX_CIPlugParameters::StaticRenderAudio(contexts, contexts + 4);
  EXPECT_EQ(first.TakeEvents(), (Events{"block 10"}));
  EXPECT_EQ(second.TakeEvents(), (Events{"block 20"}));
  AAX_CIPlugParameters::StaticRenderAudio(nullptr, nullptr);
}

TEST(IPlugAAX, EditorObjectFindsItsInstance) {
  Probe probe;
  std::unique_ptr<AAX_IEffectGUI> gui(CreateEffectGUI());
  ASSERT_NE(gui, nullptr);
  auto* editor = dynamic_cast<AAX_CEffectGUI_IPLUG*>(gui.get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui->Initialize(probe.wrapper.get()), AAX_SUCCESS);
  EXPECT_EQ(editor->GetPlug(), probe.plug);
  EXPECT_EQ(gui->Uninitialize(), AAX_SUCCESS);
}

}  // namespace
