// Vst3ThreadTest.cpp — simultaneous first calls of GetPluginFactory make one factory, and two
// threads creating instances at once each get a complete, working instance. Run under
// ThreadSanitizer in the tsan build.
#include <atomic>
#include <cmath>
#include <thread>

#include "Vst3TestSupport.h"

namespace vst3test {
namespace {

// Starts every thread's body at (nearly) the same moment.
template <class Body>
void RunTogether(int threads, Body body) {
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      body(t);
    });
  }
  for (std::thread& thread : pool) thread.join();
}

TEST(Vst3Threads, SimultaneousFirstCallsMakeOneFactory) {
  RawModule module(kProbeBundle);
  ASSERT_NE(module.getFactory, nullptr);
  for (int round = 0; round < 20; ++round) {
    constexpr int kThreads = 8;
    void* got[kThreads] = {};
    RunTogether(kThreads, [&](int t) { got[t] = module.getFactory(); });
    for (void* factory : got) ASSERT_EQ(factory, got[0]) << "round " << round;
    EXPECT_EQ(RefCount(got[0]), uint32(kThreads));
    // Releases racing with each other end the factory exactly once.
    RunTogether(kThreads, [&](int t) { Release(got[t]); });
  }
}

TEST(Vst3Threads, TwoThreadsCreateWorkingInstancesAtOnce) {
  auto module = LoadModule(kNimboBundle);
  std::vector<double> peaks(2, 0.0);
  std::vector<int> results(2, -1);
  RunTogether(2, [&](int t) {
    std::string error;
    auto plugin = Vst3Instance::Create(*module, 0, error);
    if (plugin == nullptr) return;
    results[t] = plugin->Setup(48000.0, 256, kSample32);
    plugin->Events().AddNoteOn(0, 45, 100 / 127.f);
    for (int b = 0; b < 8; ++b) {
      plugin->ProcessBlock(256);
      for (int i = 0; i < 256; ++i) peaks[t] = std::max(peaks[t], double(std::fabs(plugin->Output32(0)[i])));
    }
  });
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(results[t], kResultOk);
    EXPECT_GT(peaks[t], 0.01) << "thread " << t << " got a silent instance";
  }
  EXPECT_EQ(peaks[0], peaks[1]) << "two instances, same input, same sound";
}

}  // namespace
}  // namespace vst3test

namespace vst3test {
namespace {

// Ardour switches processing off and on from its audio thread between blocks while its main
// thread keeps setting values and reading state. The main thread must never run the voice's
// parameter code then (ThreadSanitizer sees any such race).
TEST(Vst3Threads, MainThreadEditsWhileTheAudioThreadCyclesProcessing) {
  auto module = LoadModule(kNimboBundle);
  auto plugin = MakeInstance(*module);
  ASSERT_EQ(plugin->Setup(48000.0, 256, kSample32), kResultOk);
  void* ctrl = plugin->Controller();
  void* comp = plugin->Component();
  void* proc = plugin->Processor();
  std::vector<uint8_t> state;
  ASSERT_EQ(plugin->GetState(state), kResultOk);
  std::atomic<bool> done{false};
  std::thread main([&] {
    for (int k = 0; !done.load(); ++k) {
      Vtbl<IEditControllerVtbl>(ctrl).setParamNormalized(ctrl, static_cast<ParamID>(k % 7), (k % 100) / 100.0);
      host::MemoryStream out;
      Vtbl<IComponentVtbl>(comp).getState(comp, out.Interface());
      if (k % 50 == 0) {
        host::MemoryStream in(state);
        Vtbl<IComponentVtbl>(comp).setState(comp, in.Interface());
      }
    }
  });
  for (int b = 0; b < 400; ++b) {
    if (b % 8 == 0) plugin->Events().AddNoteOn(0, static_cast<int16>(40 + b % 20), 0.8f);
    ASSERT_EQ(plugin->ProcessBlock(256), kResultOk);
    if (b % 25 == 0) {  // a host's flush: deactivate and activate on the audio thread
      Vtbl<IAudioProcessorVtbl>(proc).setProcessing(proc, 0);
      Vtbl<IComponentVtbl>(comp).setActive(comp, 0);
      Vtbl<IComponentVtbl>(comp).setActive(comp, 1);
      Vtbl<IAudioProcessorVtbl>(proc).setProcessing(proc, 1);
    }
  }
  done.store(true);
  main.join();
}

}  // namespace
}  // namespace vst3test
