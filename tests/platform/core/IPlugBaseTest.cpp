// Parameter dispatch (immediate and deferred), the editor path, editor notices and state.
#include "IPlugBase.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

Config MakeConfig(int nParams) {
  Config config;
  config.nParams = nParams;
  config.channelIOStr = "0-2";
  config.pluginName = "Test";
  config.vendorVersion = 0x00030000;
  return config;
}

// Three parameters; records every OnParamChange(int) with the value it saw.
class RecordingPlug final : public IPlug {
public:
  RecordingPlug() : IPlug(InstanceInfo(), MakeConfig(3)) {
    GetParam(0)->InitDouble("A", 1.0, 0.0, 2.0, 0.001);
    GetParam(1)->InitInt("B", 1, 1, 2);
    GetParam(2)->InitDouble("C", 0.06, 0.02, 0.5, 0.001, "", 0, "", IParam::ShapePowCurve(2.0));
    calls.reserve(1024);
  }
  void OnParamChange(int paramIdx) override {
    if (beforeReading) std::exchange(beforeReading, nullptr)();
    calls.push_back({ paramIdx, GetParam(paramIdx)->Value() });
    applied[paramIdx] = GetParam(paramIdx)->Value();
  }
  using IPlug::OnParamChange;

  struct Call {
    int index;
    double value;
    bool operator==(const Call& o) const { return index == o.index && value == o.value; }
  };
  std::vector<Call> calls;
  double applied[3] = { 0.0, 0.0, 0.0 };  // plain member: written only by OnParamChange
  std::function<void()> beforeReading;     // run once, by the next OnParamChange, before it reads
};

struct HostEvent {
  char kind;  // 'b' begin, 'v' value, 'e' end
  int index;
  double normalized;
};

class RecordingHost final : public IHostCallbacks {
public:
  void BeginInformHostOfParamChange(int i) override { events.push_back({ 'b', i, 0.0 }); }
  void InformHostOfParamChange(int i, double n) override { events.push_back({ 'v', i, n }); }
  void EndInformHostOfParamChange(int i) override { events.push_back({ 'e', i, 0.0 }); }
  std::vector<HostEvent> events;
};

TEST(IPluginBase, ConfigurationAndParameters) {
  RecordingPlug plug;
  EXPECT_EQ(plug.NParams(), 3);
  EXPECT_NE(plug.GetParam(2), nullptr);
  EXPECT_EQ(plug.GetParam(3), nullptr);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  WDL_String version;
  plug.GetPluginVersionStr(version);
  EXPECT_STREQ(version.Get(), "3.0.0");
  EXPECT_STREQ(plug.GetPluginName(), "Test");
  EXPECT_EQ(plug.MaxNChannels(kOutput), 2);
  EXPECT_EQ(plug.MaxNChannels(kInput), 0);
}

// Index order, each change followed by its editor notice.
TEST(IPluginBase, ParamResetVisitsEveryParameterInOrder) {
  RecordingPlug plug;
  plug.OnParamReset(kReset);
  const std::vector<RecordingPlug::Call> want = { { 0, 1.0 }, { 1, 1.0 }, { 2, 0.06 } };
  EXPECT_EQ(plug.calls, want);
  EXPECT_EQ(plug.TakeParamsChangedForUI(), 0b111u);
  EXPECT_EQ(plug.TakeParamsChangedForUI(), 0u);  // taking clears the marks
}

TEST(IPlugAPIBase, OutOfRangeIndicesChangeNothing) {
  RecordingPlug plug;
  plug.OnParamChange(3, kUI);
  plug.OnParamChange(-1, kHost);
  EXPECT_FALSE(plug.SetParameterValueFromHost(3, 0.5));
  EXPECT_FALSE(plug.SetParameterValueFromHost(-1, 0.5));
  plug.SendParameterValueFromUI(7, 0.5);
  EXPECT_TRUE(plug.calls.empty());
  EXPECT_EQ(plug.TakeParamsChangedForUI(), 0u);
}

TEST(IPlugAPIBase, HostChangeIsStoredAppliedAndNoticed) {
  RecordingPlug plug;
  EXPECT_TRUE(plug.SetParameterValueFromHost(2, 0.5));
  ASSERT_EQ(plug.calls.size(), 1u);
  EXPECT_EQ(plug.calls[0].index, 2);
  EXPECT_NEAR(plug.calls[0].value, 0.14, 1e-12);
  EXPECT_EQ(plug.TakeParamsChangedForUI(), 0b100u);
  // NaN is refused: nothing stored, nothing applied.
  EXPECT_FALSE(plug.SetParameterValueFromHost(2, NAN));
  EXPECT_NEAR(plug.GetParam(2)->Value(), 0.14, 1e-12);
  EXPECT_EQ(plug.calls.size(), 1u);
}

