// Parameter edits and state restores from another thread while the audio thread renders. Built
// with ThreadSanitizer (label tsan) any write to the voice off the audio thread is reported.
#include <atomic>
#include <thread>
#include <vector>

#include "PluginTestHost.h"

using vesk_test::TestHost;

namespace {

TEST(PluginThreads, EditsAndRestoresWhileRendering) {
  TestHost host;
  VeskNimbo& plug = *host.plug;
  plug.SetAudioRunning(true);
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};

  std::thread audio([&] {
    double left[64], right[64];
    double* outputs[2] = { left, right };
    double peak = 0.0;
    for (int block = 0; !done.load(std::memory_order_acquire) || block < 200; ++block) {
      IPlugAPIBase::AudioBlock audioBlock(plug);
      if (block % 50 == 0) {
        IMidiMsg msg;
        msg.MakeNoteOnMsg(40 + block % 24, block % 2 ? 5 : 120, 7);
        plug.ProcessMidiMsg(msg);
      }
      if (block % 50 == 30) {
        IMidiMsg msg;
        msg.MakeNoteOffMsg(40 + (block - 30) % 24, 3);
        plug.ProcessMidiMsg(msg);
      }
      if (block % 7 == 0)  // host automation inside the block
        plug.SetParameterValueFromHost(kCutoff, (block % 10) / 10.0, kHost);
      plug.ProcessBlock(nullptr, outputs, 64);
      for (double s : left) peak = std::max(peak, std::fabs(s));
      blocks.store(block + 1, std::memory_order_release);
    }
    EXPECT_TRUE(std::isfinite(peak));
  });

  IByteChunk state;
  for (double v : { 0.5, 2.0, 0.3, 1.9, 0.5, 3.0, 0.2 }) state.Put(v);
  for (int i = 0; i < 3000; ++i) {
    plug.SendParameterValueFromUI(i % kNumParams, (i % 11) / 10.0);
    if (i % 100 == 0) {
      EXPECT_EQ(plug.UnserializeParams(state, 0), 56);
    }
    plug.TakeParamsChangedForUI();
    if (i % 500 == 0) std::this_thread::yield();
  }
  done.store(true, std::memory_order_release);
  audio.join();
  EXPECT_GE(blocks.load(), 200);

  // Stopping audio applies what is still pending: the voice ends up with the stored values.
  plug.SetAudioRunning(false);
  EXPECT_DOUBLE_EQ(plug.mFilter.cutoff, plug.GetParam(kCutoff)->Value());
  EXPECT_DOUBLE_EQ(plug.mAccentAmount, plug.GetParam(kAccent)->Value());
  EXPECT_DOUBLE_EQ(plug.mEnvMod, plug.GetParam(kEnvMod)->Value());
}

// Instances made on several threads at once are all complete and independent.
TEST(PluginThreads, MakePlugFromSeveralThreads) {
  constexpr int kThreads = 4, kEach = 8;
  std::vector<std::unique_ptr<VeskNimbo>> made[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(vesk_test::MakeVeskNimbo());
    });
  for (std::thread& thread : threads) thread.join();
  for (auto& list : made) {
    ASSERT_EQ(list.size(), static_cast<size_t>(kEach));
    for (auto& plug : list) {
      ASSERT_NE(plug, nullptr);
      EXPECT_EQ(plug->NParams(), kNumParams);
      EXPECT_EQ(plug->mMIDIReceiver.noteOn.slotCount(), 1u);
      EXPECT_STREQ(plug->GetParam(kAccent)->GetName(), "Accent");
    }
  }
}

}  // namespace
