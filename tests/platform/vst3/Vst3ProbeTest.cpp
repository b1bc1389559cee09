// Vst3ProbeTest.cpp — the wrapper's translation, seen through the binary interface with the probe
// plug-in (ProbePlug.h tells how it reports): call order, parameters, events and pitch bend at
// their samples, state, bypass, and bad input from a host.
#include <cmath>
#include <cstring>

#include "ProbePlug.h"
#include "Vst3TestSupport.h"

namespace vst3test {
namespace {

using namespace probe;
using host::MemoryStream;

constexpr ParamID kBypassId = 0x62706173;
constexpr ParamID kPitchBendId = 0x70626E64;

class Vst3Probe : public ::testing::Test {
protected:
  void SetUp() override {
    module = LoadModule(kProbeBundle);
    ASSERT_NE(module, nullptr);
    plugin = MakeInstance(*module);
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->Setup(48000.0, 64, kSample64), kResultOk);
  }

  // One block; returns the plug-in's result.
  tresult Block(int32 n = 64) { return plugin->ProcessBlock(n); }
  double Report(int index) const { return plugin->Output64(1)[index]; }
  // The messages the probe saw in the last block: (offset, code) pairs.
  std::vector<std::pair<int, double>> Messages() const {
    std::vector<std::pair<int, double>> out;
    const double* left = plugin->Output64(0);
    for (int i = 0; left[i] != -1.0 && i + 1 < 64; i += 2) out.emplace_back(static_cast<int>(left[i]), left[i + 1]);
    return out;
  }
  void* Ctrl() const { return plugin->Controller(); }
  const IEditControllerVtbl& E() const { return Vtbl<IEditControllerVtbl>(plugin->Controller()); }
  const IComponentVtbl& C() const { return Vtbl<IComponentVtbl>(plugin->Component()); }
  const IAudioProcessorVtbl& P() const { return Vtbl<IAudioProcessorVtbl>(plugin->Processor()); }
  std::vector<uint8_t> State() {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(plugin->GetState(bytes), kResultOk);
    return bytes;
  }

