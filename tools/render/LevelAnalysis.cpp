// LevelAnalysis.cpp — windowed levels and the CSV table.
#include "LevelAnalysis.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::render {

LevelAnalysis::LevelAnalysis(double sampleRate)
  : mWindowFrames(std::max(1, static_cast<int>(std::lround(sampleRate * 0.01)))) {}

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
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    unlink(temp.c_str());
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fprintf(file, "time_ms,rms_db,sample\n");
  std::fprintf(file, "0,%g,%g\n", kLevelToleranceDb, kSampleTolerance);
  const size_t rows = std::max(mLevelsDb.size(), mRaw.size());
  for (size_t k = 0; k < rows; ++k) {
    std::fprintf(file, "%zu,", k * 10);
    if (k < mLevelsDb.size()) std::fprintf(file, "%.6f", mLevelsDb[k]);
    std::fprintf(file, ",");
    if (k < mRaw.size()) std::fprintf(file, "%.17g", mRaw[k]);
    std::fprintf(file, "\n");
  }
  const bool written = std::ferror(file) == 0;
  const int writeErrno = errno;
  if (std::fclose(file) != 0 || !written) {
    unlink(temp.c_str());
    error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
    return false;
  }
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temp.c_str(), 0666 & ~mask);
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace vesk::render
