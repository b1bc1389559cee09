// MidiFileReader.cpp — Standard MIDI Files through libsmf, decoded in a child process.
#include "MidiFileReader.h"

#include <fcntl.h>
#include <smf.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace vesk::render {
namespace {

// Decoding takes libsmf about 120 bytes per event, so up to 40 times the file's size. Songs are
// far smaller than this.
constexpr size_t kLargestFile = size_t(64) << 20;
constexpr size_t kPadding = 64;  // zero bytes after the tidy copy, in case libsmf looks one byte further

// libsmf reports what it finds wrong through GLib's log. Collect its first message instead of
// letting it print, so a bad file gives one clear line.
struct SmfLogCapture {
  SmfLogCapture() { mPrevious = g_log_set_default_handler(&SmfLogCapture::Handler, this); }
  ~SmfLogCapture() { g_log_set_default_handler(mPrevious, nullptr); }
  SmfLogCapture(const SmfLogCapture&) = delete;
  SmfLogCapture& operator=(const SmfLogCapture&) = delete;

  static void Handler(const gchar*, GLogLevelFlags level, const gchar* message, gpointer self) {
    auto* capture = static_cast<SmfLogCapture*>(self);
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) == 0) return;  // warnings: libsmf copes
    if (!capture->first.empty() || message == nullptr) return;
    capture->first = message;
    for (char& c : capture->first)
      if (c == '\n' || c == '\r') c = ' ';
    for (const char* prefix : {"SMF error: ", "SMF warning: "})
      if (capture->first.rfind(prefix, 0) == 0) capture->first.erase(0, std::strlen(prefix));
    while (!capture->first.empty() && (capture->first.back() == ' ' || capture->first.back() == '.'))
      capture->first.pop_back();
  }

  GLogFunc mPrevious = nullptr;
  std::string first;
};

bool IsKept(const smf_event_t* event) {
  if (event->midi_buffer_length < 1 || smf_event_is_metadata(event)) return false;
  const unsigned type = event->midi_buffer[0] >> 4;
  if (type == 0x8 || type == 0x9 || type == 0xE) return event->midi_buffer_length >= 3;
  return false;
}

bool IsNote(const smf_event_t* event) { return (event->midi_buffer[0] >> 4) != 0xE; }

bool IsSelected(const smf_event_t* event, const MidiSelection& selection) {
  return (selection.track == 0 || event->track_number == selection.track) &&
         (selection.channel == 0 || (event->midi_buffer[0] & 0x0F) == selection.channel - 1);
}

