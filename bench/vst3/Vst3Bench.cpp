// Vst3Bench.cpp — nanoseconds per sample of VeskNimbo at 48 kHz, blocks of 64 and 512 samples.
// InProcess: the plug-in called directly, a phrase with a parameter change per block, 64-bit.
// ThroughModule: the module as a host drives it (dlopen, factory, process calls with events),
// playing the fixed bass line of BassPattern.h with the default parameters into 32-bit buffers:
// the figure to set against a plain loop doing the voice's arithmetic.
// Flushes: what a host's zero-sample process calls full of pitch-bend points cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BassPattern.h"
#include "IPlugBase.h"
#include "Vst3Host.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kCutoff = 2;  // parameter index

// One step of the phrase both variants play: a note every 8 blocks, released 4 blocks later,
// and a small cutoff move in every block.
struct Phrase {
  int block = 0;
  int note() const { return 36 + (block / 8) % 24; }
  bool noteOn() const { return block % 8 == 0; }
  bool noteOff() const { return block % 8 == 4; }
  double cutoff() const { return 0.2 + 0.001 * (block % 100); }
};

void InProcess(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
  plug->OnParamReset(kReset);
  plug->SetSampleRate(kRate);
  plug->SetBlockSize(block);
  plug->OnReset();
  plug->SetAudioRunning(true);
  std::vector<double> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  double* out[2] = {left.data(), right.data()};
  Phrase phrase;
  for (auto _ : state) {
    IPlugAPIBase::AudioBlock audioBlock(*plug);
    plug->SetParameterValueFromHost(kCutoff, phrase.cutoff(), kHost);
    IMidiMsg msg;
    if (phrase.noteOn()) {
      msg.MakeNoteOnMsg(phrase.note(), 100, 0);
      plug->ProcessMidiMsg(msg);
    } else if (phrase.noteOff()) {
      msg.MakeNoteOffMsg(phrase.note(), 0);
      plug->ProcessMidiMsg(msg);
    }
    plug->ProcessBlock(nullptr, out, block);
    benchmark::DoNotOptimize(left[0]);
    ++phrase.block;
  }
  state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ThroughModule(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  std::string error;
  auto module = vst3::host::PluginModule::Load(VESK_NIMBO_BUNDLE, error);
  auto plugin = module ? vst3::host::Vst3Instance::Create(*module, 0, error) : nullptr;
  if (plugin == nullptr || plugin->Setup(kRate, block, vst3::kSample32) != vst3::kResultOk) {
    state.SkipWithError(("cannot load the module: " + error).c_str());
    return;
  }
  vesk_test::BassPatternPlayer pattern(static_cast<int>(kRate));
  for (auto _ : state) {
    pattern.QueueNext(block, plugin->Events());
    plugin->ProcessBlock(block);
    benchmark::DoNotOptimize(plugin->Output32(0)[0]);
  }
  state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One iteration: a new instance gets 2,000 flushes (process calls of no samples) with 64
// pitch-bend points each (all the test host's queue holds), then one block of 64 samples. A
// flush has no samples to play the points at; only the last position matters for the next block.
void Flushes(benchmark::State& state) {
  std::string error;
  auto module = vst3::host::PluginModule::Load(VESK_NIMBO_BUNDLE, error);
  if (module == nullptr) {
    state.SkipWithError(("cannot load the module: " + error).c_str());
    return;
  }
  constexpr vst3::ParamID kPitchBendId = 0x70626E64;  // the module's pitch-bend parameter ('pbnd')
  for (auto _ : state) {
    state.PauseTiming();
    auto plugin = vst3::host::Vst3Instance::Create(*module, 0, error);
    if (plugin == nullptr || plugin->Setup(kRate, 64, vst3::kSample64) != vst3::kResultOk) {
      state.SkipWithError(("cannot set up an instance: " + error).c_str());
      return;
    }
    state.ResumeTiming();
    for (int flush = 0; flush < 2000; ++flush) {
      for (int point = 0; point < 64; ++point) plugin->Changes().AddChange(kPitchBendId, point, (flush + point) % 128 / 127.0);
      plugin->ProcessBlock(0);
    }
    plugin->ProcessBlock(64);
    benchmark::DoNotOptimize(plugin->Output64(0)[0]);
    state.PauseTiming();
    plugin.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(InProcess)->Arg(64)->Arg(512);
BENCHMARK(ThroughModule)->Arg(64)->Arg(512);
BENCHMARK(Flushes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
