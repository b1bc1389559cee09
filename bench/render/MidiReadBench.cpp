// MidiReadBench.cpp — reading large Standard MIDI Files: the wall time of one read, and the peak
// memory it takes against the file's size and the messages it keeps.
//
// The files are made here, each at 96 pulses per quarter:
//   BM_ReadMidiFile/N  one track of N notes, each a note-on and a note-off one pulse apart, written
//                      with running status (three bytes per message, as sequencers write dense
//                      parts). 200,000 notes make a 1.2 MB file; 3,000,000 notes an 18 MB one.
//   BM_ReadTempoMap/N  format 1: a conductor track of N tempo changes, no two alike, one at each
//                      note-on, then a track of N notes as above. 160,000 make a 2.1 MB file in
//                      which every message is timed through a tempo map of that length.
//
// Each read runs in a child process of its own, which reports back through a pipe: the read's wall
// time, the messages kept, and its peak memory: how far the child's resident memory peaked (VmHWM)
// above where it stood just before the read (VmRSS), plus the peak of any process the read started.
// Counters: file_MB, kept (messages), peak_MB, and peak_vs_budget, the peak over twice the file
// plus 24 bytes per kept message (1 or less meets that budget).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "MidiFileReader.h"
#include "MidiFileWriter.h"

namespace {

using vesk::render::test::BigEndian;
using vesk::render::test::Chunk;
using vesk::render::test::VariableLength;

const std::string kEndOfTrack("\0\xFF\x2F\0", 4);

// N notes two pulses apart, the first at pulse 0, in running status.
std::string NoteTrack(int64_t notes) {
  std::string track;
  track.reserve(static_cast<size_t>(notes) * 6 + 16);
  for (int64_t i = 0; i < notes; ++i) {
    const char note = static_cast<char>(33 + i % 24);
    track += VariableLength(i == 0 ? 0 : 1);
    if (i == 0) track += '\x90';
    track += std::string{note, 100};
    track += VariableLength(1) + std::string{note, 0};  // velocity 0: a note-off in running status
  }
  return Chunk("MTrk", track + kEndOfTrack);
}

std::string MakeNotesSong(int64_t notes) {
  return "MThd" + BigEndian(6, 4) + BigEndian(1, 2) + BigEndian(1, 2) + BigEndian(96, 2) + NoteTrack(notes);
}

// A tempo change at each note's pulse: 300,000 µs per quarter plus the note's index, so no two are
// equal (200 BPM and slower).
std::string MakeTempoMapSong(int64_t notes) {
  std::string conductor;
  conductor.reserve(static_cast<size_t>(notes) * 7 + 16);
  for (int64_t i = 0; i < notes; ++i)
    conductor += VariableLength(i == 0 ? 0 : 2) + "\xFF\x51\x03" + BigEndian(static_cast<uint32_t>(300000 + i), 3);
  return "MThd" + BigEndian(6, 4) + BigEndian(1, 2) + BigEndian(2, 2) + BigEndian(96, 2) +
         Chunk("MTrk", conductor + kEndOfTrack) + NoteTrack(notes);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
long StatusKiB(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long value = -1;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, field, length) == 0 && line[length] == ':')
      value = std::strtol(line + length + 1, nullptr, 10);
  std::fclose(status);
  return value;
}

// What the reading child sends back.
struct ReadReport {
  int ok = 0;
  double seconds = 0.0;
  long rssBeforeKiB = 0;
  long peakKiB = 0;            // VmHWM after the read
  long subprocessPeakKiB = 0;  // the largest process the read started, if any
  uint64_t kept = 0;
  char error[1024] = {};
};

// The child's part: hand the heap's free pages back (the parent's song left some, and a read that
// reused them would seem to take nothing), reset the high-water mark to what is resident now (where
// the kernel allows it), read, and report.
ReadReport ReadAndMeasure(const std::string& path) {
  ReadReport report;
  malloc_trim(0);
  if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", clear);
    std::fclose(clear);
  }
  vesk::render::Score score;
  std::string error;
  report.rssBeforeKiB = StatusKiB("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  report.ok = vesk::render::ReadMidiFile(path, 44100.0, score, error);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.peakKiB = StatusKiB("VmHWM");
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  report.subprocessPeakKiB = children.ru_maxrss;
  report.kept = score.midi.size();
  std::snprintf(report.error, sizeof report.error, "%s", error.c_str());
  return report;
}

// Forks a child that reads the file once; false with the reason when the read or the child failed.
bool ReadInChild(const std::string& path, ReadReport& report, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    const ReadReport measured = ReadAndMeasure(path);
    const bool sent = write(fds[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  size_t received = 0;
  while (received < sizeof report) {
    const ssize_t n = read(fds[0], reinterpret_cast<char*>(&report) + received, sizeof report - received);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (received != sizeof report || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the reading child died";
    return false;
  }
  if (!report.ok) error = report.error;
  return report.ok != 0;
}

void ReadSong(benchmark::State& state, std::string song) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vesk-bench-" + std::to_string(getpid()) + ".mid")).string();
  std::ofstream(path, std::ios::binary) << song;
  const double fileBytes = static_cast<double>(song.size());
  song = std::string();  // the child starts without the parent's copy

  ReadReport report;
  bool read = true;
  for (auto _ : state) {
    std::string error;
    read = ReadInChild(path, report, error);
    if (!read) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(report.seconds);
  }
  std::remove(path.c_str());
  if (!read) return;
  const long peakKiB = report.peakKiB - report.rssBeforeKiB + report.subprocessPeakKiB;
  const double peakBytes = 1024.0 * static_cast<double>(peakKiB);
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["kept"] = static_cast<double>(report.kept);
  state.counters["peak_MB"] = peakBytes / 1e6;
  state.counters["peak_vs_budget"] = peakBytes / (2.0 * fileBytes + 24.0 * static_cast<double>(report.kept));
}

void BM_ReadMidiFile(benchmark::State& state) { ReadSong(state, MakeNotesSong(state.range(0))); }
void BM_ReadTempoMap(benchmark::State& state) { ReadSong(state, MakeTempoMapSong(state.range(0))); }

BENCHMARK(BM_ReadMidiFile)->Arg(200000)->Arg(3000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ReadTempoMap)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
