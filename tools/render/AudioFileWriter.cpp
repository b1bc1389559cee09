// AudioFileWriter.cpp — audio files through libsndfile, written through OutputFile.
#include "AudioFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vesk::render {
namespace {

struct Extension {
  const char* text;  // lower case, with the dot
  Container container;
};
constexpr Extension kExtensions[] = {
  {".wav", Container::kWav}, {".flac", Container::kFlac}, {".aif", Container::kAiff},
  {".aiff", Container::kAiff}, {".ogg", Container::kOgg},
};

// The most data bytes that a WAV or AIFF file can count in its 32-bit sizes, less room for the
// header chunks that those sizes include as well.
constexpr int64_t kMostClassicDataBytes = 0xFFFFFFFFll - 4096;

int BytesPerSample(SampleFormat sample) {
  return sample == SampleFormat::kPcm16 ? 2 : sample == SampleFormat::kPcm24 ? 3 : 4;
}

int SndfileSubtype(SampleFormat sample) {
  switch (sample) {
    case SampleFormat::kFloat32: return SF_FORMAT_FLOAT;
    case SampleFormat::kPcm16: return SF_FORMAT_PCM_16;
    case SampleFormat::kPcm24: return SF_FORMAT_PCM_24;
  }
  return SF_FORMAT_FLOAT;
}

// libsndfile's reason for a failure, as the end of a one-line message: "System error : File too
// large." becomes "File too large".
std::string ReasonOf(SNDFILE* file) {
  std::string reason = sf_strerror(file);
  const std::string system = "System error : ";
  if (reason.rfind(system, 0) == 0) reason.erase(0, system.size());
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n')) reason.pop_back();
  return reason;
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

bool ContainerFromPath(const std::string& path, Container& container) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Extension& e : kExtensions) {
    if (extension == e.text) {
      container = e.container;
      return true;
    }
  }
  return false;
}

const char* AcceptedExtensions() { return ".wav, .flac, .aif, .aiff or .ogg"; }

bool Holds(Container container, SampleFormat sample) {
  switch (container) {
    case Container::kWav:
    case Container::kAiff: return true;
    case Container::kFlac: return sample != SampleFormat::kFloat32;
    case Container::kOgg: return false;
  }
  return false;
}

SampleFormat DefaultSampleFormat(Container container) {
  return container == Container::kFlac ? SampleFormat::kPcm24 : SampleFormat::kFloat32;
}

std::string DescribeFormat(const AudioFormat& format) {
  switch (format.container) {
    case Container::kWav: return std::string("WAV, ") + DescribeSampleFormat(format.sample);
    case Container::kAiff: return std::string("AIFF, ") + DescribeSampleFormat(format.sample);
    case Container::kFlac: return std::string("FLAC, ") + DescribeSampleFormat(format.sample);
    case Container::kOgg: return "Ogg Vorbis";
  }
  return "";
}

bool Clips(const AudioFormat& format) {
  return format.container != Container::kOgg && format.sample != SampleFormat::kFloat32;
}

int SndfileFormatFor(const AudioFormat& format, int64_t frames) {
  const int64_t dataBytes = frames * 2 * BytesPerSample(format.sample);
  switch (format.container) {
    case Container::kWav:
      return (dataBytes > kMostClassicDataBytes ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SndfileSubtype(format.sample);
    case Container::kAiff:
      return dataBytes > kMostClassicDataBytes ? 0 : SF_FORMAT_AIFF | SndfileSubtype(format.sample);
    case Container::kFlac: return SF_FORMAT_FLAC | SndfileSubtype(format.sample);
    case Container::kOgg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  }
  return 0;
}

AudioFileWriter::~AudioFileWriter() { Abandon(); }

bool AudioFileWriter::Open(const std::string& path, int sampleRate, const AudioFormat& format, int64_t frames,
                           std::string& error) {
  Abandon();
  mPath = path;
  mBeyondFullScale[0] = mBeyondFullScale[1] = 0;
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SndfileFormatFor(format, frames);
  if (info.format == 0) {
    const double gigabytes = static_cast<double>(frames) * 2 * BytesPerSample(format.sample) / 1e9;
    char size[32];
    std::snprintf(size, sizeof size, "%.1f GB", gigabytes);
    error = "cannot write " + path + ": an AIFF file holds at most 4 GiB of samples and this render needs " +
            size + " (.wav becomes RF64 at that size; .flac packs it smaller)";
    return false;
  }
  if (!mFile.Open(path, error)) return false;
  mSound = sf_open_fd(mFile.Descriptor(), SFM_WRITE, &info, SF_FALSE);
  if (mSound == nullptr) {
    error = "cannot write " + path + ": " + ReasonOf(nullptr);
    Abandon();
    return false;
  }
  // Without this, values beyond full scale wrap around in the integer formats.
  sf_command(mSound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The peak chunk of float files carries the time of writing: leave it out, so that the same
  // render gives the same bytes.
  sf_command(mSound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  return true;
}

bool AudioFileWriter::Write(const double* left, const double* right, int nFrames, std::string& error) {
  if (mSound == nullptr) {
    error = "cannot write " + mPath + ": the file is not open";
    return false;
  }
  constexpr int kChunk = kChunkFrames;
  for (int done = 0; done < nFrames;) {
    const int n = std::min(kChunk, nFrames - done);
    for (int i = 0; i < n; ++i) {
      mInterleaved[2 * i] = left[done + i];
      mInterleaved[2 * i + 1] = right[done + i];
      mBeyondFullScale[0] += std::abs(left[done + i]) > 1.0;
      mBeyondFullScale[1] += std::abs(right[done + i]) > 1.0;
    }
    if (sf_writef_double(mSound, mInterleaved, n) != n) {
      error = "cannot write " + mPath + ": " + ReasonOf(mSound);
      Abandon();
      return false;
    }
    done += n;
  }
  return true;
}

bool AudioFileWriter::Commit(std::string& error) {
  if (mSound == nullptr) {
    error = "cannot write " + mPath + ": the file is not open";
    return false;
  }
  // sf_close writes the header's final sizes; a full disk shows here too.
  const int closed = sf_close(mSound);
  mSound = nullptr;
  if (closed != 0) {
    error = "cannot write " + mPath + ": " + sf_error_number(closed);
    Abandon();
    return false;
  }
  return mFile.Commit(error);
}

void AudioFileWriter::Abandon() {
  if (mSound != nullptr) {
    sf_close(mSound);
    mSound = nullptr;
  }
  mFile.Abandon();
}

}  // namespace vesk::render
