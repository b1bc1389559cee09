// The MIDI file reader against a few thousand damaged files: each one either plays sensibly or is
// refused with one line that names the file, and none crashes (the sanitizer build runs this too).
//
// The files are mutations of four small seeds: bit flips, bytes set, cuts, insertions and
// deletions, chunk lengths and header fields changed, numbers made long or over-long, meta and
// system-exclusive lengths made huge, slices of another seed spliced in. Each case draws from its
// own generator, seeded with the case's index, so one case replays alone; a failing case prints its
// index, its mutation and the file in hex, ready to become a fixture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "MidiFileReader.h"
#include "MidiFileWriter.h"

namespace vesk::render {
namespace {

using test::BigEndian;
using test::VariableLength;

// A seed file, with the places mutations aim at.
struct Seed {
  std::string name;
  std::string bytes;
  std::vector<size_t> chunks;   // where each chunk starts ("MThd" or "MTrk", then its length)
  std::vector<size_t> deltas;   // where each delta time starts
  std::vector<size_t> lengths;  // where each meta or system-exclusive length starts

  Seed(const char* seedName, int format, int tracks, int division) : name(seedName) {
    chunks.push_back(0);
    bytes = "MThd" + BigEndian(6, 4) + BigEndian(format, 2) + BigEndian(tracks, 2) + BigEndian(division, 2);
  }
  void Track() {
    chunks.push_back(bytes.size());
    bytes += "MTrk" + BigEndian(0, 4);  // the length is set by EndTrack
  }
  // A channel message as given: without its status byte it runs on the status before it.
  void Event(uint32_t delta, const std::string& message) {
    deltas.push_back(bytes.size());
    bytes += VariableLength(delta) + message;
  }
  // A meta event (0xFF) or system exclusive (0xF0, or 0xF7 for an escape): status, length, data.
  void Counted(uint32_t delta, const std::string& status, const std::string& data) {
    deltas.push_back(bytes.size());
    bytes += VariableLength(delta) + status;
    lengths.push_back(bytes.size());
    bytes += VariableLength(static_cast<uint32_t>(data.size())) + data;
  }
  void EndTrack(bool endOfTrackEvent = true) {
    if (endOfTrackEvent) Counted(0, "\xFF\x2F", "");
    const size_t start = chunks.back();
    bytes.replace(start + 4, 4, BigEndian(static_cast<uint32_t>(bytes.size() - start - 8), 4));
  }
};

std::string Tempo(uint32_t microsecondsPerQuarter) { return BigEndian(microsecondsPerQuarter, 3); }

std::vector<Seed> MakeSeeds() {
  std::vector<Seed> seeds;

  // Format 0 at 96 pulses per quarter: a bass line in running status, note-ons of velocity 0 as
  // note-offs, pitch-wheel moves and a delta time of three bytes.
  Seed single("format 0, running status and pitch wheel", 0, 1, 96);
  single.Track();
  single.Counted(0, "\xFF\x03", "bass");
  single.Counted(0, "\xFF\x51", Tempo(500000));
  single.Event(0, "\x90\x2D\x64");
  single.Event(48, std::string("\x2D\x00", 2));
  single.Event(0, "\x30\x50");
  single.Event(24, std::string("\xE0\x00\x50", 3));
  single.Event(12, std::string("\x00\x40", 2));
  single.Event(12, std::string("\x80\x30\x00", 3));
  single.Event(0, "\xB0\x07\x64");
  single.Event(200, "\x90\x28\x7F");
  single.Event(0x4000, std::string("\x80\x28\x00", 3));
  single.EndTrack();
  seeds.push_back(single);

  // Format 1 at 480 pulses per quarter: a conductor track of tempo changes, then two note tracks
  // on channels 1 and 2.
  Seed song("format 1, a tempo track and two note tracks", 1, 3, 480);
  song.Track();
  song.Counted(0, "\xFF\x58", "\x04\x02\x18\x08");
  song.Counted(0, "\xFF\x51", Tempo(500000));
  song.Counted(960, "\xFF\x51", Tempo(750000));
  song.Counted(960, "\xFF\x51", Tempo(400000));
  song.EndTrack();
  song.Track();
  song.Event(0, "\xC0\x21");
  song.Event(480, "\x90\x2D\x64");
  song.Event(240, "\x80\x2D\x40");
  song.Event(240, "\x90\x30\x64");
  song.Event(480, std::string("\x80\x30\x00", 3));
  song.EndTrack();
  song.Track();
  song.Event(700, "\x91\x32\x05");
  song.Event(0, "\xE1\x7F\x7F");
  song.Event(812, std::string("\x81\x32\x00", 3));
  song.Event(0, "\x91\x34\x40");
  song.Event(1000, std::string("\x34\x00", 2));
  song.EndTrack();
  seeds.push_back(song);

  // Format 1 at 96 pulses per quarter: system exclusive, an F7 escape (a song select), text and a
  // sequencer-specific event, then a track that ends with its chunk, without an end-of-track event.
  Seed system("system exclusive, an F7 escape, text and a track without end", 1, 2, 96);
  system.Track();
  system.Counted(0, "\xF0", "\x7E\x7F\x09\x01\xF7");
  system.Counted(0, "\xFF\x01", "hello");
  system.Event(10, "\x90\x3C\x64");
  system.Counted(5, "\xF7", "\xF3\x01");
  system.Event(5, std::string("\x80\x3C\x00", 3));
  system.Counted(0, "\xFF\x7F", std::string("\x00\x00\x41\x01", 4));
  system.EndTrack();
  system.Track();
  system.Event(0, "\x92\x40\x64");
  system.Event(96, std::string("\x82\x40\x00", 3));
  system.Event(0, std::string("\xE2\x00\x40", 3));
  system.EndTrack(false);
  seeds.push_back(system);

  // Format 1 at one pulse per quarter, at the edges of the numbers: a text of 200 bytes (a length
  // of two bytes), tempos of 1 µs and of 16.8 s per quarter, and delta times of four bytes.
  Seed extremes("extreme numbers", 1, 2, 1);
  extremes.Track();
  extremes.Counted(0, "\xFF\x01", std::string(200, 't'));
  extremes.Counted(0, "\xFF\x51", Tempo(1));
  extremes.Counted(0x0FFFFFFF, "\xFF\x51", Tempo(0xFFFFFF));
  extremes.EndTrack();
  extremes.Track();
  extremes.Event(0x0FFFFFFF, "\x93\x21\x7F");
  extremes.Event(0x0FFFFFFF, std::string("\x83\x21\x00", 3));
  extremes.EndTrack();
  seeds.push_back(extremes);
  return seeds;
}

// The cases' random numbers: plain modulo of the engine's output, the same on every platform.
class Draw {
public:
  explicit Draw(uint32_t seed) : mEngine(seed) {}
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(mEngine() % n); }
  uint32_t Any() { return static_cast<uint32_t>(mEngine()); }
  template <typename T, size_t N> T From(const T (&choices)[N]) { return choices[Below(N)]; }

private:
  std::mt19937 mEngine;
};

// Bytes that mean something to a reader: status bytes, the edges of data bytes and of numbers.
constexpr uint8_t kTellingBytes[] = {0x00, 0x01, 0x2F, 0x51, 0x7F, 0x80, 0x81, 0x90, 0xE0, 0xF0, 0xF7, 0xFF};

uint8_t AnyByte(Draw& draw) { return draw.Below(2) ? draw.From(kTellingBytes) : static_cast<uint8_t>(draw.Any()); }

uint32_t Be32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = at; i < at + 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

// Replaces `count` bytes at `at` by `with`; when fixLength is set, the chunk around `at` grows or
// shrinks with it, so the rest of the file stays in its chunks.
void Replace(const Seed& seed, std::string& bytes, size_t at, size_t count, const std::string& with, bool fixLength) {
  bytes.replace(at, count, with);
  if (!fixLength) return;
  size_t chunk = 0;
  for (size_t start : seed.chunks)
    if (start + 8 <= at) chunk = start;
  bytes.replace(chunk + 4, 4, BigEndian(static_cast<uint32_t>(Be32(bytes, chunk + 4) + with.size() - count), 4));
}

size_t NumberSize(const std::string& bytes, size_t at) {
  size_t n = 0;
  while (at + n < bytes.size() && (static_cast<unsigned char>(bytes[at + n]) & 0x80)) ++n;
  return std::min(n + 1, bytes.size() - at);
}

// A variable-length quantity of `size` bytes (five or more are more than a file may hold), with
// all seven-bit groups set or zero-padded in front.
std::string LongNumber(Draw& draw) {
  const size_t size = 4 + draw.Below(9);
  std::string number(size, static_cast<char>(draw.Below(2) ? 0xFF : 0x80));
  number.back() = static_cast<char>(draw.Below(0x80));
  if (draw.Below(4) == 0) number.back() = static_cast<char>(0x80 | draw.Below(0x80));  // never ends
  return number;
}

// The mutations. The first five touch bytes alone; kChunkLength to kHugeLength aim at the seed's
// structure; a stacked case is one aimed mutation, then one to four byte mutations.
enum Kind {
  kBitFlips, kBytesSet, kCut, kInsertion, kDeletion,
  kChunkLength, kHeader, kLongNumber, kHugeLength,
  kSplice, kStacked, kKinds
};
constexpr const char* kKindNames[kKinds] = {
  "bit flips", "bytes set", "truncation", "insertion", "deletion", "chunk length", "header field",
  "long delta time", "huge meta or sysex length", "splice", "stacked"};

// One mutation of the bytes alone: a bit flipped, a byte set, the file cut, bytes inserted or
// deleted (kBitFlips to kDeletion).
void ByteMutation(Kind kind, Draw& draw, std::string& bytes) {
  const size_t at = draw.Below(static_cast<uint32_t>(bytes.size()) + 1);
  const bool inside = at < bytes.size();
  switch (kind) {
    case kBitFlips:
      if (inside) bytes[at] = static_cast<char>(bytes[at] ^ (1 << draw.Below(8)));
      break;
    case kBytesSet:
      if (inside) bytes[at] = static_cast<char>(AnyByte(draw));
      break;
    case kCut:
      bytes.resize(at);
      break;
    case kInsertion: {
      std::string inserted;
      for (uint32_t n = 1 + draw.Below(16); n > 0; --n) inserted += static_cast<char>(AnyByte(draw));
      bytes.insert(at, inserted);
      break;
    }
    default:
      bytes.erase(at, 1 + draw.Below(16));
      break;
  }
}

// The seed's bytes after one mutation of the given kind.
std::string Mutate(Kind kind, const Seed& seed, const std::vector<Seed>& seeds, Draw& draw) {
  std::string bytes = seed.bytes;
  const auto size = [&bytes] { return static_cast<uint32_t>(bytes.size()); };
  switch (kind) {
    case kBitFlips:
    case kBytesSet:
      for (uint32_t n = 1 + draw.Below(4); n > 0; --n) ByteMutation(kind, draw, bytes);
      break;
    case kCut:
    case kInsertion:
    case kDeletion:
      ByteMutation(kind, draw, bytes);
      break;
    case kChunkLength: {
      const size_t chunk = seed.chunks[draw.Below(static_cast<uint32_t>(seed.chunks.size()))];
      const uint32_t length = Be32(bytes, chunk + 4);
      const uint32_t rest = static_cast<uint32_t>(bytes.size() - chunk - 8);
      const uint32_t lengths[] = {0, length - 1, length + 1, length - 8, length + 8, rest, rest + 1,
                                  0x7FFFFFFF, 0xFFFFFFFF, draw.Any()};
      bytes.replace(chunk + 4, 4, BigEndian(draw.From(lengths), 4));
      break;
    }
    case kHeader: {
      const uint32_t formats[] = {0, 1, 2, 3, 0xFFFF, draw.Below(0x10000)};
      const uint32_t tracks[] = {0, 1, 2, 3, 4, 0xFFFF, draw.Below(0x10000)};
      const uint32_t divisions[] = {0, 1, 0x7FFF, 0x8000, 0xE728, 0xE350, 0xFFFF, draw.Below(0x10000)};
      const uint32_t field = draw.Below(3);
      const uint32_t value = field == 0 ? draw.From(formats) : field == 1 ? draw.From(tracks) : draw.From(divisions);
      bytes.replace(8 + 2 * field, 2, BigEndian(value, 2));
      break;
    }
    case kLongNumber: {
      const size_t at = seed.deltas[draw.Below(static_cast<uint32_t>(seed.deltas.size()))];
      const std::string number = LongNumber(draw);
      Replace(seed, bytes, at, NumberSize(bytes, at), number, draw.Below(2) != 0);
      break;
    }
    case kHugeLength: {
      const size_t at = seed.lengths[draw.Below(static_cast<uint32_t>(seed.lengths.size()))];
      const size_t old = NumberSize(bytes, at);
      const uint32_t rest = static_cast<uint32_t>(bytes.size() - at - old);
      const uint32_t lengths[] = {0x0FFFFFFF, 0x7F, 0x3FFF, rest, rest + 1, rest + 1000, draw.Any() >> 4};
      const std::string number = draw.Below(4) == 0 ? LongNumber(draw) : VariableLength(draw.From(lengths));
      Replace(seed, bytes, at, old, number, draw.Below(2) != 0);
      break;
    }
    case kSplice: {
      const std::string& other = seeds[draw.Below(static_cast<uint32_t>(seeds.size()))].bytes;
      const size_t from = draw.Below(static_cast<uint32_t>(other.size()));
      const std::string slice = other.substr(from, 1 + draw.Below(32));
      const size_t at = draw.Below(size() + 1);
      bytes.replace(at, draw.Below(2) ? slice.size() : 0, slice);
      break;
    }
    default: {
      bytes = Mutate(static_cast<Kind>(kChunkLength + draw.Below(kSplice - kChunkLength)), seed, seeds, draw);
      for (uint32_t n = 1 + draw.Below(4); n > 0; --n) {
        const Kind byteKind = static_cast<Kind>(draw.Below(kChunkLength));
        ByteMutation(byteKind, draw, bytes);
      }
      break;
    }
  }
  return bytes;
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

struct Reading {
  bool played = false;
  std::string error;
  Score score;
  MidiFileInfo info;
};

const TimedMidi kSentinel{7, {0x90, 1, 1}};  // what the score holds before a read

Reading Read(const std::string& path, const MidiSelection& selection) {
  Reading r;
  r.score.midi.push_back(kSentinel);
  r.score.lastEventFrame = kSentinel.frame;
  r.played = ReadMidiFile(path, 44100.0, selection, r.score, r.info, r.error);
  return r;
}

bool SameMessage(const TimedMidi& a, const TimedMidi& b) {
  return a.frame == b.frame && a.bytes.status == b.bytes.status && a.bytes.data1 == b.bytes.data1 &&
         a.bytes.data2 == b.bytes.data2;
}

// Ascending, without repeats, from low to high.
bool IsListWithin(const std::vector<int>& list, int low, int high) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] < low || list[i] > high || (i > 0 && list[i] <= list[i - 1])) return false;
  return true;
}

