// AudioFileWriter.h — writes a stereo WAV file so that the named file only ever holds a complete
// render: the samples go to a temporary file in the same folder, which Commit renames over the
// destination. Until Commit succeeds an existing file of that name stays as it was; a writer
// destroyed without a successful Commit removes its temporary file.
#pragma once

#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace vesk::render {

enum class SampleFormat { kFloat32, kPcm16, kPcm24 };

// "float", "pcm16", "pcm24"; false for any other text.
bool ParseSampleFormat(const std::string& text, SampleFormat& format);
const char* DescribeSampleFormat(SampleFormat format);  // "32-bit float" ...

class AudioFileWriter {
public:
  AudioFileWriter() = default;
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // Creates the temporary file. False with a one-line reason.
  bool Open(const std::string& path, int sampleRate, SampleFormat format, std::string& error);
  // Appends nFrames frames. Values beyond ±1 are clipped in the PCM formats.
  bool Write(const double* left, const double* right, int nFrames, std::string& error);
  // Finishes the file and puts it in place of the destination.
  bool Commit(std::string& error);
  // Removes the temporary file; the destination is untouched.
  void Abandon();

private:
  std::string mPath;
  std::string mTempPath;
  SNDFILE* mFile = nullptr;
  static constexpr int kChunkFrames = 1024;
  double mInterleaved[2 * kChunkFrames];
};

}  // namespace vesk::render
