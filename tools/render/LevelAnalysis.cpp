// LevelAnalysis.cpp — windowed levels and the CSV table.
#include "LevelAnalysis.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "OutputFile.h"

namespace vesk::render {

// The window is 10 ms rounded to whole frames and never below one: 44100 Hz gives 441 frames,
// 48000 Hz gives 480.
LevelAnalysis::LevelAnalysis(double sampleRate)
  : mWindowFrames(std::max(1, static_cast<int>(std::lround(sampleRate * 0.01)))) {}

// A window may span several calls, because the partial sum and count carry over. A final window
// that never fills adds no level.
void LevelAnalysis::Add(const double* left, int nFrames) {
  for (int i = 0; i < nFrames; ++i) {
    if (mRaw.size() < static_cast<size_t>(kRawSamples)) mRaw.push_back(left[i]);
    mSumSquares += left[i] * left[i];
    if (++mInWindow == mWindowFrames) {
      const double rms = std::sqrt(mSumSquares / mWindowFrames);
      mLevelsDb.push_back(rms > 0.0 ? std::max(20.0 * std::log10(rms), kFloorDb) : kFloorDb);
      mInWindow = 0;
      mSumSquares = 0.0;
    }
  }
}

bool LevelAnalysis::WriteCsv(const std::string& path, std::string& error) const {
  tools::OutputFile output;
  if (!output.Open(path, error)) return false;
  // Writing through a duplicate lets fclose release only the copy, so the output's own descriptor
  // stays open for Commit.
  const int fd = dup(output.Descriptor());
  FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  std::fprintf(file, "time_ms,rms_db,sample\n");
  std::fprintf(file, "0,%g,%g\n", kLevelToleranceDb, kSampleTolerance);
  const size_t rows = std::max(mLevelsDb.size(), mRaw.size());
  for (size_t k = 0; k < rows; ++k) {
    // Row k pairs window k, which starts at k × 10 ms, with raw sample k. Only the time column
    // follows the window length.
    std::fprintf(file, "%zu,", k * 10);
    if (k < mLevelsDb.size()) std::fprintf(file, "%.6f", mLevelsDb[k]);
    std::fprintf(file, ",");
    if (k < mRaw.size()) std::fprintf(file, "%.17g", mRaw[k]);
    std::fprintf(file, "\n");
  }
  const bool written = std::ferror(file) == 0;
  // errno is saved before fclose, which may overwrite it.
  const int writeErrno = errno;
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
    return false;
  }
  return output.Commit(error);
}

}  // namespace vesk::render