// What is wrong with a reading of `path`; empty when nothing is. A refusal is one line that names
// the file and leaves the score as it was; a score that plays holds the sentinel and, in time
// order, notes and pitch-wheel messages with data bytes that are data bytes.
std::string Fault(const Reading& r, const std::string& path) {
  if (!r.played) {
    if (r.error.empty()) return "refused without a reason";
    if (r.error.find(path) == std::string::npos) return "the reason does not name the file: " + r.error;
    if (r.error.find_first_of("\r\n") != std::string::npos) return "the reason is more than one line: " + r.error;
    if (r.score.midi.size() != 1 || !SameMessage(r.score.midi[0], kSentinel) ||
        r.score.lastEventFrame != kSentinel.frame)
      return "refused, but the score changed: " + r.error;
    return "";
  }
  const auto isSentinel = [](const TimedMidi& m) { return SameMessage(m, kSentinel); };
  if (std::none_of(r.score.midi.begin(), r.score.midi.end(), isSentinel))
    return "played, and lost what the score held";
  for (size_t i = 0; i < r.score.midi.size(); ++i) {
    const TimedMidi& m = r.score.midi[i];
    const std::string at = "message " + std::to_string(i) + " at frame " + std::to_string(m.frame);
    if (m.frame < 0) return at + " is before the start";
    if (i > 0 && m.frame < r.score.midi[i - 1].frame) return at + " comes before the one ahead of it";
    const unsigned type = m.bytes.status >> 4;
    if (type != 0x8 && type != 0x9 && type != 0xE) return at + " has status " + std::to_string(m.bytes.status);
    if (m.bytes.data1 >= 0x80 || m.bytes.data2 >= 0x80) return at + " has a data byte of 0x80 or more";
  }
  if (r.score.lastEventFrame < r.score.midi.back().frame) return "lastEventFrame is before the last message";
  if (r.info.tracks < 1) return "played, but has no track";
  if (!IsListWithin(r.info.tracksWithNotes, 1, r.info.tracks)) return "tracksWithNotes is not a list of its tracks";
  if (!IsListWithin(r.info.channelsWithNotes, 1, 16)) return "channelsWithNotes is not a list of channels";
  return "";
}

