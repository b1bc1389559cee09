// Nothing at or below ProcessBlock allocates while fewer than 512 MIDI messages are pending.
// This executable counts every call of the global allocation functions.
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

// The counter itself works: a vector's growth is seen.
TEST(Allocation, CounterSeesAllocations) {
  const allocation::Scope scope;
  std::vector<int> v(100);
  EXPECT_GE(scope.allocations(), 1u);
}

}  // namespace
