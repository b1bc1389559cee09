// AudioFileWriter.cpp — WAV output through libsndfile.
#include "AudioFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vesk::render {
namespace {

// The temporary file of the writer in progress, for the signal handler: an interrupted render
// leaves no temporary file behind. One render per process.
char gTempPathForSignal[4096] = {0};

extern "C" void RemoveTempAndExit(int signal) {
  if (gTempPathForSignal[0] != '\0') unlink(gTempPathForSignal);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void WatchSignals(const std::string& tempPath) {
  if (tempPath.size() >= sizeof gTempPathForSignal) return;
  std::memcpy(gTempPathForSignal, tempPath.c_str(), tempPath.size() + 1);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, RemoveTempAndExit);
}

void UnwatchSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
  gTempPathForSignal[0] = '\0';
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ParseSampleFormat(const std::string& text, SampleFormat& format) {
  if (text == "float") format = SampleFormat::kFloat32;
  else if (text == "pcm16") format = SampleFormat::kPcm16;
  else if (text == "pcm24") format = SampleFormat::kPcm24;
  else return false;
  return true;
}

const char* DescribeSampleFormat(SampleFormat format) {
  switch (format) {
    case SampleFormat::kFloat32: return "32-bit float";
    case SampleFormat::kPcm16: return "16-bit PCM";
    case SampleFormat::kPcm24: return "24-bit PCM";
  }
  return "";
}

AudioFileWriter::~AudioFileWriter() { Abandon(); }

bool AudioFileWriter::Open(const std::string& path, int sampleRate, SampleFormat format, std::string& error) {
  Abandon();
  if (path.empty() || path.back() == '/') {
    error = "cannot write '" + path + "': not a file name";
    return false;
  }
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    error = "cannot write " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  mPath = path;
  // Hidden name beside the destination, so the final rename stays within one file system.
  const std::string folder = FolderOf(path);
  std::string templ = (folder == "/" ? "" : folder) + "/." + BaseOf(path) + ".XXXXXX";
  if (path.find('/') == std::string::npos) templ = "." + BaseOf(path) + ".XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  mTempPath = name.data();
  WatchSignals(mTempPath);

  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | (format == SampleFormat::kFloat32 ? SF_FORMAT_FLOAT
                                 : format == SampleFormat::kPcm16 ? SF_FORMAT_PCM_16
                                                                  : SF_FORMAT_PCM_24);
  mFile = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (mFile == nullptr) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    close(fd);
    Abandon();
    return false;
  }
  // Without this, values beyond full scale wrap around in the integer formats.
  sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The peak chunk of float files carries the time of writing: leave it out, so that the same
  // render gives the same bytes.
  sf_command(mFile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  return true;
}

bool AudioFileWriter::Write(const double* left, const double* right, int nFrames, std::string& error) {
  if (mFile == nullptr) {
    error = "cannot write " + mPath + ": the file is not open";
    return false;
  }
  constexpr int kChunk = kChunkFrames;
  for (int done = 0; done < nFrames;) {
    const int n = std::min(kChunk, nFrames - done);
    for (int i = 0; i < n; ++i) {
      mInterleaved[2 * i] = left[done + i];
      mInterleaved[2 * i + 1] = right[done + i];
    }
    if (sf_writef_double(mFile, mInterleaved, n) != n) {
      error = "cannot write " + mPath + ": " + sf_strerror(mFile);
      return false;
    }
    done += n;
  }
  return true;
}

bool AudioFileWriter::Commit(std::string& error) {
  if (mFile == nullptr) {
    error = "cannot write " + mPath + ": the file is not open";
    return false;
  }
  sf_write_sync(mFile);
  const int closed = sf_close(mFile);
  mFile = nullptr;
  if (closed != 0) {
    error = "cannot write " + mPath + ": " + sf_error_number(closed);
    Abandon();
    return false;
  }
  // mkstemp makes the file readable by its owner only; give it the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(mTempPath.c_str(), 0666 & ~mask);
  if (std::rename(mTempPath.c_str(), mPath.c_str()) != 0) {
    error = "cannot write " + mPath + ": " + std::strerror(errno);
    Abandon();
    return false;
  }
  mTempPath.clear();
  UnwatchSignals();
  return true;
}

void AudioFileWriter::Abandon() {
  if (mFile != nullptr) {
    sf_close(mFile);
    mFile = nullptr;
  }
  if (!mTempPath.empty()) {
    unlink(mTempPath.c_str());
    mTempPath.clear();
    UnwatchSignals();
  }
}

}  // namespace vesk::render