// A selection keeps part of what the whole file plays: a subsequence, all on the channel chosen,
// and the render as long as the whole song's.
std::string SelectionFault(const Reading& part, const Reading& whole, const MidiSelection& selection) {
  if (!whole.played) return "plays a selection of a file it refuses whole";
  size_t next = 0;
  for (const TimedMidi& m : part.score.midi) {
    if (selection.channel != 0 && !SameMessage(m, kSentinel) && (m.bytes.status & 0x0F) != selection.channel - 1)
      return "the channel selection keeps status " + std::to_string(m.bytes.status);
    while (next < whole.score.midi.size() && !SameMessage(whole.score.midi[next], m)) ++next;
    if (next++ == whole.score.midi.size())
      return "the selection plays a message at frame " + std::to_string(m.frame) + " that the whole file does not";
  }
  if (part.score.lastEventFrame != whole.score.lastEventFrame)
    return "the selection's lastEventFrame differs from the whole file's";
  return "";
}

std::string DifferentReadings(const Reading& a, const Reading& b) {
  if (a.played != b.played || a.error != b.error || a.score.midi.size() != b.score.midi.size() ||
      a.score.lastEventFrame != b.score.lastEventFrame)
    return "a second reading of the same file differs";
  for (size_t i = 0; i < a.score.midi.size(); ++i)
    if (!SameMessage(a.score.midi[i], b.score.midi[i]))
      return "a second reading differs at message " + std::to_string(i);
  return "";
}

