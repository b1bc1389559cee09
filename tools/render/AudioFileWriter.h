// AudioFileWriter.h — writes the render as a stereo audio file through libsndfile: WAV (RF64 once
// the data outgrows the 4 GiB that a WAV file's sizes can count), AIFF, FLAC or Ogg Vorbis, chosen
// by the file name's extension. The file is written as every tool here writes (OutputFile.h): the
// named file only ever holds a complete render, and a failed render leaves nothing behind.
#pragma once

#include <cstdint>
#include <string>

#include "OutputFile.h"

typedef struct sf_private_tag SNDFILE;

namespace vesk::render {

enum class SampleFormat { kFloat32, kPcm16, kPcm24 };
enum class Container { kWav, kAiff, kFlac, kOgg };

// "float", "pcm16", "pcm24"; false for any other text.
bool ParseSampleFormat(const std::string& text, SampleFormat& format);
const char* DescribeSampleFormat(SampleFormat format);  // "32-bit float" ...

// The container that the path's extension names: .wav, .aif or .aiff, .flac, .ogg (any case).
// False for any other extension, or none.
bool ContainerFromPath(const std::string& path, Container& container);
// The extensions that ContainerFromPath accepts, as a list for messages: ".wav, .flac, ...".
const char* AcceptedExtensions();

struct AudioFormat {
  Container container = Container::kWav;
  SampleFormat sample = SampleFormat::kFloat32;  // unused for Ogg Vorbis
};

// Whether the container can hold samples of this format: WAV and AIFF all three, FLAC the integer
// ones; Ogg Vorbis encodes its own way and takes none.
bool Holds(Container container, SampleFormat sample);
// What a container holds when no format is asked for: float, except 24-bit for FLAC.
SampleFormat DefaultSampleFormat(Container container);
// "WAV, 32-bit float", "FLAC, 24-bit PCM", "Ogg Vorbis" ...
std::string DescribeFormat(const AudioFormat& format);
// Whether samples beyond full scale are clipped (and counted): the integer formats.
bool Clips(const AudioFormat& format);

// Where libsndfile's reads and writes go: the new file, and the error of its first failed write.
struct SoundIo {
  int fd = -1;
  int error = 0;  // errno
};

// libsndfile's format code for a stereo file of this many frames: WAV becomes RF64 when its data
// would pass 4 GiB. 0 when the container cannot hold that much (AIFF beyond 4 GiB).
int SndfileFormatFor(const AudioFormat& format, int64_t frames);

class AudioFileWriter {
public:
  AudioFileWriter() = default;
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // Checks the path and starts the new file for a render of the given length (which chooses
  // between WAV and RF64). False with a one-line reason; nothing is written then.
  bool Open(const std::string& path, int sampleRate, const AudioFormat& format, int64_t frames, std::string& error);
  // Appends nFrames frames.
  bool Write(const double* left, const double* right, int nFrames, std::string& error);
  // Finishes the file and puts it in place of the destination.
  bool Commit(std::string& error);
  // Drops the new file; the destination is untouched.
  void Abandon();

  // Samples beyond full scale so far, per channel (0 left, 1 right); they were clipped when
  // Clips(format) holds.
  int64_t BeyondFullScale(int channel) const { return mBeyondFullScale[channel]; }

private:
  // Sets error to "cannot write PATH: " and the reason, the system's when a write failed, and
  // abandons the file. Always false.
  bool Fail(const std::string& libraryReason, std::string& error);

  std::string mPath;
  tools::OutputFile mFile;
  SoundIo mIo;
  SNDFILE* mSound = nullptr;
  int mSndfileFormat = 0;
  int64_t mBeyondFullScale[2] = {0, 0};
  static constexpr int kChunkFrames = 1024;
  double mInterleaved[2 * kChunkFrames];
};

}  // namespace vesk::render