  std::unique_ptr<PluginModule> module;
  std::unique_ptr<Vst3Instance> plugin;
};

using Pairs = std::vector<std::pair<int, double>>;

// initialize applies every parameter once (defaults, not members' values); setupProcessing stores
// rate and block size before OnReset; switching processing off resets again.
TEST_F(Vst3Probe, FollowsTheHostsCallOrder) {
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_EQ(Report(kParamChanges), 3);
  EXPECT_EQ(Report(kGain), 0.5);
  EXPECT_EQ(Report(kMode), 1);
  EXPECT_EQ(Report(kCurve), 1.0);
  EXPECT_EQ(Report(kResets), 1);
  EXPECT_EQ(Report(kRate), 48000.0);
  EXPECT_EQ(Report(kBlockSize), 64);
  EXPECT_EQ(Report(kFrames), 64);

  // setProcessing(false) resets once, the new setupProcessing once more.
  ASSERT_EQ(plugin->Setup(44100.0, 32, kSample64), kResultOk);
  ASSERT_EQ(Block(32), kResultOk);
  EXPECT_EQ(Report(kResets), 3);
  EXPECT_EQ(Report(kRate), 44100.0);
  EXPECT_EQ(Report(kBlockSize), 32);
  EXPECT_EQ(Report(kParamChanges), 3) << "set-up applies no parameter";
}

// The last point of each queue is applied for the whole block; plain values follow the shapes. A
// value the plug-in already has (Curve's 1.0, applied by initialize) calls no OnParamChange.
TEST_F(Vst3Probe, AppliesTheLastPointOfEachQueue) {
  auto& changes = plugin->Changes();
  changes.AddChange(kGain, 0, 0.1);
  changes.AddChange(kGain, 10, 0.2);
  changes.AddChange(kGain, 40, 0.9);
  changes.AddChange(kMode, 3, 1.0);   // integer 1...3
  changes.AddChange(kCurve, 5, 0.5);  // power curve 2: 4 * 0.25
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_NEAR(Report(kGain), 0.9, 1e-12);
  EXPECT_EQ(Report(kMode), 3);
  EXPECT_NEAR(Report(kCurve), 1.0, 1e-12);
  EXPECT_EQ(Report(kParamChanges), 5);
  EXPECT_NEAR(E().getParamNormalized(Ctrl(), kGain), 0.9, 1e-12) << "the controller shows the processor's value";
}

// Notes at their offsets; offsets outside the block clamped; out-of-order offsets never run
// backwards; unusable events dropped.
TEST_F(Vst3Probe, DeliversNotesAtTheirSampleOffsets) {
  auto& events = plugin->Events();
  events.AddNoteOn(3, 60, 100 / 127.f);
  events.AddNoteOff(7, 60, 0.5f);
  events.AddNoteOn(20, 62, 1.0f, 5);           // channel 5
  events.AddNoteOn(21, 128, 1.0f);             // no such note: dropped
  events.AddNoteOn(22, 64, std::nanf(""));     // no velocity: 0, a release
  events.AddNoteOn(23, 65, 7.0f);              // clamped to 127
  host::EventList& list = events;
  Event other{};
  other.busIndex = 1;  // no such bus: dropped
  other.sampleOffset = 24;
  other.type = kNoteOnEvent;
  other.noteOn.pitch = 66;
  list.Add(other);
  Event pressure{};
  pressure.sampleOffset = 25;
  pressure.type = kPolyPressureEvent;  // not passed on
  list.Add(pressure);
  events.AddNoteOn(10, 67, 0.5f);              // earlier than the one before: held at 23
  events.AddNoteOn(1000, 68, 0.5f);            // beyond the block: last sample
  ASSERT_EQ(Block(), kResultOk);
  const Pairs want = {
    {3, MessageCode(0x90, 60, 100)}, {7, MessageCode(0x80, 60, 0)}, {20, MessageCode(0x95, 62, 127)},
    {22, MessageCode(0x90, 64, 0)},  {23, MessageCode(0x90, 65, 127)}, {23, MessageCode(0x90, 67, 64)},
    {63, MessageCode(0x90, 68, 64)},
  };
  EXPECT_EQ(Messages(), want);

  plugin->Events().AddNoteOn(-5, 69, 0.5f);  // before the block: first sample
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_EQ(Messages(), (Pairs{{0, MessageCode(0x90, 69, 64)}}));
}

// Controller 129 maps to the pitch-bend parameter; its points become pitch-wheel messages at their
// offsets, merged with the notes (a bend before a note at the same sample).
TEST_F(Vst3Probe, TurnsMappedPitchBendIntoPitchWheelMessages) {
  void* mapping = Query(plugin->Component(), kIMidiMappingIID);
  ASSERT_NE(mapping, nullptr);
  const IMidiMappingVtbl& m = Vtbl<IMidiMappingVtbl>(mapping);
  ParamID id = 0;
  for (int16 channel : {0, 7, 15}) {
    EXPECT_EQ(m.getMidiControllerAssignment(mapping, 0, channel, kPitchBend, &id), kResultTrue);
    EXPECT_EQ(id, kPitchBendId);
  }
  EXPECT_EQ(m.getMidiControllerAssignment(mapping, 0, 0, 1, &id), kResultFalse);
  EXPECT_EQ(m.getMidiControllerAssignment(mapping, 0, 0, kAfterTouch, &id), kResultFalse);
  EXPECT_EQ(m.getMidiControllerAssignment(mapping, 1, 0, kPitchBend, &id), kResultFalse);
  EXPECT_EQ(m.getMidiControllerAssignment(mapping, 0, 16, kPitchBend, &id), kResultFalse);
  EXPECT_EQ(m.getMidiControllerAssignment(mapping, 0, 0, kPitchBend, nullptr), kInvalidArgument);
  Release(mapping);
  bool listed = false;
  for (const auto& p : plugin->Parameters()) listed |= p.id == kPitchBendId;
  EXPECT_TRUE(listed) << "the mapped parameter must be one the controller lists";

  auto& changes = plugin->Changes();
  changes.AddChange(kPitchBendId, 5, 0.0);              // bottom: 0
  changes.AddChange(kPitchBendId, 20, 1.0);             // top: 16383
  changes.AddChange(kPitchBendId, 30, 8192 / 16383.0);  // centre: LSB 0, MSB 64
  changes.AddChange(kPitchBendId, 200, 0.25);           // beyond the block: last sample
  plugin->Events().AddNoteOn(20, 60, 1.0f);
  ASSERT_EQ(Block(), kResultOk);
  const Pairs want = {
    {5, MessageCode(0xE0, 0, 0)}, {20, MessageCode(0xE0, 127, 127)}, {20, MessageCode(0x90, 60, 127)},
    {30, MessageCode(0xE0, 0, 64)}, {63, MessageCode(0xE0, 4096 & 0x7F, 4096 >> 7)},
  };
  EXPECT_EQ(Messages(), want);
  EXPECT_EQ(Report(kParamChanges), 3) << "pitch bend is no parameter change of the plug-in";
  EXPECT_NEAR(E().getParamNormalized(Ctrl(), kPitchBendId), 0.25, 1e-12);
}

// Regression: a note-on softer than 1/254 was rounded to MIDI velocity 0, a release, so it stayed
// silent and released its key when held. Any velocity above 0 is at least 1; 0 stays a release.
TEST_F(Vst3Probe, SoftNoteOnsPlay) {
  struct Row { float velocity; int midi; };
  const Row rows[] = { {0.0f, 0}, {0.001f, 1}, {0.0039f, 1}, {1.0f / 127.f, 1}, {1.6f / 127.f, 2}, {1e-30f, 1} };
  int offset = 0;
  Pairs want;
  for (const Row& r : rows) {
    plugin->Events().AddNoteOn(offset, 60, r.velocity);
    want.push_back({offset, MessageCode(0x90, 60, r.midi)});
    ++offset;
  }
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_EQ(Messages(), want);
}

// Regression: each flush (a process call of no samples) queued its pitch-bend points in the
// plug-in for the next block; thousands of flushes piled up hundreds of thousands of messages and
// grew the queue on the audio thread. Only the last position of the last flush reaches the next
// block, at its first sample, before that block's own events.
TEST_F(Vst3Probe, FlushesKeepOnlyTheLastPitchBendPosition) {
  for (int flush = 0; flush < 2000; ++flush) {
    for (int point = 0; point < 64; ++point) plugin->Changes().AddChange(kPitchBendId, point, (flush + point) % 100 / 99.0);
    ASSERT_EQ(Block(0), kResultOk);
  }
  plugin->Changes().AddChange(kPitchBendId, 0, 0.25);
  plugin->Changes().AddChange(kPitchBendId, 0, std::nan(""));  // unusable: the point before counts
  ASSERT_EQ(Block(0), kResultOk);
  ASSERT_EQ(Block(0), kResultOk);  // a flush without pitch bend keeps what the one before left
  EXPECT_NEAR(E().getParamNormalized(Ctrl(), kPitchBendId), 0.25, 1e-12);
  plugin->Events().AddNoteOn(0, 60, 1.0f);
  plugin->Changes().AddChange(kPitchBendId, 10, 1.0);
  ASSERT_EQ(Block(), kResultOk);
  const Pairs want = {
    {0, MessageCode(0xE0, 4096 & 0x7F, 4096 >> 7)}, {0, MessageCode(0x90, 60, 127)}, {10, MessageCode(0xE0, 127, 127)},
  };
  EXPECT_EQ(Messages(), want);
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_TRUE(Messages().empty()) << "delivered once";
}

// The plug-in is run at 8 kHz and up, below 2^31 Hz (its rate is whole 32-bit hertz). Other real
// rates are refused with kResultFalse and the previous set-up stays; rates that are no rate at
// all are invalid arguments.
TEST_F(Vst3Probe, RefusesRatesItIsNotRunAt) {
  ASSERT_EQ(C().setActive(plugin->Component(), 0), kResultOk);
  struct Row { double rate; tresult result; double rateAfter; };
  const Row rows[] = {
    {7999.0, kResultFalse, 48000.0}, {1.0, kResultFalse, 48000.0}, {2147483648.0, kResultFalse, 48000.0},
    {1e300, kResultFalse, 48000.0}, {0.0, kInvalidArgument, 48000.0}, {std::nan(""), kInvalidArgument, 48000.0},
    {8000.0, kResultOk, 8000.0}, {2147483647.0, kResultOk, 2147483647.0}, {44100.0, kResultOk, 44100.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rate);
    ProcessSetup setup{kRealtime, kSample64, 64, r.rate};
    EXPECT_EQ(P().setupProcessing(plugin->Processor(), &setup), r.result);
    ASSERT_EQ(Block(), kResultOk);
    EXPECT_EQ(Report(kRate), r.rateAfter);
    if (r.result == kResultOk) {  // back to 48 kHz for the next row
      ProcessSetup back{kRealtime, kSample64, 64, 48000.0};
      ASSERT_EQ(P().setupProcessing(plugin->Processor(), &back), kResultOk);
    }
  }
}

TEST_F(Vst3Probe, ListsParametersWithTitlesStepsDefaultsAndFlags) {
  struct Row {
    ParamID id;
    const char* title;
    int32 steps;
    double defaultNormalized;
    int32 flags;
  };
  const Row rows[] = {
    {kGain, "Gain", 0, 0.5, kCanAutomate},
    {kMode, "Mode", 2, 0.0, kCanAutomate},
    {kCurve, "Curve", 0, 0.5, kCanAutomate},  // 1.0 on a square curve over 0...4
    {kBypassId, "Bypass", 1, 0.0, kCanAutomate | kIsBypass},
    {kPitchBendId, "MIDI CC Pitch Bend", 0, 0.5, 0},
  };
  ASSERT_EQ(E().getParameterCount(Ctrl()), 5);
  for (int32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].title);
    ParameterInfo info{};
    ASSERT_EQ(E().getParameterInfo(Ctrl(), i, &info), kResultOk);
    EXPECT_EQ(info.id, rows[i].id);
    EXPECT_EQ(ToUtf8(info.title), rows[i].title);
    EXPECT_EQ(info.stepCount, rows[i].steps);
    EXPECT_NEAR(info.defaultNormalizedValue, rows[i].defaultNormalized, 1e-12);
    EXPECT_EQ(info.flags, rows[i].flags);
    EXPECT_EQ(info.unitId, 0);
  }
  ParameterInfo info{};
  EXPECT_EQ(E().getParameterInfo(Ctrl(), 5, &info), kInvalidArgument);
  EXPECT_EQ(E().getParameterInfo(Ctrl(), -1, &info), kInvalidArgument);
  EXPECT_EQ(E().getParameterInfo(Ctrl(), 0, nullptr), kInvalidArgument);
}

