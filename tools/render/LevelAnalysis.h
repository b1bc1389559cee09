// LevelAnalysis.h — a render summarised for golden comparisons: the RMS level in dB of each
// whole 10 ms window, and the first samples as they are.
//
// CSV layout, one table per render:
//   time_ms,rms_db,sample         header
//   0,0.05,1e-09                  tolerance of each column
//   0,-43.210987,1.2345e-05      row k: the window starting at k × 10 ms, and output sample k
//   ...
// A cell is empty where a column has run out (fewer windows than raw samples or the reverse).
// Levels below -120 dB (silence included) read as -120 dB. Only the left channel is summarised; the right one carries the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::render {

class LevelAnalysis {
public:
  static constexpr int kRawSamples = 512;
  static constexpr double kFloorDb = -120.0;  // below hearing; keeps residue out of the comparison
  // Tolerances written into each file's second row. Levels: libm differences between machines
  // move the resonant filter's long recursion by far less than 0.05 dB, while a wrong envelope
  // time, glide, accent or parameter value moves some window by much more. Raw samples: the
  // attack of the first note, exact to rounding; the values are written in full.
  static constexpr double kLevelToleranceDb = 0.05;
  static constexpr double kSampleTolerance = 1e-9;

  explicit LevelAnalysis(double sampleRate);

  void Add(const double* left, int nFrames);
  // Writes the table so that the file only ever holds a complete one. False with a reason.
  bool WriteCsv(const std::string& path, std::string& error) const;

  const std::vector<double>& LevelsDb() const { return mLevelsDb; }
  const std::vector<double>& RawSamples() const { return mRaw; }

private:
  int mWindowFrames;
  int mInWindow = 0;
  double mSumSquares = 0.0;
  std::vector<double> mLevelsDb;
  std::vector<double> mRaw;
};

}  // namespace vesk::render
