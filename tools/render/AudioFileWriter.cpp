// AudioFileWriter.cpp — audio files through libsndfile, written through OutputFile.
#include "AudioFileWriter.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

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
std::string ReasonOf(const char* text) {
  std::string reason = text;
  const std::string system = "System error : ";
  if (reason.rfind(system, 0) == 0) reason.erase(0, system.size());
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n')) reason.pop_back();
  return reason;
}

// --- libsndfile's file access, through the writer's own calls: a failing write keeps its errno,
// which libsndfile's Ogg Vorbis writer would otherwise turn into "Unspecified internal error".

bool ReadAt(int fd, unsigned char* data, size_t size, off_t offset) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAt(int fd, const unsigned char* data, size_t size, off_t offset) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

sf_count_t IoLength(void* user) {
  struct stat info {};
  return fstat(static_cast<SoundIo*>(user)->fd, &info) == 0 ? info.st_size : -1;
}

sf_count_t IoSeek(sf_count_t offset, int whence, void* user) {
  return lseek(static_cast<SoundIo*>(user)->fd, offset, whence);
}

sf_count_t IoRead(void* data, sf_count_t count, void* user) {
  SoundIo& io = *static_cast<SoundIo*>(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n = read(io.fd, static_cast<char*>(data) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

sf_count_t IoWrite(const void* data, sf_count_t count, void* user) {
  SoundIo& io = *static_cast<SoundIo*>(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n = write(io.fd, static_cast<const char*>(data) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (io.error == 0) io.error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
  }
  return done;
}

sf_count_t IoTell(void* user) { return lseek(static_cast<SoundIo*>(user)->fd, 0, SEEK_CUR); }

// --- The same render gives the same bytes: what libsndfile 1.2 writes from the clock or chance.

// libsndfile puts a PEAK chunk with the time of writing into RF64 float files, and
// SFC_SET_ADD_PEAK_CHUNK, which leaves it out of WAV and AIFF, does not reach RF64. The finished
// header's PEAK chunk becomes a zeroed JUNK chunk of the same size: the layout stays, the time goes.
bool BlankRf64Peak(int fd) {
  unsigned char header[512];
  const ssize_t n = pread(fd, header, sizeof header, 0);
  if (n < 12) return false;
  for (size_t at = 12; at + 8 <= static_cast<size_t>(n);) {
    const uint32_t size = header[at + 4] | header[at + 5] << 8 | header[at + 6] << 16 | uint32_t{header[at + 7]} << 24;
    if (std::memcmp(header + at, "data", 4) == 0) break;
    if (std::memcmp(header + at, "PEAK", 4) == 0) {
      if (at + 8 + size > static_cast<size_t>(n)) return false;
      std::vector<unsigned char> junk(8 + size, 0);
      std::memcpy(junk.data(), "JUNK", 4);
      std::memcpy(junk.data() + 4, header + at + 4, 4);
      return WriteAt(fd, junk.data(), junk.size(), static_cast<off_t>(at));
    }
    at += 8 + size + (size & 1);
  }
  return true;
}

// The CRC of Ogg pages: polynomial 0x04C11DB7, most significant bit first, from 0, not inverted.
uint32_t OggCrc(uint32_t crc, const unsigned char* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

// Calls visit(offset, page, headerSize, bodySize) for each page of the Ogg file in fd, the page's
// bytes in `page`; false when the file is not a run of whole pages or a visit fails.
template <typename Visit>
bool ForEachOggPage(int fd, Visit visit) {
  constexpr size_t kFixedHeader = 27;
  std::vector<unsigned char> page(kFixedHeader + 255 + 255 * 255);
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  for (off_t offset = 0; offset < info.st_size;) {
    if (!ReadAt(fd, page.data(), kFixedHeader, offset) || std::memcmp(page.data(), "OggS", 4) != 0) return false;
    const size_t segments = page[26];
    if (!ReadAt(fd, page.data() + kFixedHeader, segments, offset + static_cast<off_t>(kFixedHeader))) return false;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += page[kFixedHeader + i];
    const size_t header = kFixedHeader + segments;
    if (!ReadAt(fd, page.data() + header, body, offset + static_cast<off_t>(header))) return false;
    if (!visit(offset, page.data(), header, body)) return false;
    offset += static_cast<off_t>(header + body);
  }
  return true;
}

// libsndfile numbers an Ogg stream with a serial number seeded from the clock. The finished file
// takes one computed from its encoded audio instead (the CRC of every page's body): the same
// render gets the same number, different renders almost always different ones, as streams chained
// into one file need. Each page's CRC is computed again.
bool FixOggSerialNumber(int fd) {
  uint32_t serial = 0;
  const bool read = ForEachOggPage(fd, [&serial](off_t, const unsigned char* page, size_t header, size_t body) {
    serial = OggCrc(serial, page + header, body);
    return true;
  });
  if (!read) return false;
  return ForEachOggPage(fd, [fd, serial](off_t offset, unsigned char* page, size_t header, size_t body) {
    for (int i = 0; i < 4; ++i) {
      page[14 + i] = static_cast<unsigned char>(serial >> (8 * i));
      page[22 + i] = 0;
    }
    const uint32_t crc = OggCrc(OggCrc(0, page, header), page + header, body);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    return WriteAt(fd, page, 27, offset);
  });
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
  const std::string extension = tools::LowerCaseExtension(path);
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
  mSndfileFormat = info.format;
  if (!mFile.Open(path, error)) return false;
  mIo = SoundIo{mFile.Descriptor(), 0};
  SF_VIRTUAL_IO io{IoLength, IoSeek, IoRead, IoWrite, IoTell};
  mSound = sf_open_virtual(&io, SFM_WRITE, &info, &mIo);
  if (mSound == nullptr) return Fail(ReasonOf(sf_strerror(nullptr)), error);
  // Without this, values beyond full scale wrap around in the integer formats.
  sf_command(mSound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The peak chunk of float files carries the time of writing: leave it out, so that the same
  // render gives the same bytes (RF64 needs more, see BlankRf64Peak).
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
    // libsndfile's encoders buffer: a failed write can show as a short count or only in mIo.
    if (sf_writef_double(mSound, mInterleaved, n) != n || mIo.error != 0)
      return Fail(ReasonOf(sf_strerror(mSound)), error);
    done += n;
  }
  return true;
}

bool AudioFileWriter::Commit(std::string& error) {
  if (mSound == nullptr) {
    error = "cannot write " + mPath + ": the file is not open";
    return false;
  }
  // sf_close writes what the encoders held back and the header's final sizes; a full disk shows
  // here too.
  const int closed = sf_close(mSound);
  mSound = nullptr;
  if (closed != 0 || mIo.error != 0) return Fail(ReasonOf(sf_error_number(closed)), error);
  const int fd = mFile.Descriptor();
  errno = 0;
  const bool settled = (mSndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 ? BlankRf64Peak(fd)
                       : (mSndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG ? FixOggSerialNumber(fd)
                                                                                 : true;
  if (!settled) return Fail(errno != 0 ? std::strerror(errno) : "the file could not be read back", error);
  return mFile.Commit(error);
}

bool AudioFileWriter::Fail(const std::string& libraryReason, std::string& error) {
  error = "cannot write " + mPath + ": " + (mIo.error != 0 ? std::strerror(mIo.error) : libraryReason);
  Abandon();
  return false;
}

void AudioFileWriter::Abandon() {
  if (mSound != nullptr) {
    sf_close(mSound);
    mSound = nullptr;
  }
  mFile.Abandon();
}

}  // namespace vesk::render
