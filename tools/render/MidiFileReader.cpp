// MidiFileReader.cpp — Standard MIDI Files, read in one pass over each track chunk.
//
// The file is read whole (at most 64 MB), then walked twice: the first walk checks every event and
// finds what the file holds and how many messages the selection keeps, the second fills a list of
// exactly that size. Each walk merges the tracks in pulse order with a heap of one pending event
// per track and carries the tempo map forward, so time and memory grow with the file alone.
#include "MidiFileReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

namespace vesk::render {
namespace {

constexpr size_t kLargestFile = size_t(64) << 20;  // far beyond any song
constexpr uint32_t kDefaultTempo = 500000;         // microseconds per quarter note: 120 BPM
constexpr int64_t kLatestFrame = 9'000'000'000'000'000;  // keeps every later sum within 64 bits

// The file's bytes; false with a reason when it is missing, unreadable, a folder or too large.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  struct stat info {};
  if (file == nullptr || fstat(fileno(file.get()), &info) != 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = "cannot read " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  const std::string tooLarge =
      path + " is larger than " + std::to_string(kLargestFile >> 20) + " MB, too large for a MIDI file";
  if (S_ISREG(info.st_mode)) {
    if (static_cast<uint64_t>(info.st_size) > kLargestFile) {
      error = tooLarge;
      return false;
    }
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  uint8_t chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (bytes.size() + n > kLargestFile) {
      error = tooLarge;
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  if (std::ferror(file.get())) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

struct TrackChunk {
  size_t begin = 0;  // the first event's byte in the file
  size_t end = 0;    // one past the chunk's last byte
};

struct Layout {
  uint16_t ppqn = 0;
  std::vector<TrackChunk> tracks;
};

// The header and the track chunks. False with the rest of a sentence that begins with the file's
// name.
bool ReadLayout(const std::vector<uint8_t>& bytes, Layout& layout, std::string& reason) {
  const std::string invalid = "is not a valid MIDI file: ";
  if (bytes.empty()) {
    reason = invalid + "the file is empty";
    return false;
  }
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
    reason = invalid + "it does not start with a MIDI file header";
    return false;
  }
  if (bytes.size() < 14 || Be32(&bytes[4]) < 6 || 8 + uint64_t(Be32(&bytes[4])) > bytes.size()) {
    reason = invalid + "its header is cut short";
    return false;
  }
  const uint16_t format = Be16(&bytes[8]), declared = Be16(&bytes[10]), division = Be16(&bytes[12]);
  if (division & 0x8000) {
    // The high byte is minus the frame rate (-24, -25, -29 for 29.97 drop-frame, -30).
    const int framesPerSecond = -static_cast<int8_t>(division >> 8);
    reason = "is timed in SMPTE frames (" + std::to_string(framesPerSecond) + " frames per second, " +
             std::to_string(division & 0xFF) +
             " ticks per frame), which this renderer cannot place in time; it plays files timed in beats";
    return false;
  }
  if (division == 0) {
    reason = invalid + "its time division is 0 pulses per quarter note";
    return false;
  }
  if (format > 2) {
    reason = invalid + "its format is " + std::to_string(format) + ", not 0, 1 or 2";
    return false;
  }
  if (format == 2) {
    reason = "is a format 2 file (independent patterns), which does not play as one song";
    return false;
  }
  layout.ppqn = division;

  // Chunks of other kinds are skipped; one that runs past the end after the tracks is junk.
  size_t offset = 8 + Be32(&bytes[4]);
  while (layout.tracks.size() < declared && offset + 8 <= bytes.size()) {
    const bool isTrack = std::memcmp(&bytes[offset], "MTrk", 4) == 0;
    const uint64_t end = offset + 8 + uint64_t(Be32(&bytes[offset + 4]));
    if (end > bytes.size()) {
      if (!isTrack) break;
      reason = invalid + "track " + std::to_string(layout.tracks.size() + 1) + " (at byte " + std::to_string(offset) +
               ") runs past the end of the file";
      return false;
    }
    if (isTrack) layout.tracks.push_back({offset + 8, static_cast<size_t>(end)});
    offset = static_cast<size_t>(end);
  }
  if (layout.tracks.empty()) {
    reason = invalid + "it holds no track";
    return false;
  }
  return true;
}

enum class EventKind { kMessage, kTempo, kTimeSignature, kSkipped };

struct TrackEvent {
  EventKind kind = EventKind::kSkipped;
  uint64_t pulse = 0;
  MidiBytes bytes;     // kMessage: a note-off, note-on or pitch wheel
  uint32_t tempo = 0;  // kTempo: microseconds per quarter note, above 0
};

// Reads one track chunk event by event. Only channel messages set the running status, so a data
// byte after a meta or system-exclusive event continues the last channel message's status.
class TrackReader {
public:
  TrackReader(const uint8_t* file, const TrackChunk& chunk, int number)
    : mFile(file), mAt(chunk.begin), mEnd(chunk.end), mNumber(number) {}

  int Number() const { return mNumber; }
  bool Done() const { return mDone; }
  const TrackEvent& Pending() const { return mPending; }

  // Decodes the next event into Pending(), or sets Done() at the end-of-track event or the chunk's
  // end. False with a reason when the chunk holds no valid event there.
  bool Advance(std::string& why) {
    mPending = TrackEvent{};
    if (mAt == mEnd) {
      mDone = true;
      return true;
    }
    uint32_t delta = 0;
    if (!ReadNumber(delta, why)) return false;
    mPulse += delta;
    mPending.pulse = mPulse;

    const size_t start = mAt;
    if (mAt == mEnd) return CutShort(start, why);
    uint8_t status = mFile[mAt];
    if (status & 0x80) {
      ++mAt;
    } else if (mRunningStatus != 0) {
      status = mRunningStatus;
    } else {
      return Fail("a data byte where an event must start", start, why);
    }

    if (status < 0xF0) return ReadChannelMessage(status, start, why);
    if (status == 0xFF) return ReadMeta(start, why);
    if (status == 0xF0 || status == 0xF7) {
      // System exclusive, or an escape: a length, then that many bytes.
      uint32_t length = 0;
      if (!ReadNumber(length, why)) return false;
      return Skip(length, start, why);
    }
    // System common and real-time messages have no place in a file, but cost nothing to step over.
    switch (status) {
      case 0xF1: case 0xF3: return Skip(1, start, why);
      case 0xF2: return Skip(2, start, why);
      case 0xF6: case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFE: return true;
      default: break;
    }
    char what[48];
    std::snprintf(what, sizeof what, "an unknown status byte 0x%02X", status);
    return Fail(what, start, why);
  }

private:
  bool ReadChannelMessage(uint8_t status, size_t start, std::string& why) {
    const unsigned type = status >> 4;
    const size_t dataBytes = (type == 0xC || type == 0xD) ? 1 : 2;
    if (mEnd - mAt < dataBytes) return CutShort(start, why);
    for (size_t i = 0; i < dataBytes; ++i)
      if (mFile[mAt + i] & 0x80) return Fail("a status byte inside a message", mAt + i, why);
    mRunningStatus = status;
    if (type == 0x8 || type == 0x9 || type == 0xE) {
      mPending.kind = EventKind::kMessage;
      mPending.bytes = MidiBytes{status, mFile[mAt], mFile[mAt + 1]};
    }
    mAt += dataBytes;
    return true;
  }

  bool ReadMeta(size_t start, std::string& why) {
    if (mAt == mEnd) return CutShort(start, why);
    const uint8_t type = mFile[mAt++];
    uint32_t length = 0;
    if (!ReadNumber(length, why)) return false;
    if (length > mEnd - mAt) return CutShort(start, why);
    const uint8_t* data = mFile + mAt;
    if (type == 0x2F) {
      mDone = true;  // whatever follows in the chunk is not part of the track
      return true;
    }
    if (type == 0x51 && length == 3) {
      const uint32_t tempo = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
      if (tempo > 0) {
        mPending.kind = EventKind::kTempo;
        mPending.tempo = tempo;
      }
    } else if (type == 0x58 && length >= 4) {
      mPending.kind = EventKind::kTimeSignature;
    }
    mAt += length;
    return true;
  }

  // A variable-length quantity: seven bits a byte, at most four bytes.
  bool ReadNumber(uint32_t& value, std::string& why) {
    const size_t start = mAt;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (mAt == mEnd) return CutShort(start, why);
      const uint8_t byte = mFile[mAt++];
      value = (value << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) return true;
    }
    return Fail("a number longer than four bytes", start, why);
  }

  bool Skip(uint32_t length, size_t start, std::string& why) {
    if (length > mEnd - mAt) return CutShort(start, why);
    mAt += length;
    return true;
  }

  bool CutShort(size_t start, std::string& why) {
    return Fail("an event that runs past the end of its chunk", start, why);
  }

  bool Fail(const std::string& what, size_t at, std::string& why) const {
    why = "track " + std::to_string(mNumber) + " has " + what + " (at byte " + std::to_string(at) + ")";
    return false;
  }

  const uint8_t* mFile;
  size_t mAt;
  size_t mEnd;
  int mNumber;                // 1 for the file's first track chunk
  uint64_t mPulse = 0;        // of the pending event; deltas below 2^28 cannot overflow it in 64 MB
  uint8_t mRunningStatus = 0; // the last channel message's status; 0 before the first
  bool mDone = false;
  TrackEvent mPending;
};

// The tempo map, walked forward: where a pulse lies in time.
//
// Time is kept exactly, as microseconds times pulses per quarter note summed over the tempo
// segments, and a message's frame is that time rounded to the nearest frame. A message exactly
// halfway between two frames goes to the one that the sum of the segments in seconds, in double
// precision, lands nearer (each tempo and time-signature event starts a segment; a message at a
// segment's first pulse is counted from the segment before): that is where renders have always put
// such messages, so none of them moves.
class TempoMap {
public:
  TempoMap(uint16_t ppqn, int64_t rate) : mPpqn(ppqn), mRate(rate) {}

  void StartSegment(uint64_t pulse) {
    if (pulse == mNow.pulse) return;  // a second tempo or time signature at one pulse changes it in place
    Segment next;
    next.pulse = pulse;
    next.exact = mNow.exact + Unsigned128(pulse - mNow.pulse) * mNow.tempo;
    next.seconds = SecondsIn(mNow, pulse);
    next.tempo = mNow.tempo;
    mBefore = mNow;
    mNow = next;
  }
  void SetTempo(uint64_t pulse, uint32_t tempo) {
    StartSegment(pulse);
    mNow.tempo = tempo;
  }

  // The frame of a message at this pulse; false when it lies beyond any render.
  bool FrameAt(uint64_t pulse, int64_t& frame) const {
    using U = Unsigned128;
    const U scaled = (mNow.exact + U(pulse - mNow.pulse) * mNow.tempo) * U(mRate);
    const U unit = U(mPpqn) * 1000000u;  // the scaled time of one frame
    const U whole = scaled / unit, twiceRest = 2 * (scaled % unit);
    if (whole > U(kLatestFrame)) return false;
    frame = static_cast<int64_t>(whole);
    if (twiceRest > unit) ++frame;
    else if (twiceRest == unit) frame += HalfwayRoundsUp(pulse, frame) ? 1 : 0;
    return true;
  }

private:
  using Unsigned128 = unsigned __int128;
  struct Segment {
    uint64_t pulse = 0;
    uint32_t tempo = kDefaultTempo;
    Unsigned128 exact = 0;  // time at its first pulse in microseconds times pulses per quarter
    double seconds = 0.0;   // the same, in seconds as a double
  };

  double SecondsIn(const Segment& segment, uint64_t pulse) const {
    return segment.seconds + static_cast<double>(pulse - segment.pulse) *
                                 (segment.tempo / (static_cast<double>(mPpqn) * 1000000.0));
  }
  bool HalfwayRoundsUp(uint64_t pulse, int64_t below) const {
    const Segment& segment = (pulse == mNow.pulse && pulse != 0) ? mBefore : mNow;
    return std::llround(SecondsIn(segment, pulse) * static_cast<double>(mRate)) > below;
  }

  uint16_t mPpqn;
  int64_t mRate;
  Segment mNow;     // the segment of the latest tempo or time signature
  Segment mBefore;  // the one it followed
};

struct TimedMessage {
  int track = 0;  // 1-based
  int64_t frame = 0;
  MidiBytes bytes;
};

// Walks every track of the file in time order and hands each kept message to onMessage. False with
// a reason at the first invalid event.
template <typename OnMessage>
bool WalkMessages(const std::vector<uint8_t>& bytes, const Layout& layout, int64_t rate, OnMessage&& onMessage,
                  std::string& why) {
  std::vector<TrackReader> tracks;
  tracks.reserve(layout.tracks.size());
  for (size_t t = 0; t < layout.tracks.size(); ++t)
    tracks.emplace_back(bytes.data(), layout.tracks[t], static_cast<int>(t + 1));

  // The pending event of every track, earliest first; at equal pulses the lower track first.
  using Entry = std::pair<uint64_t, size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> next;
  for (size_t t = 0; t < tracks.size(); ++t) {
    if (!tracks[t].Advance(why)) return false;
    if (!tracks[t].Done()) next.push({tracks[t].Pending().pulse, t});
  }

  TempoMap tempoMap(layout.ppqn, rate);
  while (!next.empty()) {
    const size_t t = next.top().second;
    next.pop();
    TrackReader& track = tracks[t];
    const TrackEvent& event = track.Pending();
    switch (event.kind) {
      case EventKind::kTempo: tempoMap.SetTempo(event.pulse, event.tempo); break;
      case EventKind::kTimeSignature: tempoMap.StartSegment(event.pulse); break;
      case EventKind::kMessage: {
        TimedMessage message{track.Number(), 0, event.bytes};
        if (!tempoMap.FrameAt(event.pulse, message.frame)) {
          why = "holds an event at an impossible time";
          return false;
        }
        onMessage(message);
        break;
      }
      case EventKind::kSkipped: break;
    }
    if (!track.Advance(why)) return false;
    if (!track.Done()) next.push({track.Pending().pulse, t});
  }
  return true;
}

bool IsNote(const MidiBytes& bytes) { return (bytes.status >> 4) == 0x9 && bytes.data2 > 0; }

bool IsSelected(const TimedMessage& message, const MidiSelection& selection) {
  return (selection.track == 0 || message.track == selection.track) &&
         (selection.channel == 0 || (message.bytes.status & 0x0F) == selection.channel - 1);
}

std::string ListOf(const std::vector<int>& numbers) {
  std::string list;
  for (size_t i = 0; i < numbers.size(); ++i)
    list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
  return list;
}

std::vector<int> ChannelList(uint32_t bits) {
  std::vector<int> channels;
  for (int c = 0; c < 16; ++c)
    if (bits & (1u << c)) channels.push_back(c + 1);
  return channels;
}

}  // namespace

bool ReadMidiFile(const std::string& path, double sampleRate, const MidiSelection& selection, Score& score,
                  MidiFileInfo& info, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  Layout layout;
  std::string reason;
  if (!ReadLayout(bytes, layout, reason)) {
    error = path + " " + reason;
    return false;
  }
  const int64_t rate = std::llround(sampleRate);
  if (!(rate > 0)) {
    error = "cannot place " + path + " in time at a sample rate of " + std::to_string(rate);
    return false;
  }

  // First walk: check the file, find what it holds and how much the selection keeps.
  std::vector<uint8_t> trackHasNotes(layout.tracks.size(), 0);
  uint32_t channelsWithNotes = 0, selectedChannels = 0;  // bit c: channel c + 1
  size_t kept = 0;
  int64_t lastFrame = -1;
  const bool checked = WalkMessages(bytes, layout, rate, [&](const TimedMessage& message) {
    const uint32_t channel = 1u << (message.bytes.status & 0x0F);
    lastFrame = std::max(lastFrame, message.frame);
    if (IsNote(message.bytes)) {
      channelsWithNotes |= channel;
      trackHasNotes[message.track - 1] = 1;
    }
    if (!IsSelected(message, selection)) return;
    ++kept;
    if (IsNote(message.bytes)) selectedChannels |= channel;
  }, reason);
  if (!checked) {
    error = path + (reason.rfind("track ", 0) == 0 ? " is not a valid MIDI file: " : " ") + reason;
    return false;
  }

  MidiFileInfo found;
  found.tracks = static_cast<int>(layout.tracks.size());
  for (size_t t = 0; t < trackHasNotes.size(); ++t)
    if (trackHasNotes[t]) found.tracksWithNotes.push_back(static_cast<int>(t + 1));
  found.channelsWithNotes = ChannelList(channelsWithNotes);
  found.selectedChannelsWithNotes = ChannelList(selectedChannels);

  if (selection.track > found.tracks) {
    error = path + " has no track " + std::to_string(selection.track) + " (it has " + std::to_string(found.tracks) +
            (found.tracks == 1 ? " track)" : " tracks)");
    return false;
  }
  if (selectedChannels == 0 && (selection.track != 0 || selection.channel != 0)) {
    std::string where;
    if (selection.track != 0) where += " in track " + std::to_string(selection.track);
    if (selection.channel != 0) where += " on channel " + std::to_string(selection.channel);
    error = path + " has nothing to play" + where;
    if (found.channelsWithNotes.empty())
      error += " (it holds no notes)";
    else
      error += " (notes are on channel" + std::string(found.channelsWithNotes.size() > 1 ? "s " : " ") +
               ListOf(found.channelsWithNotes) + ", in track" + (found.tracksWithNotes.size() > 1 ? "s " : " ") +
               ListOf(found.tracksWithNotes) + ")";
    return false;
  }

  // Second walk: the kept messages, into a list of exactly their number.
  std::vector<TimedMidi> messages;
  messages.reserve(kept);
  WalkMessages(bytes, layout, rate, [&](const TimedMessage& message) {
    if (IsSelected(message, selection)) messages.push_back(TimedMidi{message.frame, message.bytes});
  }, reason);
  bytes = std::vector<uint8_t>();

  if (score.midi.empty()) score.midi.swap(messages);
  else score.midi.insert(score.midi.end(), messages.begin(), messages.end());
  FinishScore(score);
  score.lastEventFrame = std::max(score.lastEventFrame, lastFrame);
  info = found;
  return true;
}

}  // namespace vesk::render
