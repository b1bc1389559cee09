// VoiceBench.cpp — cost per call of the voice library's per-sample operations.
#include <benchmark/benchmark.h>

#include <cmath>

#include "EnvelopeGenerator.h"
#include "Filter.h"
#include "Limiter.h"
#include "MIDIReceiver.h"
#include "PolyBLEPOscillator.h"
#include "Smooth.h"

namespace {

// A test signal of 64 values so the processors see changing, non-zero input.
struct Input {
  Input() {
    for (int i = 0; i < 64; ++i) values[i] = 0.9 * std::sin(0.3 + i * 0.37);
  }
  double values[64];
};
const Input kInput;

void oscillator(benchmark::State& state, OscillatorMode mode) {
  PolyBLEPOscillator osc;
  osc.setMode(mode);
  osc.setFrequency(110.0);
  osc.muted = false;
  for (auto _ : state) benchmark::DoNotOptimize(osc.nextSample());
}
void BM_PolyBLEPSaw(benchmark::State& state) { oscillator(state, Saw); }
void BM_PolyBLEPSquare(benchmark::State& state) { oscillator(state, Square); }

// The plug-in's amplitude envelope, retriggered so every stage is timed in turn.
void BM_EnvelopeNextSample(benchmark::State& state) {
  EnvelopeGenerator env;
  env.setStageValue(EnvelopeGenerator::StageAttack, 0.004);
  env.setStageValue(EnvelopeGenerator::StageDecay, 0.2);
  env.setStageValue(EnvelopeGenerator::StageSustain, 0.001);
  env.setStageValue(EnvelopeGenerator::StageRelease, 0.1);
  int n = 0;
  for (auto _ : state) {
    if (++n == 20000) {
      n = 0;
      env.enterStage(env.currentStage == EnvelopeGenerator::StageSustain ? EnvelopeGenerator::StageRelease
                                                                          : EnvelopeGenerator::StageAttack);
    }
    benchmark::DoNotOptimize(env.nextSample());
  }
}

void BM_FilterProcess(benchmark::State& state) {
  Filter filter;
  filter.cutoff = 0.4;
  filter.feedback = 1.8;
  unsigned i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(filter.process(kInput.values[i++ & 63]));
}

void BM_SmoothProcess(benchmark::State& state) {
  Smooth smooth;
  unsigned i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(smooth.process(kInput.values[i++ & 63]));
}

void BM_LimiterProcess(benchmark::State& state) {
  Limiter limiter;
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&limiter);
    benchmark::DoNotOptimize(limiter.process(kInput.values[i++ & 63]));
  }
}

// No message due: one emptiness test, one comparison with a message waiting for a later block,
// and the counter step. The block ends every 512 samples as in a host.
void BM_ReceiverAdvanceIdle(benchmark::State& state) {
  MIDIReceiver receiver;
  receiver.onMessageReceived(IMidiMsg(1 << 30, 0x90, 60, 100));
  int n = 0;
  for (auto _ : state) {
    receiver.advance();
    if (++n == 512) {
      n = 0;
      receiver.endBlock(0);  // keeps the waiting message where it is
    }
  }
  benchmark::DoNotOptimize(receiver.mOffset);
}

}  // namespace

BENCHMARK(BM_PolyBLEPSaw);
BENCHMARK(BM_PolyBLEPSquare);
BENCHMARK(BM_EnvelopeNextSample);
BENCHMARK(BM_FilterProcess);
BENCHMARK(BM_SmoothProcess);
BENCHMARK(BM_LimiterProcess);
BENCHMARK(BM_ReceiverAdvanceIdle);

BENCHMARK_MAIN();
