// Vst3Bench.cpp — what the VST 3 layer costs: nanoseconds per sample of VeskNimbo rendered through
// its module (dlopen, factory, process calls with events and a parameter change per block) against
// the same work called on the plug-in directly. Blocks of 64 and 512 samples, 48 kHz, 64-bit.
// Flushes: what a host's zero-sample process calls full of pitch-bend points cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
  if (plugin == nullptr || plugin->Setup(kRate, block, vst3::kSample64) != vst3::kResultOk) {
    state.SkipWithError(("cannot load the module: " + error).c_str());
    return;
  }
  Phrase phrase;
  for (auto _ : state) {
    plugin->Changes().AddChange(kCutoff, 0, phrase.cutoff());
    if (phrase.noteOn()) plugin->Events().AddNoteOn(0, static_cast<vst3::int16>(phrase.note()), 100 / 127.f);
    else if (phrase.noteOff()) plugin->Events().AddNoteOff(0, static_cast<vst3::int16>(phrase.note()));
    plugin->ProcessBlock(block);
    benchmark::DoNotOptimize(plugin->Output64(0)[0]);
    ++phrase.block;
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
