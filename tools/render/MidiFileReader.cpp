// MidiFileReader.cpp — Standard MIDI Files through libsmf.
#include "MidiFileReader.h"

#include <smf.h>
#include <sys/stat.h>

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
    if (capture->first.rfind("SMF error: ", 0) == 0) capture->first.erase(0, 11);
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

}  // namespace

bool ReadMidiFile(const std::string& path, double sampleRate, Score& score, std::string& error) {
  std::vector<char> bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;

  SmfLogCapture log;
  std::unique_ptr<smf_t, SmfDeleter> smf(
      bytes.empty() ? nullptr : smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size())));
  if (smf == nullptr) {
    error = path + " is not a valid MIDI file" + (log.first.empty() ? std::string() : ": " + log.first);
    return false;
  }

  Score read;
  smf_event_t* event = nullptr;
  while ((event = smf_get_next_event(smf.get())) != nullptr) {
    if (!IsKept(event)) continue;
    const double seconds = event->time_seconds;
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds * sampleRate > 9.0e15) {
      error = path + " holds an event at an impossible time";
      return false;
    }
    MidiBytes b{event->midi_buffer[0], event->midi_buffer[1], event->midi_buffer[2]};
    read.midi.push_back({static_cast<int64_t>(std::llround(seconds * sampleRate)), b});
  }
  // libsmf stops at the first event it cannot decode and reports it through the log.
  if (!log.first.empty()) {
    error = path + " is not a valid MIDI file: " + log.first;
    return false;
  }
  score.midi.insert(score.midi.end(), read.midi.begin(), read.midi.end());
  FinishScore(score);
  return true;
}

}  // namespace vesk::render