// Audio running: a change made outside a process call waits for the next block, whatever its
// source (editor, a host's update from its main thread), and is applied there in index order, once
// per parameter, with the latest value. Inside the block, on its thread, changes apply at once.
TEST(IPlugAPIBase, ChangesOutsideTheAudioBlockWaitForTheNextBlock) {
  RecordingPlug plug;
  plug.SetAudioRunning(true);
  plug.SendParameterValueFromUI(2, 1.0);
  plug.SendParameterValueFromUI(0, 0.25);
  plug.SendParameterValueFromUI(2, 0.5);
  EXPECT_TRUE(plug.SetParameterValueFromHost(1, 1.0, kHost));
  EXPECT_TRUE(plug.calls.empty());
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 0.5);  // the value itself is stored at once

  plug.BeginAudioBlock();
  const std::vector<RecordingPlug::Call> deferred = { { 0, 0.5 }, { 1, 2.0 }, { 2, plug.GetParam(2)->Value() } };
  EXPECT_EQ(plug.calls, deferred);
  EXPECT_NEAR(plug.calls[2].value, 0.14, 1e-12);
  EXPECT_TRUE(plug.SetParameterValueFromHost(0, 1.0, kHost));  // inside the block: at once
  plug.SendParameterValueFromUI(1, 0.0);                        // whatever the source
  ASSERT_EQ(plug.calls.size(), 5u);
  EXPECT_EQ(plug.calls[3], (RecordingPlug::Call{ 0, 2.0 }));
  EXPECT_EQ(plug.calls[4], (RecordingPlug::Call{ 1, 1.0 }));
  plug.EndAudioBlock();

  plug.BeginAudioBlock();  // nothing left over
  plug.EndAudioBlock();
  EXPECT_EQ(plug.calls.size(), 5u);
}

// While one thread is inside a block, a change from another thread still waits for the next one.
TEST(IPlugAPIBase, OtherThreadsWaitWhileABlockRuns) {
  RecordingPlug plug;
  plug.SetAudioRunning(true);
  plug.BeginAudioBlock();
  std::thread other([&plug] { plug.SetParameterValueFromHost(0, 0.0, kHost); });
  other.join();
  EXPECT_TRUE(plug.calls.empty());
  plug.EndAudioBlock();
  plug.BeginAudioBlock();
  plug.EndAudioBlock();
  EXPECT_EQ(plug.calls, (std::vector<RecordingPlug::Call>{ { 0, 0.0 } }));
}

TEST(IPlugAPIBase, ResetAndRestoreAreDeferredWhileAudioRuns) {
  RecordingPlug plug;
  plug.SetAudioRunning(true);
  plug.OnParamReset(kReset);
  EXPECT_TRUE(plug.calls.empty());
  EXPECT_EQ(plug.TakeParamsChangedForUI(), 0b111u);  // the editor hears of them at once
  plug.BeginAudioBlock();
  plug.EndAudioBlock();
  EXPECT_EQ(plug.calls.size(), 3u);
}

// A value that reaches the plug-in again, by the same road or another, is not applied again; a
// new value is. Until its first application a parameter takes any value, its default included (an
// AAX host's first update may carry the default that the voice does not have yet).
TEST(IPlugAPIBase, EachValueIsAppliedOnce) {
  RecordingPlug plug;
  plug.SetParameterValueFromHost(0, 0.5);   // the default, but never applied yet
  plug.SetParameterValueFromHost(0, 0.5);   // the same again
  plug.SendParameterValueFromUI(0, 0.5);    // and from the editor
  EXPECT_EQ(plug.calls, (std::vector<RecordingPlug::Call>{ { 0, 1.0 } }));

  IByteChunk state;
  for (double v : { 1.0, 2.0, 0.06 }) state.Put(v);
  ASSERT_EQ(plug.UnserializeParams(state, 0), 24);  // 1 and 2 are new, 0 is not
  ASSERT_EQ(plug.UnserializeParams(state, 0), 24);  // nothing is new
  EXPECT_EQ(plug.calls, (std::vector<RecordingPlug::Call>{ { 0, 1.0 }, { 1, 2.0 }, { 2, 0.06 } }));

  plug.SetParameterValueFromHost(0, 0.0);
  plug.SetParameterValueFromHost(0, 0.5);   // back to a value applied before: new again
  EXPECT_EQ(plug.calls.size(), 5u);
}

