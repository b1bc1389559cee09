// WavCompare.cpp — compares two renders of the same phrase by their level over time: the RMS of
// every 10 ms window in dB. Two renders of one session may start the voice at different
// oscillator phases (the plug-in keeps running between them), so samples may differ while the
// sound is the same; the level envelope may not.
//
//   vesk-wav-compare BEFORE.wav AFTER.wav [TOLERANCE_DB=1.5] [FLOOR_DB=-60]
//
// Passes (exit 0) when both files have the same rate, channel count and length (within one
// window), neither is silent, left equals right in each (one mono voice on both channels), and
// every window above FLOOR_DB in either file differs by at most TOLERANCE_DB.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Audio {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

bool Read(const char* path, Audio& audio) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  audio.rate = info.samplerate;
  audio.channels = info.channels;
  audio.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_readf_float(file, audio.samples.data(), info.frames);
  sf_close(file);
  return true;
}

// RMS in dB of the first channel over windows of n frames; -200 for a silent window.
std::vector<double> Levels(const Audio& audio, size_t n) {
  std::vector<double> levels;
  for (size_t start = 0; start + n <= audio.Frames(); start += n) {
    double sum = 0.0;
    for (size_t i = start; i < start + n; ++i) {
      const double x = audio.samples[i * static_cast<size_t>(audio.channels)];
      sum += x * x;
    }
    const double rms = std::sqrt(sum / static_cast<double>(n));
    levels.push_back(rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0);
  }
  return levels;
}

bool ChannelsEqual(const Audio& audio) {
  if (audio.channels < 2) return true;
  for (size_t f = 0; f < audio.Frames(); ++f)
    if (audio.samples[f * audio.channels] != audio.samples[f * audio.channels + 1]) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BEFORE.wav AFTER.wav [TOLERANCE_DB] [FLOOR_DB]\n", argv[0]);
    return 2;
  }
  const double tolerance = argc > 3 ? std::atof(argv[3]) : 1.5;
  const double floorDb = argc > 4 ? std::atof(argv[4]) : -60.0;
  Audio before, after;
  if (!Read(argv[1], before) || !Read(argv[2], after)) return 1;
  if (before.rate != after.rate || before.channels != after.channels || before.rate <= 0) {
    std::printf("FAIL formats differ: %d Hz %d ch against %d Hz %d ch\n", before.rate, before.channels, after.rate,
                after.channels);
    return 1;
  }
  const size_t window = static_cast<size_t>(before.rate / 100);
  const size_t frames = std::min(before.Frames(), after.Frames());
  if (std::max(before.Frames(), after.Frames()) - frames > window) {
    std::printf("FAIL lengths differ: %zu against %zu frames\n", before.Frames(), after.Frames());
    return 1;
  }
  bool ok = true;
  for (const Audio* a : {&before, &after}) {
    if (!ChannelsEqual(*a)) {
      std::printf("FAIL %s: left and right differ\n", a == &before ? "before" : "after");
      ok = false;
    }
  }
  const std::vector<double> a = Levels(before, window);
  const std::vector<double> b = Levels(after, window);
  double peakA = -200.0, peakB = -200.0, worst = 0.0;
  size_t worstAt = 0, compared = 0;
  for (size_t w = 0; w < std::min(a.size(), b.size()); ++w) {
    peakA = std::max(peakA, a[w]);
    peakB = std::max(peakB, b[w]);
    if (a[w] < floorDb && b[w] < floorDb) continue;
    ++compared;
    const double d = std::fabs(a[w] - b[w]);
    if (d > worst) {
      worst = d;
      worstAt = w;
    }
  }
  std::printf("RESULT windows=%zu compared=%zu loudest-before=%.2f dB loudest-after=%.2f dB "
              "largest-difference=%.3f dB at %zu ms\n",
              a.size(), compared, peakA, peakB, worst, worstAt * 10);
  if (peakA < floorDb || peakB < floorDb) {
    std::printf("FAIL a render is silent\n");
    ok = false;
  }
  if (worst > tolerance) {
    std::printf("FAIL levels differ by %.3f dB (more than %.3f dB) at %zu ms\n", worst, tolerance, worstAt * 10);
    ok = false;
  }
  if (ok) std::printf("PASS the renders have the same level envelope (within %.2f dB)\n", tolerance);
  return ok ? 0 : 1;
}
