// MidiReadBench.cpp — reading large Standard MIDI Files: seconds per file, and the decoding
// child's peak resident memory against the file's size.
//
// The files are made here: one track of N notes, each a note-on and a note-off one pulse apart,
// written with running status (four bytes per message, as sequencers write dense parts). 200,000
// notes make a 1.2 MB file; 3,000,000 notes an 18 MB one. libsmf used to take 28 s to tear down
// the first and did not finish the second in 10 minutes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "MidiFileReader.h"

namespace {

std::string VariableLength(uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>((value & 0x7F) | 0x80));
  return bytes;
}

std::string BigEndian(uint32_t value, int nBytes) {
  std::string bytes;
  for (int i = nBytes - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

std::string MakeSong(int64_t notes) {
  std::string track;
  track.reserve(static_cast<size_t>(notes) * 6 + 16);
  for (int64_t i = 0; i < notes; ++i) {
    const char note = static_cast<char>(33 + i % 24);
    track += VariableLength(i == 0 ? 0 : 1);
    if (i == 0) track += '\x90';
    track += std::string{note, 100};
    track += VariableLength(1) + std::string{note, 0};  // velocity 0: a note-off in running status
  }
  track += std::string("\0\xFF\x2F\0", 4);
  return "MThd" + BigEndian(6, 4) + BigEndian(1, 2) + BigEndian(1, 2) + BigEndian(96, 2) + "MTrk" +
         BigEndian(static_cast<uint32_t>(track.size()), 4) + track;
}

void BM_ReadMidiFile(benchmark::State& state) {
  const int64_t notes = state.range(0);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vesk-bench-" + std::to_string(getpid()) + ".mid")).string();
  const std::string song = MakeSong(notes);
  std::ofstream(path, std::ios::binary) << song;
  for (auto _ : state) {
    vesk::render::Score score;
    std::string error;
    if (!vesk::render::ReadMidiFile(path, 44100.0, score, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(score.midi.data());
  }
  std::remove(path.c_str());
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  state.counters["file_MB"] = song.size() / 1e6;
  state.counters["child_peak_MB"] = children.ru_maxrss / 1024.0;  // the largest child so far
  state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_ReadMidiFile)->Arg(200000)->Arg(3000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