// The plug-in reads the value itself. When another thread stores a new value between the
// framework's read and the plug-in's, and then the old value again, the plug-in holds the newer
// value although the stored one equals what the framework read: the deferred change must still be
// applied.
TEST(IPlugAPIBase, AValueStoredWhileTheChangeIsAppliedIsAppliedNext) {
  RecordingPlug plug;
  plug.SetAudioRunning(true);
  const auto fromOtherThread = [&plug](double normalized) {
    std::thread([&plug, normalized] { plug.SetParameterValueFromHost(0, normalized, kHost); }).join();
  };
  fromOtherThread(0.25);                                   // 0.5, deferred
  plug.beforeReading = [&] { fromOtherThread(0.75); };      // 1.5 arrives as 0.5 is applied
  plug.BeginAudioBlock();
  plug.EndAudioBlock();
  ASSERT_EQ(plug.applied[0], 1.5);
  fromOtherThread(0.25);                                   // back to 0.5, which was read before
  plug.BeginAudioBlock();
  plug.EndAudioBlock();
  EXPECT_EQ(plug.applied[0], 0.5);
  EXPECT_EQ(plug.applied[0], plug.GetParam(0)->Value());
}

// The host echoes an editor edit with the position it was told. On a power curve the way back
// from a position may land one bit away from the value; the edit stores the position's own value,
// so the echo is the same value and is not applied a second time.
TEST(IPlugAPIBase, EditorEditAndItsEchoApplyOnce) {
  RecordingPlug plug;
  RecordingHost host;
  plug.SetHostCallbacks(&host);
  for (int k = 0; k <= 1000; ++k) {
    plug.SendParameterValueFromUI(2, k / 1000.0);
    ASSERT_FALSE(host.events.empty());
    const double told = host.events.back().normalized;
    const size_t calls = plug.calls.size();
    plug.SetParameterValueFromHost(2, told, kHost);
    ASSERT_EQ(plug.calls.size(), calls) << "position " << k / 1000.0 << " came back as a new value";
  }
  EXPECT_EQ(plug.calls.size(), 1001u);
}

TEST(IPlugAPIBase, StoppingAudioAppliesWhatIsStillDeferred) {
  RecordingPlug plug;
  plug.SetAudioRunning(true);
  plug.SendParameterValueFromUI(1, 1.0);
  EXPECT_TRUE(plug.calls.empty());
  plug.SetAudioRunning(false);
  ASSERT_EQ(plug.calls.size(), 1u);
  EXPECT_DOUBLE_EQ(plug.applied[1], 2.0);
  plug.SendParameterValueFromUI(1, 0.0);  // not running: applied at once
  EXPECT_EQ(plug.calls.size(), 2u);
}

TEST(IPlugAPIBase, EditorEditsReachTheHost) {
  RecordingPlug plug;
  RecordingHost host;
  plug.SetHostCallbacks(&host);
  plug.BeginInformHostOfParamChangeFromUI(1);
  plug.SendParameterValueFromUI(1, 0.7);   // rounds to 2: the host hears the stored position 1.0
  plug.SendParameterValueFromUI(1, NAN);   // refused
  plug.EndInformHostOfParamChangeFromUI(1);
  plug.BeginInformHostOfParamChangeFromUI(9);  // unknown index: nothing
  ASSERT_EQ(host.events.size(), 3u);
  EXPECT_EQ(host.events[0].kind, 'b');
  EXPECT_EQ(host.events[1].kind, 'v');
  EXPECT_EQ(host.events[1].index, 1);
  EXPECT_DOUBLE_EQ(host.events[1].normalized, 1.0);
  EXPECT_EQ(host.events[2].kind, 'e');
  ASSERT_EQ(plug.calls.size(), 1u);
  EXPECT_DOUBLE_EQ(plug.calls[0].value, 2.0);

  plug.SetHostCallbacks(nullptr);  // no host: the edit is still stored and applied
  plug.SendParameterValueFromUI(0, 0.0);
  EXPECT_DOUBLE_EQ(plug.applied[0], 0.0);
}