constexpr int kCases = 4000;
constexpr uint32_t kFirstSeed = 0x5EED0000;  // case i draws from kFirstSeed + i
constexpr int kFaultsShown = 10;             // in full; the rest are counted

TEST(MidiFuzz, EveryDamagedFilePlaysOrIsRefusedWithOneLine) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vesk-midi-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<Seed> seeds = MakeSeeds();

  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    const std::string path = (dir / "seed.mid").string();
    std::ofstream(path, std::ios::binary) << seed.bytes;
    const Reading r = Read(path, MidiSelection{});
    EXPECT_TRUE(r.played) << r.error << "\n  bytes: " << Hex(seed.bytes);
    EXPECT_EQ(Fault(r, path), "");
  }

  int played = 0, faults = 0;
  std::map<std::string, int> faultsByKind;
  for (int index = 0; index < kCases; ++index) {
    Draw draw(kFirstSeed + static_cast<uint32_t>(index));
    const Seed& seed = seeds[static_cast<size_t>(index) % seeds.size()];
    const Kind kind = static_cast<Kind>(draw.Below(kKinds));
    const std::string bytes = Mutate(kind, seed, seeds, draw);
    MidiSelection selection;
    switch (draw.Below(8)) {
      case 0: selection.track = 1 + static_cast<int>(draw.Below(4)); break;
      case 1: selection.channel = 1 + static_cast<int>(draw.Below(4)); break;
      default: break;
    }
    // A file named after its case: one that crashes the reader stays behind as the fixture.
    const std::string path = (dir / ("case-" + std::to_string(index) + ".mid")).string();
    std::ofstream(path, std::ios::binary) << bytes;

    const Reading whole = Read(path, MidiSelection{});
    std::string fault = Fault(whole, path);
    if (fault.empty() && (selection.track != 0 || selection.channel != 0)) {
      const Reading part = Read(path, selection);
      fault = Fault(part, path);
      if (fault.empty() && part.played) fault = SelectionFault(part, whole, selection);
    }
    if (fault.empty() && index % 4 == 0) fault = DifferentReadings(whole, Read(path, MidiSelection{}));
    std::filesystem::remove(path);

    played += whole.played;
    if (fault.empty()) continue;
    ++faults;
    ++faultsByKind[kKindNames[kind]];
    if (faults <= kFaultsShown)
      ADD_FAILURE() << "case " << index << " (" << kKindNames[kind] << " of \"" << seed.name << "\", selection track "
                    << selection.track << " channel " << selection.channel << "): " << fault
                    << "\n  bytes: " << Hex(bytes);
  }
  std::filesystem::remove_all(dir);

  std::string byKind;
  for (const auto& [kind, count] : faultsByKind) byKind += " " + kind + ": " + std::to_string(count) + ";";
  EXPECT_EQ(faults, 0) << "faulty cases by mutation:" << byKind;
  // Both outcomes must be common, or the mutations test little.
  EXPECT_GT(played, kCases / 10);
  EXPECT_LT(played, kCases * 9 / 10);
}

}  // namespace
}  // namespace vesk::render