// The file's bytes; false with a reason when it is missing, unreadable, a folder or too large.
bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& error) {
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
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (bytes.size() + n > kLargestFile) {
      error = path + " is larger than " + std::to_string(kLargestFile >> 20) + " MB, too large for a MIDI file";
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

uint32_t Be32(const std::vector<char>& bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t Be16(const std::vector<char>& bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

void PutBe(std::vector<char>& out, uint32_t value, int nBytes) {
  for (int i = nBytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The copy of the file that libsmf decodes: a six-byte header counting the track chunks found,
// then those chunks, then zero padding. False with the rest of a sentence that begins with the
// file's name.
//
// libsmf takes the header's track count as the number of chunks to read, whatever their kind, and
// trusts each chunk's length: a header that counts too many tracks makes it fail, a chunk of
// another kind takes a track's place, and a chunk cut short makes it read past its buffer.
bool TidyFile(const std::vector<char>& bytes, std::vector<char>& tidy, std::string& reason) {
  const std::string invalid = "is not a valid MIDI file: ";
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
    reason = invalid + "it does not start with a MIDI file header";
    return false;
  }
  if (bytes.size() < 14 || Be32(bytes, 4) < 6 || 8 + uint64_t(Be32(bytes, 4)) > bytes.size()) {
    reason = invalid + "its header is cut short";
    return false;
  }
  const uint16_t format = Be16(bytes, 8), declared = Be16(bytes, 10), division = Be16(bytes, 12);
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

  std::vector<std::pair<size_t, size_t>> tracks;  // offset and size of each track chunk
  size_t offset = 8 + Be32(bytes, 4);
  while (tracks.size() < declared && offset + 8 <= bytes.size()) {
    const bool isTrack = std::memcmp(bytes.data() + offset, "MTrk", 4) == 0;
    const uint64_t end = offset + 8 + uint64_t(Be32(bytes, offset + 4));
    if (end > bytes.size()) {
      if (!isTrack) break;  // junk after the last track
      reason = invalid + "track " + std::to_string(tracks.size() + 1) + " (at byte " + std::to_string(offset) +
               ") runs past the end of the file";
      return false;
    }
    if (isTrack) tracks.emplace_back(offset, static_cast<size_t>(end - offset));
    offset = static_cast<size_t>(end);
  }
  if (tracks.empty()) {
    reason = invalid + "it holds no track";
    return false;
  }

  size_t size = 14 + kPadding;
  for (const auto& track : tracks) size += track.second;
  tidy.clear();
  tidy.reserve(size);
  tidy.insert(tidy.end(), {'M', 'T', 'h', 'd'});
  PutBe(tidy, 6, 4);
  PutBe(tidy, format, 2);
  PutBe(tidy, static_cast<uint32_t>(tracks.size()), 2);
  PutBe(tidy, division, 2);
  for (const auto& track : tracks) tidy.insert(tidy.end(), bytes.begin() + track.first, bytes.begin() + track.first + track.second);
  tidy.resize(size, 0);
  return true;
}

// What the decoding child sends first; then, when it succeeded, one byte per track (1: holds
// notes) and `count` events, else `count` bytes of the reason.
struct ReplyHead {
  uint32_t failed = 0;
  uint32_t tracks = 0;
  uint32_t channelsWithNotes = 0;  // bit c: channel c + 1
  uint32_t unused = 0;
  uint64_t count = 0;
  int64_t lastFrame = -1;          // the last kept message of any track and channel; -1: none
};

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The child's work: decodes the tidy copy and sends the reply down fd. Returns the exit status.
// It leaves libsmf's data as it is: tearing it down takes libsmf time that grows with the square
// of the events, and the process ends right after anyway.
int DecodeAndSend(const std::vector<char>& tidy, double sampleRate, const MidiSelection& selection, int fd) {
  SmfLogCapture log;
  ReplyHead head;
  auto refuse = [&](const std::string& reason) {
    head.failed = 1;
    head.count = reason.size();
    return WriteAll(fd, &head, sizeof head) && WriteAll(fd, reason.data(), reason.size()) ? 0 : 1;
  };

  smf_t* smf = smf_load_from_memory(tidy.data(), static_cast<int>(tidy.size() - kPadding));
  if (smf == nullptr) return refuse("is not a valid MIDI file" + (log.first.empty() ? std::string() : ": " + log.first));
  // libsmf skips what it cannot decode and reports it through the log.
  if (!log.first.empty()) return refuse("is not a valid MIDI file: " + log.first);

  // First pass: check the times and find what the file holds and what the selection keeps.
  auto frameOf = [sampleRate](const smf_event_t* event) {
    return static_cast<int64_t>(std::llround(event->time_seconds * sampleRate));
  };
  head.tracks = static_cast<uint32_t>(std::max(smf->number_of_tracks, 0));
  std::vector<uint8_t> trackHasNotes(head.tracks, 0);
  smf_event_t* event = nullptr;
  while ((event = smf_get_next_event(smf)) != nullptr) {
    if (!IsKept(event)) continue;
    const double seconds = event->time_seconds;
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds * sampleRate > 9.0e15)
      return refuse("holds an event at an impossible time");
    head.lastFrame = std::max(head.lastFrame, frameOf(event));
    if (IsNote(event)) {
      head.channelsWithNotes |= 1u << (event->midi_buffer[0] & 0x0F);
      if (event->track_number >= 1 && static_cast<uint32_t>(event->track_number) <= head.tracks)
        trackHasNotes[event->track_number - 1] = 1;
    }
    if (IsSelected(event, selection)) ++head.count;
  }
  if (!WriteAll(fd, &head, sizeof head) || !WriteAll(fd, trackHasNotes.data(), trackHasNotes.size())) return 1;

  // Second pass: the events, in batches.
  smf_rewind(smf);
  TimedMidi batch[4096];
  size_t inBatch = 0;
  while ((event = smf_get_next_event(smf)) != nullptr) {
    if (!IsKept(event) || !IsSelected(event, selection)) continue;
    batch[inBatch] = TimedMidi{};
    batch[inBatch].frame = frameOf(event);
    batch[inBatch].bytes = MidiBytes{event->midi_buffer[0], event->midi_buffer[1], event->midi_buffer[2]};
    if (++inBatch == std::size(batch)) {
      if (!WriteAll(fd, batch, sizeof batch)) return 1;
      inBatch = 0;
    }
  }
  return WriteAll(fd, batch, inBatch * sizeof batch[0]) ? 0 : 1;
}

// Holds the decoding child to what the file's content can need: libsmf takes about 120 bytes per
// event and an event takes at least three bytes of the file, so 64 bytes per byte of the file
// beyond what the process already maps leave room to spare. A file that would need more fails to
// decode instead of taking the machine's memory. (Not under the sanitizers, which map terabytes of
// shadow memory up front.)
void LimitMemory(size_t fileBytes) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  unsigned long long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  const bool known = statm != nullptr && std::fscanf(statm, "%llu", &pages) == 1;
  if (statm != nullptr) std::fclose(statm);
  if (!known) return;
  const rlim_t mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  limit.rlim_cur = std::min(limit.rlim_cur, mapped + 64 * static_cast<rlim_t>(fileBytes) + (rlim_t(256) << 20));
  setrlimit(RLIMIT_AS, &limit);
#else
  (void)fileBytes;
#endif
}

// libsmf stops the whole process with an assertion on some malformed files, so it decodes in a
// child process; a child that dies means the file is malformed. False with the rest of a sentence
// that begins with the file's name.
bool DecodeIsolated(const std::vector<char>& tidy, double sampleRate, const MidiSelection& selection,
                    ReplyHead& head, std::vector<uint8_t>& trackHasNotes, std::vector<TimedMidi>& events,
                    std::string& reason) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    reason = "cannot be decoded: " + std::string(std::strerror(errno));
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    reason = "cannot be decoded: " + std::string(std::strerror(errno));
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    LimitMemory(tidy.size());
    // The assertion's own message would be a second line beside the renderer's one.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDERR_FILENO);
    _exit(DecodeAndSend(tidy, sampleRate, selection, fds[1]));
  }

  close(fds[1]);
  bool received = ReadAll(fds[0], &head, sizeof head);
  if (received && head.failed) {
    // A reason is one line of text.
    std::string text(static_cast<size_t>(std::min<uint64_t>(head.count, 4096)), '\0');
    received = head.count <= 4096 && ReadAll(fds[0], text.data(), text.size());
    reason = text;
  } else if (received) {
    // Every kept event takes at least three bytes of the file, and every track eight.
    received = head.count <= tidy.size() / 3 && head.tracks <= tidy.size() / 8;
    if (received) {
      trackHasNotes.resize(head.tracks);
      events.resize(static_cast<size_t>(head.count));
      received = ReadAll(fds[0], trackHasNotes.data(), trackHasNotes.size()) &&
                 ReadAll(fds[0], events.data(), events.size() * sizeof(TimedMidi));
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    events.clear();
    reason = "is not a valid MIDI file: its events cannot be decoded";
    return false;
  }
  return !head.failed;
}

std::string ListOf(const std::vector<int>& numbers) {
  std::string list;
  for (size_t i = 0; i < numbers.size(); ++i)
    list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
  return list;
}

}  // namespace

bool ReadMidiFile(const std::string& path, double sampleRate, const MidiSelection& selection, Score& score,
                  MidiFileInfo& info, std::string& error) {
  std::vector<char> tidy;
  {
    std::vector<char> bytes;
    if (!ReadWholeFile(path, bytes, error)) return false;
    if (bytes.empty()) {
      error = path + " is not a valid MIDI file: the file is empty";
      return false;
    }
    std::string reason;
    if (!TidyFile(bytes, tidy, reason)) {
      error = path + " " + reason;
      return false;
    }
  }

  ReplyHead head;
  std::vector<uint8_t> trackHasNotes;
  std::vector<TimedMidi> events;
  std::string reason;
  if (!DecodeIsolated(tidy, sampleRate, selection, head, trackHasNotes, events, reason)) {
    error = path + " " + reason;
    return false;
  }
  tidy = std::vector<char>();

  MidiFileInfo found;
  found.tracks = static_cast<int>(head.tracks);
  for (size_t t = 0; t < trackHasNotes.size(); ++t)
    if (trackHasNotes[t]) found.tracksWithNotes.push_back(static_cast<int>(t + 1));
  for (int c = 0; c < 16; ++c)
    if (head.channelsWithNotes & (1u << c)) found.channelsWithNotes.push_back(c + 1);

  if (selection.track > found.tracks) {
    error = path + " has no track " + std::to_string(selection.track) + " (it has " + std::to_string(found.tracks) +
            (found.tracks == 1 ? " track)" : " tracks)");
    return false;
  }
  if (events.empty() && (selection.track != 0 || selection.channel != 0)) {
    std::string where;
    if (selection.track != 0) where += " in track " + std::to_string(selection.track);
    if (selection.channel != 0) where += " on channel " + std::to_string(selection.channel);
    error = path + " has nothing to play" + where;
    if (!found.channelsWithNotes.empty())
      error += " (notes are on channel" + std::string(found.channelsWithNotes.size() > 1 ? "s " : " ") +
               ListOf(found.channelsWithNotes) + ", in track" + (found.tracksWithNotes.size() > 1 ? "s " : " ") +
               ListOf(found.tracksWithNotes) + ")";
    return false;
  }

  if (score.midi.empty()) score.midi.swap(events);
  else score.midi.insert(score.midi.end(), events.begin(), events.end());
  FinishScore(score);
  score.lastEventFrame = std::max(score.lastEventFrame, head.lastFrame);
  info = found;
  return true;
}

}  // namespace vesk::render
