// Nothing at or below ProcessBlock allocates while at most 4,096 MIDI messages are pending (the
// room made when the host sets up processing). This executable counts every call of the global
// allocation functions.
#include <vector>

#include "AllocationCounter.h"
#include "PluginTestHost.h"

namespace {

using vesk_test::TestHost;

// A demo-like phrase: every kind of message the voice takes, slide and accent, parameter
// automation and a deferred editor edit, 511 messages pending at the start.
TEST(Allocation, NoneWhileRendering) {
  TestHost host;
  VeskNimbo& plug = *host.plug;
  plug.SetAudioRunning(true);
  double left[256], right[256];
  double* outputs[2] = { left, right };
  const int velocities[] = { 64, 5, 127, 100, 101, 10 };

  const allocation::Scope scope;
  int pending = 0;
  for (int i = 0; pending + 2 <= 511; ++i) {
    IMidiMsg on, off;
    on.MakeNoteOnMsg(36 + i % 36, velocities[i % 6], i * 40);
    off.MakeNoteOffMsg(36 + i % 36, i * 40 + 30);
    plug.ProcessMidiMsg(on);
    plug.ProcessMidiMsg(off);
    pending += 2;
  }
  IMidiMsg bend;
  bend.MakePitchWheelMsg(0.3, 0, 100);
  plug.ProcessMidiMsg(bend);
  for (int block = 0; block < 400; ++block) {
    IPlugAPIBase::AudioBlock audioBlock(plug);
    if (block % 10 == 0) plug.SetParameterValueFromHost(kDecay, (block % 30) / 30.0, kHost);
    plug.ProcessBlock(nullptr, outputs, 256);
  }
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_TRUE(plug.mMIDIReceiver.mMidiQueue.Empty());
}

// Regression: the queue had room for 512 messages and grew inside the block beyond that (seven
// allocations for 4,096). Set-up (OnReset) now makes room for 4,096; beyond that the queue still
// grows as a last resort, and no message is lost.
TEST(Allocation, NoneForACrowdedBlock) {
  struct Row { int messages; bool allocates; };
  for (const Row& r : { Row{ 4096, false }, Row{ 5000, true } }) {
    SCOPED_TRACE(r.messages);
    TestHost host;  // rate set, OnReset: the host's set-up
    VeskNimbo& plug = *host.plug;
    std::vector<double> left(4096), right(4096);
    double* outputs[2] = { left.data(), right.data() };
    int allocations = 0;
    {
      const allocation::Scope scope;
      for (int i = 0; i < r.messages; ++i) {
        IMidiMsg msg;
        if (i % 2 == 0) msg.MakeNoteOnMsg(36 + i % 48, 64, i % 4096);
        else msg.MakeNoteOffMsg(36 + (i - 1) % 48, i % 4096);
        plug.ProcessMidiMsg(msg);
      }
      EXPECT_EQ(plug.mMIDIReceiver.mMidiQueue.ToDo(), r.messages);
      plug.ProcessBlock(nullptr, outputs, 4096);
      allocations = static_cast<int>(scope.allocations());
    }
    EXPECT_EQ(allocations > 0, r.allocates);
    EXPECT_TRUE(plug.mMIDIReceiver.mMidiQueue.Empty()) << "every message handled in its block";
  }
}

// The counter itself works: a vector's growth is seen.
TEST(Allocation, CounterSeesAllocations) {
  const allocation::Scope scope;
  std::vector<int> v(100);
  EXPECT_GE(scope.allocations(), 1u);
}

}  // namespace
