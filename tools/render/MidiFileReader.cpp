// MidiFileReader.cpp — Standard MIDI Files through libsmf.
#include "MidiFileReader.h"

#include <fcntl.h>
#include <smf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

namespace vesk::render {
namespace {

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

struct SmfDeleter {
  void operator()(smf_t* smf) const { smf_delete(smf); }
};

bool IsKept(const smf_event_t* event) {
  if (event->midi_buffer_length < 1 || smf_event_is_metadata(event)) return false;
  const unsigned type = event->midi_buffer[0] >> 4;
  if (type == 0x8 || type == 0x9 || type == 0xE) return event->midi_buffer_length >= 3;
  return false;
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
  constexpr size_t kLargest = size_t(1) << 30;  // libsmf takes the length as an int
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (bytes.size() + n > kLargest) {
      error = path + " is too large for a MIDI file";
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

// libsmf trusts each chunk's length field and reads past the end of its buffer when a file is cut
// short inside a chunk. Walk the chunk headers first and refuse a chunk that runs past the end.
bool CheckChunks(const std::vector<char>& bytes, std::string& reason) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
    reason = "it does not start with a MIDI file header";
    return false;
  }
  size_t offset = 0;
  while (offset + 8 <= bytes.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset + 4);
    const uint64_t length = (uint64_t(p[0]) << 24) | (uint64_t(p[1]) << 16) | (uint64_t(p[2]) << 8) | p[3];
    if (offset + 8 + length > bytes.size()) {
      reason = "the chunk at byte " + std::to_string(offset) + " runs past the end of the file";
      return false;
    }
    offset += 8 + length;
  }
  return true;
}

// Decodes the file with libsmf. False with the rest of a sentence that begins with the file's
// name ("is not a valid MIDI file: ...").
bool LoadEvents(const std::vector<char>& bytes, int length, double sampleRate, std::vector<TimedMidi>& events,
                std::string& reason) {
  SmfLogCapture log;
  std::unique_ptr<smf_t, SmfDeleter> smf(smf_load_from_memory(bytes.data(), length));
  if (smf == nullptr) {
    reason = "is not a valid MIDI file" + (log.first.empty() ? std::string() : ": " + log.first);
    return false;
  }
  smf_event_t* event = nullptr;
  while ((event = smf_get_next_event(smf.get())) != nullptr) {
    if (!IsKept(event)) continue;
    const double seconds = event->time_seconds;
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds * sampleRate > 9.0e15) {
      reason = "holds an event at an impossible time";
      return false;
    }
    MidiBytes b{event->midi_buffer[0], event->midi_buffer[1], event->midi_buffer[2]};
    events.push_back({static_cast<int64_t>(std::llround(seconds * sampleRate)), b});
  }
  // libsmf skips what it cannot decode and reports it through the log.
  if (!log.first.empty()) {
    reason = "is not a valid MIDI file: " + log.first;
    return false;
  }
  return true;
}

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

// libsmf stops the whole process with an assertion on some malformed files. So it decodes in a
// child process, which sends back the events or the reason it refused them; a child that dies
// means the file is malformed.
bool LoadIsolated(const std::vector<char>& bytes, int length, double sampleRate, std::vector<TimedMidi>& events,
                  std::string& reason) {
  int fds[2];
  if (pipe(fds) != 0) return LoadEvents(bytes, length, sampleRate, events, reason);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return LoadEvents(bytes, length, sampleRate, events, reason);
  }
  if (child == 0) {
    close(fds[0]);
    // The assertion's own message would be a second line beside the renderer's one.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDERR_FILENO);
    std::vector<TimedMidi> found;
    std::string why;
    const uint8_t ok = LoadEvents(bytes, length, sampleRate, found, why) ? 1 : 0;
    const uint64_t count = ok ? found.size() : why.size();
    const bool sent = WriteAll(fds[1], &ok, 1) && WriteAll(fds[1], &count, sizeof count) &&
                      (ok ? WriteAll(fds[1], found.data(), found.size() * sizeof(TimedMidi))
                          : WriteAll(fds[1], why.data(), why.size()));
    _exit(sent ? 0 : 1);
  }

  close(fds[1]);
  std::string reply;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  uint64_t count = 0;
  const size_t head = 1 + sizeof count;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.size() < head) {
    reason = "is not a valid MIDI file: its events cannot be decoded";
    return false;
  }
  std::memcpy(&count, reply.data() + 1, sizeof count);
  if (reply[0] == 0) {
    reason = reply.substr(head, static_cast<size_t>(count));
    return false;
  }
  if (reply.size() != head + count * sizeof(TimedMidi)) {
    reason = "is not a valid MIDI file: its events cannot be decoded";
    return false;
  }
  events.resize(static_cast<size_t>(count));
  if (count > 0) std::memcpy(events.data(), reply.data() + head, reply.size() - head);
  return true;
}

}  // namespace

bool ReadMidiFile(const std::string& path, double sampleRate, Score& score, std::string& error) {
  std::vector<char> bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;

  if (bytes.empty()) {
    error = path + " is not a valid MIDI file: the file is empty";
    return false;
  }
  std::string reason;
  if (!CheckChunks(bytes, reason)) {
    error = path + " is not a valid MIDI file: " + reason;
    return false;
  }
  // A few zero bytes beyond the end, in case libsmf looks one event further than it should.
  const int length = static_cast<int>(bytes.size());
  bytes.resize(bytes.size() + 64, 0);

  std::vector<TimedMidi> events;
  if (!LoadIsolated(bytes, length, sampleRate, events, reason)) {
    error = path + " " + reason;
    return false;
  }
  score.midi.insert(score.midi.end(), events.begin(), events.end());
  FinishScore(score);
  return true;
}

}  // namespace vesk::render