// State: three little-endian doubles in index order.
TEST(IPluginBase, StateRoundTrip) {
  RecordingPlug a;
  a.GetParam(0)->Set(0.25);
  a.GetParam(1)->Set(2.0);
  a.GetParam(2)->Set(0.3);
  IByteChunk chunk;
  ASSERT_TRUE(a.SerializeParams(chunk));
  ASSERT_EQ(chunk.Size(), 24);
  const uint8_t quarter[8] = { 0, 0, 0, 0, 0, 0, 0xD0, 0x3F };  // 0.25 as an IEEE double, LE
  EXPECT_EQ(std::memcmp(chunk.GetData(), quarter, 8), 0);

  RecordingPlug b;
  EXPECT_EQ(b.UnserializeState(chunk, 0), 24);
  EXPECT_DOUBLE_EQ(b.GetParam(0)->Value(), 0.25);
  EXPECT_DOUBLE_EQ(b.GetParam(1)->Value(), 2.0);
  EXPECT_DOUBLE_EQ(b.GetParam(2)->Value(), 0.3);
  const std::vector<RecordingPlug::Call> want = { { 0, 0.25 }, { 1, 2.0 }, { 2, 0.3 } };
  EXPECT_EQ(b.calls, want);
}

TEST(IPluginBase, StateReadsFromAnOffsetAndClampsValues) {
  IByteChunk chunk;
  chunk.Put(int32_t{77});  // something a wrapper wrote before
  for (double v : { 9.0, 1.6, -4.0 }) chunk.Put(v);
  RecordingPlug plug;
  EXPECT_EQ(plug.UnserializeParams(chunk, 4), 28);
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 2.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(1)->Value(), 2.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(2)->Value(), 0.02);
}

// A refused block stores nothing, applies nothing and reports -1.
TEST(IPluginBase, RefusesShortOrMalformedState) {
  struct Row { const char* name; std::vector<double> values; int drop; int start; };
  const Row rows[] = {
    { "empty", {}, 0, 0 },
    { "two values", { 0.5, 1.0 }, 0, 0 },
    { "last byte missing", { 0.5, 1.0, 0.1 }, 1, 0 },
    { "start beyond", { 0.5, 1.0, 0.1 }, 0, 8 },
    { "negative start", { 0.5, 1.0, 0.1 }, 0, -1 },
    { "NaN", { 0.5, NAN, 0.1 }, 0, 0 },
    { "infinity", { 0.5, 1.0, INFINITY }, 0, 0 },
    { "minus infinity", { -INFINITY, 1.0, 0.1 }, 0, 0 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    IByteChunk chunk;
    for (double v : r.values) chunk.Put(v);
    chunk.Resize(chunk.Size() - r.drop);
    RecordingPlug plug;
    plug.GetParam(0)->Set(1.5);
    EXPECT_EQ(plug.UnserializeParams(chunk, r.start), -1);
    EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 1.5);
    EXPECT_DOUBLE_EQ(plug.GetParam(1)->Value(), 1.0);
    EXPECT_DOUBLE_EQ(plug.GetParam(2)->Value(), 0.06);
    EXPECT_TRUE(plug.calls.empty());
  }
}

// One thread edits and restores while another "renders": applies deferred changes at the start of
// each block and reads what OnParamChange wrote. Under ThreadSanitizer any OnParamChange that ran
// off the audio thread while audio runs is a reported race on the plain member `applied`.
TEST(CoreThreads, EditsWhileAudioRunsReachTheAudioThreadOnly) {
  RecordingPlug plug;
  plug.calls.reserve(1 << 16);
  plug.SetAudioRunning(true);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    double sum = 0.0;
    int blocks = 0;
    while (!done.load(std::memory_order_acquire) || blocks < 10) {
      plug.BeginAudioBlock();
      for (double v : plug.applied) sum += v;
      plug.SetParameterValueFromHost(blocks % 3, 0.5, kHost);  // automation inside the block
      plug.EndAudioBlock();
      ++blocks;
      if (plug.calls.size() > 60000) plug.calls.clear();
    }
    EXPECT_TRUE(std::isfinite(sum));
  });
  IByteChunk state;
  for (double v : { 0.5, 2.0, 0.3 }) state.Put(v);
  for (int i = 0; i < 2000; ++i) {
    plug.SendParameterValueFromUI(i % 3, (i % 10) / 10.0);
    if (i % 50 == 0) {
      EXPECT_EQ(plug.UnserializeParams(state, 0), 24);
    }
    plug.TakeParamsChangedForUI();
  }
  done.store(true, std::memory_order_release);
  audio.join();
  plug.SetAudioRunning(false);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(plug.applied[i], plug.GetParam(i)->Value());
}

}  // namespace