TEST_F(Vst3Probe, ConvertsValuesToTextAndBack) {
  struct Row {
    ParamID id;
    double normalized;
    const char* text;
  };
  const Row rows[] = {
    {kGain, 0.25, "0.250"}, {kMode, 0.5, "2"}, {kCurve, 0.5, "1.000"}, {kCurve, 1.0, "4.000"},
    {kBypassId, 1.0, "On"}, {kBypassId, 0.0, "Off"}, {kPitchBendId, 0.5, "0.000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    char16 text[128];
    ASSERT_EQ(E().getParamStringByValue(Ctrl(), r.id, r.normalized, text), kResultOk);
    EXPECT_EQ(ToUtf8(text), r.text);
    double back = -1.0;
    ASSERT_EQ(E().getParamValueByString(Ctrl(), r.id, text, &back), kResultOk);
    EXPECT_NEAR(back, r.normalized, 1e-9);
  }
  EXPECT_NEAR(E().normalizedParamToPlain(Ctrl(), kCurve, 0.5), 1.0, 1e-12);
  EXPECT_NEAR(E().plainParamToNormalized(Ctrl(), kCurve, 1.0), 0.5, 1e-12);
  // Discrete parameters count steps: "Mode" 1...3 is 0...2 to a host.
  EXPECT_EQ(E().normalizedParamToPlain(Ctrl(), kMode, 1.0), 2.0);
  EXPECT_EQ(E().normalizedParamToPlain(Ctrl(), kMode, 0.0), 0.0);
  EXPECT_EQ(E().plainParamToNormalized(Ctrl(), kMode, 1.0), 0.5);

  char16 text[128];
  std::u16string garbage = u"loud";
  double value = 0.0;
  EXPECT_EQ(E().getParamStringByValue(Ctrl(), kGain, std::nan(""), text), kInvalidArgument);
  EXPECT_EQ(E().getParamStringByValue(Ctrl(), 77, 0.5, text), kInvalidArgument);
  EXPECT_EQ(E().getParamStringByValue(Ctrl(), kGain, 0.5, nullptr), kInvalidArgument);
  EXPECT_EQ(E().getParamValueByString(Ctrl(), kGain, garbage.data(), &value), kResultFalse);
  EXPECT_EQ(E().getParamValueByString(Ctrl(), 77, garbage.data(), &value), kInvalidArgument);
  EXPECT_EQ(E().getParamValueByString(Ctrl(), kGain, nullptr, &value), kInvalidArgument);
}

// Values set through the controller show at once; the processor takes its values from process
// (hosts send the change there too), so the plug-in is not called for them.
TEST_F(Vst3Probe, ControllerValuesShowAndRefuseBadInput) {
  ASSERT_EQ(E().setParamNormalized(Ctrl(), kGain, 0.3), kResultOk);
  EXPECT_NEAR(E().getParamNormalized(Ctrl(), kGain), 0.3, 1e-12);
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_EQ(Report(kGain), 0.5) << "the initialisation pass's value";
  EXPECT_EQ(Report(kParamChanges), 3);
  plugin->Changes().AddChange(kGain, 0, 0.3);
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_NEAR(Report(kGain), 0.3, 1e-12);
  EXPECT_EQ(Report(kParamChanges), 4);

  EXPECT_EQ(E().setParamNormalized(Ctrl(), kGain, std::nan("")), kInvalidArgument);
  EXPECT_EQ(E().setParamNormalized(Ctrl(), 4711, 0.5), kInvalidArgument);
  EXPECT_NEAR(E().getParamNormalized(Ctrl(), kGain), 0.3, 1e-12) << "refused input keeps the value";
  EXPECT_EQ(E().setParamNormalized(Ctrl(), kGain, 7.0), kResultOk);
  EXPECT_EQ(E().getParamNormalized(Ctrl(), kGain), 1.0) << "out of range clamps";
  EXPECT_EQ(E().getParamNormalized(Ctrl(), 4711), 0.0);
}

// Seven... here three doubles of the plug-in, then the 32-bit bypass flag, little-endian.
TEST_F(Vst3Probe, StateRoundTripsThroughComponentAndController) {
  plugin->Changes().AddChange(kGain, 0, 0.75);
  plugin->Changes().AddChange(kCurve, 0, 1.0);
  plugin->Changes().AddChange(kBypassId, 0, 1.0);
  ASSERT_EQ(Block(), kResultOk);
  const std::vector<uint8_t> state = State();
  ASSERT_EQ(state.size(), 3 * 8 + 4u);
  double values[3];
  int32 bypass = 0;
  std::memcpy(values, state.data(), sizeof(values));
  std::memcpy(&bypass, state.data() + 24, 4);
  EXPECT_NEAR(values[0], 0.75, 1e-12);
  EXPECT_EQ(values[1], 1.0);
  EXPECT_EQ(values[2], 4.0);
  EXPECT_EQ(bypass, 1);

  MemoryStream controllerState;
  ASSERT_EQ(E().getState(Ctrl(), controllerState.Interface()), kResultOk);
  EXPECT_EQ(controllerState.Bytes(), state) << "the controller's state is the processor's";

  auto other = MakeInstance(*module);
  ASSERT_EQ(other->Setup(48000.0, 64, kSample64), kResultOk);
  ASSERT_EQ(other->SetState(state), kResultOk);
  std::vector<uint8_t> copy;
  ASSERT_EQ(other->GetState(copy), kResultOk);
  EXPECT_EQ(copy, state);
  void* ctrl = other->Controller();
  EXPECT_NEAR(Vtbl<IEditControllerVtbl>(ctrl).getParamNormalized(ctrl, kGain), 0.75, 1e-12);
  EXPECT_EQ(Vtbl<IEditControllerVtbl>(ctrl).getParamNormalized(ctrl, kBypassId), 1.0);
  ASSERT_EQ(other->ProcessBlock(64), kResultOk);
  EXPECT_EQ(other->Output64(1)[kParamChanges], 0.0) << "bypassed: the output is silent";
  other->Changes().AddChange(kBypassId, 0, 0.0);
  ASSERT_EQ(other->ProcessBlock(64), kResultOk);
  EXPECT_NEAR(other->Output64(1)[kGain], 0.75, 1e-12) << "the restore ran OnParamChange";
  EXPECT_EQ(other->Output64(1)[kParamChanges], 5) << "initialisation pass, then the restore's new values";

  // The controller's own setState restores as well.
  MemoryStream again(state);
  ASSERT_EQ(E().setParamNormalized(Ctrl(), kGain, 0.0), kResultOk);
  ASSERT_EQ(E().setState(Ctrl(), again.Interface()), kResultOk);
  EXPECT_NEAR(E().getParamNormalized(Ctrl(), kGain), 0.75, 1e-12);
}

// A stream may carry more than our state (hosts wrap it) and may hand it out in pieces.
TEST_F(Vst3Probe, SetStateReadsExactlyItsPartOfTheStream) {
  std::vector<uint8_t> state = State();
  std::vector<uint8_t> longer = state;
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  MemoryStream stream(longer);
  ASSERT_EQ(C().setState(plugin->Component(), stream.Interface()), kResultOk);
  EXPECT_EQ(stream.Position(), static_cast<int64>(state.size())) << "the rest is the host's";

  MemoryStream pieces(state);
  pieces.mMaxBytesPerRead = 5;
  EXPECT_EQ(C().setState(plugin->Component(), pieces.Interface()), kResultOk);
}

// Refused states leave every value as it was and say so.
TEST_F(Vst3Probe, RefusesBrokenStatesAndKeepsTheCurrentOne) {
  plugin->Changes().AddChange(kGain, 0, 0.4);
  ASSERT_EQ(Block(), kResultOk);
  const std::vector<uint8_t> good = State();

  std::vector<uint8_t> nanValue = good;
  const double nan = std::nan("");
  std::memcpy(nanValue.data() + 8, &nan, 8);
  std::vector<uint8_t> badFlag = good;
  badFlag[24] = 7;
  std::vector<uint8_t> other = good;
  const double gain = 0.9;
  std::memcpy(other.data(), &gain, 8);
  other[24] = 2;  // values fine, bypass flag not: nothing may be taken
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
    {"empty", {}},
    {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    {"only the doubles", std::vector<uint8_t>(good.begin(), good.begin() + 24)},
    {"NaN value", nanValue},
    {"bypass flag 7", badFlag},
    {"good values, bad flag", other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    EXPECT_EQ(C().setState(plugin->Component(), stream.Interface()), kResultFalse);
    MemoryStream controllerStream(c.bytes);
    EXPECT_EQ(E().setState(Ctrl(), controllerStream.Interface()), kResultFalse);
    EXPECT_EQ(State(), good);
  }
  EXPECT_EQ(C().setState(plugin->Component(), nullptr), kInvalidArgument);
  EXPECT_EQ(C().getState(plugin->Component(), nullptr), kInvalidArgument);
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_NEAR(Report(kGain), 0.4, 1e-12);
  EXPECT_EQ(Report(kParamChanges), 4) << "no restore pass ran";
}

TEST_F(Vst3Probe, BypassSilencesTheOutputAndFlagsIt) {
  plugin->Changes().AddChange(kBypassId, 0, 1.0);
  ASSERT_EQ(Block(), kResultOk);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i) ASSERT_EQ(plugin->Output64(c)[i], 0.0);
  EXPECT_EQ(plugin->Data().outputs[0].silenceFlags, 3u);
  plugin->Changes().AddChange(kBypassId, 0, 0.0);
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_EQ(Report(kFrames), 64);
  EXPECT_EQ(plugin->Data().outputs[0].silenceFlags, 0u);
}

TEST_F(Vst3Probe, ProcessesSinglePrecisionToo) {
  ASSERT_EQ(plugin->Setup(48000.0, 64, kSample32), kResultOk);
  plugin->Changes().AddChange(kGain, 0, 0.3);
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_EQ(plugin->Output32(1)[kGain], 0.3f);
  EXPECT_EQ(plugin->Output32(1)[kRate], 48000.f);
  EXPECT_EQ(plugin->Output32(0)[0], -1.f) << "no messages";
}

// Blocks a host should not send: refused with the right code or handled without harm; a normal
// block afterwards still works.
TEST_F(Vst3Probe, SurvivesBadBlocks) {
  ProcessData& data = plugin->Data();
  const ProcessData saved = data;
  float* nullChannels[2] = {nullptr, nullptr};
  struct Case {
    const char* name;
    void (*spoil)(ProcessData&, float**);
    int32 numSamples;
    tresult result;
  };
  const Case cases[] = {
    {"more samples than set up", [](ProcessData&, float**) {}, 65, kInvalidArgument},
    {"negative length", [](ProcessData&, float**) {}, -1, kInvalidArgument},
    {"flush: zero samples", [](ProcessData&, float**) {}, 0, kResultOk},
    {"unknown sample size", [](ProcessData& d, float**) { d.symbolicSampleSize = 7; }, 64, kInvalidArgument},
    {"no output buses", [](ProcessData& d, float**) { d.numOutputs = 0; d.outputs = nullptr; }, 64, kResultOk},
    {"null output array", [](ProcessData& d, float**) { d.outputs = nullptr; }, 64, kResultOk},
    {"null channel array", [](ProcessData& d, float**) { d.outputs[0].channelBuffers64 = nullptr; }, 64, kResultOk},
    {"null channels", [](ProcessData& d, float** n) { d.outputs[0].channelBuffers32 = n; }, 64, kResultOk},
    {"one channel", [](ProcessData& d, float**) { d.outputs[0].numChannels = 1; }, 64, kResultOk},
    {"no lists", [](ProcessData& d, float**) { d.inputEvents = nullptr; d.inputParameterChanges = nullptr; }, 64, kResultOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioBusBuffers bus = saved.outputs[0];
    data = saved;
    data.outputs = &bus;
    plugin->Events().AddNoteOn(1, 60, 0.5f);
    c.spoil(data, nullChannels);
    EXPECT_EQ(plugin->ProcessBlock(c.numSamples), c.result);
    data = saved;
    ASSERT_EQ(Block(), kResultOk);
    EXPECT_EQ(Report(kFrames), 64);
  }

  // NaN values and unknown parameters are ignored; the rest of the block's changes apply.
  plugin->Changes().AddChange(kGain, 0, std::nan(""));
  plugin->Changes().AddChange(9999, 0, 0.5);
  plugin->Changes().AddChange(kMode, 0, 0.5);
  plugin->Changes().Queue(kCurve);  // a queue without points
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_EQ(Report(kGain), 0.5);
  EXPECT_EQ(Report(kMode), 2);
  EXPECT_EQ(Report(kCurve), 1.0);
  ASSERT_EQ(P().process(plugin->Processor(), nullptr), kInvalidArgument);
}

// A parameter change in a flush call (no samples) is applied and shows in the next block.
TEST_F(Vst3Probe, FlushCallsApplyParameters) {
  plugin->Changes().AddChange(kGain, 0, 0.8);
  ASSERT_EQ(Block(0), kResultOk);
  EXPECT_NEAR(E().getParamNormalized(Ctrl(), kGain), 0.8, 1e-12);
  ASSERT_EQ(Block(), kResultOk);
  EXPECT_NEAR(Report(kGain), 0.8, 1e-12);
}

TEST_F(Vst3Probe, ReportsBusesAndArrangement) {
  void* comp = plugin->Component();
  EXPECT_EQ(C().getBusCount(comp, kAudio, vst3::kOutput), 1);
  EXPECT_EQ(C().getBusCount(comp, kAudio, vst3::kInput), 0);
  EXPECT_EQ(C().getBusCount(comp, kEvent, vst3::kInput), 1);
  EXPECT_EQ(C().getBusCount(comp, kEvent, vst3::kOutput), 0);
  BusInfo bus{};
  ASSERT_EQ(C().getBusInfo(comp, kAudio, vst3::kOutput, 0, &bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(bus.busType, kMain);
  EXPECT_EQ(bus.flags, kDefaultActive);
  ASSERT_EQ(C().getBusInfo(comp, kEvent, vst3::kInput, 0, &bus), kResultOk);
  EXPECT_EQ(bus.mediaType, kEvent);
  EXPECT_EQ(C().getBusInfo(comp, kAudio, vst3::kInput, 0, &bus), kInvalidArgument);
  EXPECT_EQ(C().getBusInfo(comp, kAudio, vst3::kOutput, 1, &bus), kInvalidArgument);
  EXPECT_EQ(C().getBusInfo(comp, kAudio, vst3::kOutput, 0, nullptr), kInvalidArgument);

  void* proc = plugin->Processor();
  SpeakerArrangement arr = 0;
  ASSERT_EQ(P().getBusArrangement(proc, vst3::kOutput, 0, &arr), kResultOk);
  EXPECT_EQ(arr, kSpeakerArrStereo);
  SpeakerArrangement mono = kSpeakerArrMono;
  SpeakerArrangement stereo = kSpeakerArrStereo;
  EXPECT_EQ(P().setBusArrangements(proc, nullptr, 0, &stereo, 1), kResultTrue);
  EXPECT_EQ(P().setBusArrangements(proc, nullptr, 0, &mono, 1), kResultFalse);
  EXPECT_EQ(P().setBusArrangements(proc, &stereo, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(P().setBusArrangements(proc, nullptr, 0, nullptr, 1), kInvalidArgument);
  EXPECT_EQ(P().canProcessSampleSize(proc, kSample32), kResultTrue);
  EXPECT_EQ(P().canProcessSampleSize(proc, kSample64), kResultTrue);
  EXPECT_EQ(P().canProcessSampleSize(proc, 2), kResultFalse);
  EXPECT_EQ(P().getLatencySamples(proc), 0u);
  EXPECT_EQ(E().createView(Ctrl(), "editor"), nullptr);
}

// Calls out of order, straight on the interfaces of a fresh instance.
TEST(Vst3CallOrder, RefusesCallsInTheWrongStateAndReleasesWhatItHeld) {
  auto module = LoadModule(kProbeBundle);
  void* factory = module->Factory();
  PClassInfo2 info{};
  ASSERT_TRUE(module->ClassInfo2(0, info));
  void* comp = nullptr;
  ASSERT_EQ(Vtbl<IPluginFactory3Vtbl>(factory).createInstance(factory, reinterpret_cast<const char*>(info.cid.bytes),
                                                            reinterpret_cast<const char*>(kIComponentIID.bytes), &comp),
            kResultOk);
  void* proc = Query(comp, kIAudioProcessorIID);
  void* ctrl = Query(comp, kIEditControllerIID);
  const IComponentVtbl& c = Vtbl<IComponentVtbl>(comp);
  const IAudioProcessorVtbl& p = Vtbl<IAudioProcessorVtbl>(proc);
  const IEditControllerVtbl& e = Vtbl<IEditControllerVtbl>(ctrl);

  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  ProcessData data{};
  MemoryStream stream;
  EXPECT_EQ(p.setupProcessing(proc, &setup), kNotInitialized);
  EXPECT_EQ(c.setActive(comp, 1), kNotInitialized);
  EXPECT_EQ(p.process(proc, &data), kNotInitialized);
  EXPECT_EQ(c.getState(comp, stream.Interface()), kNotInitialized);
  EXPECT_EQ(c.terminate(comp), kNotInitialized);

  host::HostApplication hostApp;
  host::ComponentHandler handler;
  ASSERT_EQ(c.initialize(comp, hostApp.Interface()), kResultOk);
  EXPECT_EQ(e.initialize(ctrl, hostApp.Interface()), kResultFalse) << "one object, initialised once";
  EXPECT_EQ(hostApp.RefCount(), 2u);
  EXPECT_EQ(e.setComponentHandler(ctrl, handler.Interface()), kResultTrue);
  EXPECT_EQ(handler.RefCount(), 2u);
  EXPECT_EQ(p.setProcessing(proc, 1), kNotInitialized) << "before setupProcessing";
  EXPECT_EQ(p.process(proc, &data), kNotInitialized);

  for (ProcessSetup bad : {ProcessSetup{kRealtime, kSample32, 64, 0.0}, ProcessSetup{kRealtime, kSample32, 64, std::nan("")},
                           ProcessSetup{kRealtime, kSample32, 0, 48000.0}, ProcessSetup{kRealtime, 5, 64, 48000.0},
                           ProcessSetup{kRealtime, kSample32, -64, 48000.0}}) {
    EXPECT_EQ(p.setupProcessing(proc, &bad), kInvalidArgument);
  }
  EXPECT_EQ(p.setupProcessing(proc, nullptr), kInvalidArgument);
  ASSERT_EQ(p.setupProcessing(proc, &setup), kResultOk);
  EXPECT_EQ(p.setProcessing(proc, 1), kResultFalse) << "before setActive";
  data.numSamples = 16;
  EXPECT_EQ(p.process(proc, &data), kResultOk) << "set up, processing never switched on: some hosts do that";
  ASSERT_EQ(c.setActive(comp, 1), kResultOk);
  EXPECT_EQ(p.setupProcessing(proc, &setup), kResultFalse) << "while active";
  ASSERT_EQ(p.setProcessing(proc, 1), kResultOk);
  EXPECT_EQ(p.process(proc, &data), kResultOk) << "no buffers at all: rendered and dropped";

  // terminate while processing: stops and lets go of the host's objects.
  EXPECT_EQ(c.terminate(comp), kResultOk);
  EXPECT_EQ(hostApp.RefCount(), 1u);
  EXPECT_EQ(handler.RefCount(), 1u);
  EXPECT_EQ(p.process(proc, &data), kNotInitialized);
  Release(ctrl);
  Release(proc);
  EXPECT_EQ(Release(comp), 0u);
}

}  // namespace
}  // namespace vst3test
