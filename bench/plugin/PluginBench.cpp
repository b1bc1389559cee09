// PluginBench.cpp — the whole voice as a host runs it: a 16-step bass pattern with slides and
// accents, rendered block by block through ProcessBlock. Reports nanoseconds per rendered sample
// and the heap bytes allocated per block (the global allocation functions count them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "VeskNimbo.h"

namespace {

// Sixteen sixteenth notes at 130 BPM: note (-1 rest) and velocity (1-10 or 127 slide, 101+ accent).
struct Step { int note, velocity; };
constexpr Step kPattern[16] = {
  { 36, 100 }, { 36, 5 },   { 48, 64 },  { -1, 0 },  { 39, 127 }, { 41, 64 }, { 36, 110 }, { 43, 5 },
  { 46, 64 },  { -1, 0 },   { 36, 101 }, { 48, 8 },  { 36, 64 },  { 51, 127 }, { 48, 64 }, { 43, 100 },
};
constexpr int kRate = 44100;
constexpr int kStepSamples = kRate * 60 / 130 / 4;  // 5088 samples

// The pattern's note-ons and note-offs, fed to the plug-in block by block with sample offsets.
// Slide notes are held until just after the next step starts; the others for half a step.
class Pattern {
public:
  Pattern() {
    for (int s = 0; s < 16; ++s) {
      const Step& step = kPattern[s];
      if (step.note < 0) continue;
      const long long on = static_cast<long long>(s) * kStepSamples;
      const bool slide = VeskNimbo::IsSlideVelocity(step.velocity);
      mEvents.push_back({ on, true, step.note, step.velocity });
      mEvents.push_back({ (on + (slide ? kStepSamples + 1 : kStepSamples / 2)) % kLoop, false, step.note, 0 });
    }
    std::stable_sort(mEvents.begin(), mEvents.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
  }

  void Feed(VeskNimbo& plug, int nFrames) {
    const long long end = mPosition + nFrames;
    for (;;) {
      const Event& e = mEvents[mNext];
      const long long time = mLoopStart + e.time;
      if (time >= end) break;
      IMidiMsg msg;
      const int offset = static_cast<int>(time - mPosition);
      if (e.on) msg.MakeNoteOnMsg(e.note, e.velocity, offset);
      else msg.MakeNoteOffMsg(e.note, offset);
      plug.ProcessMidiMsg(msg);
      if (++mNext == mEvents.size()) {
        mNext = 0;
        mLoopStart += kLoop;
      }
    }
    mPosition = end;
  }

private:
  static constexpr long long kLoop = 16LL * kStepSamples;
  struct Event { long long time; bool on; int note, velocity; };
  std::vector<Event> mEvents;  // one loop, in time order
  size_t mNext = 0;
  long long mLoopStart = 0;
  long long mPosition = 0;     // samples fed so far
};

void BM_ProcessBlock(benchmark::State& state) {
  const int blockSize = static_cast<int>(state.range(0));
  IPlug* made = MakePlug(InstanceInfo{});
  std::unique_ptr<VeskNimbo> plug(static_cast<VeskNimbo*>(made));
  plug->OnParamReset(kReset);
  plug->SetParameterValueFromHost(kAccent, 0.8);
  plug->SetParameterValueFromHost(kCutoff, 0.4);
  plug->SetSampleRate(kRate);
  plug->SetBlockSize(blockSize);
  plug->OnReset();
  plug->SetAudioRunning(true);
  std::vector<double> left(static_cast<size_t>(blockSize)), right(static_cast<size_t>(blockSize));
  double* outputs[2] = { left.data(), right.data() };
  Pattern pattern;

  // One pass of the pattern before timing: the voice is in its running state, and it must sound.
  double peak = 0.0;
  for (long long n = 0; n < 16LL * kStepSamples; n += blockSize) {
    IPlugAPIBase::AudioBlock block(*plug);
    pattern.Feed(*plug, blockSize);
    plug->ProcessBlock(nullptr, outputs, blockSize);
    for (double v : left) peak = std::max(peak, std::fabs(v));
  }
  if (!(peak > 1e-3)) state.SkipWithError("the pattern rendered silence");

  const allocation::Scope allocations;
  long long frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    IPlugAPIBase::AudioBlock block(*plug);
    pattern.Feed(*plug, blockSize);
    plug->ProcessBlock(nullptr, outputs, blockSize);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
    frames += blockSize;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const double bytes = static_cast<double>(allocations.allocatedBytes());
  plug->SetAudioRunning(false);
  state.SetItemsProcessed(frames);
  const double nsPerSample =
    static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
    static_cast<double>(std::max(frames, 1LL));
  state.counters["ns_per_sample"] = nsPerSample;
  // Seconds of audio rendered per second of work, at 44100 Hz.
  state.counters["realtime_factor"] = 1e9 / kRate / std::max(nsPerSample, 1e-9);
  state.counters["alloc_bytes_per_block"] =
    benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProcessBlock)->Arg(64)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
