// Every corner of the parameters at low and usual sample rates: the voice stays finite and its
// peak at most 2.
//
// Regression: below 32 kHz the filter's coefficient 2 pi x cutoff x 7000 / rate went beyond 1 at
// high cutoffs (0.7 x 7000 Hz and 8 kHz give 3.85), the tuned stages overshot and the resonance
// ran away: infinite and NaN samples at 8 and 11.025 kHz, peaks of hundreds at 16 kHz and near 7
// at 22.05 kHz. Now the highest cutoff follows the rate down below 32 kHz; from 32 kHz up nothing
// changed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "PluginTestHost.h"

namespace {

using vesk_test::TestHost;

// Sixteen notes of 8 ms, each released half-way into the next so slides glide: the lowest and
// highest notes and steps between, velocities at every class edge (slide 1, 10, 127; regular 11,
// 64, 100; accent 101, 126, 127).
struct PhraseNote { int note, velocity; };
constexpr PhraseNote kPhrase[] = {
  { 0, 1 },    { 127, 127 }, { 8, 64 },  { 119, 101 }, { 17, 10 }, { 110, 11 }, { 25, 100 }, { 102, 126 },
  { 34, 127 }, { 93, 1 },    { 42, 101 }, { 85, 64 },  { 51, 11 }, { 76, 10 },  { 59, 126 }, { 68, 100 },
};

// The peak of the phrase with every parameter at its minimum (bit clear) or maximum (bit set) and
// the pitch wheel held at wheel; NaN when any sample is not finite.
double PeakOfCorner(double rate, int corner, double wheel) {
  TestHost host(rate);
  VeskNimbo& plug = *host.plug;
  for (int i = 0; i < kNumParams; ++i) plug.SetParameterValueFromHost(i, (corner >> i) & 1 ? 1.0 : 0.0);
  host.Bend(wheel);
  const int noteFrames = static_cast<int>(rate * 0.008);
  std::vector<double> left(static_cast<size_t>(noteFrames)), right(static_cast<size_t>(noteFrames));
  double* outputs[2] = { left.data(), right.data() };
  double peak = 0.0;
  int previous = -1;
  for (const PhraseNote& n : kPhrase) {
    host.NoteOn(n.note, n.velocity);
    if (previous >= 0) host.NoteOff(previous, noteFrames / 2);
    previous = n.note;
    plug.ProcessBlock(nullptr, outputs, noteFrames);
    for (double s : left) {
      if (!std::isfinite(s)) return NAN;
      peak = std::max(peak, std::fabs(s));
    }
  }
  return peak;
}

// 128 corners of the seven parameters times the wheel down, centred and up: 384 per rate.
TEST(SampleRates, EveryCornerStaysFiniteAndBounded) {
  for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 44100.0 }) {
    int failures = 0;
    for (int corner = 0; corner < 128; ++corner) {
      for (double wheel : { -1.0, 0.0, 1.0 }) {
        const double peak = PeakOfCorner(rate, corner, wheel);
        if (peak <= 2.0) continue;  // NaN fails too
        ADD_FAILURE() << rate << " Hz, corner " << corner << " (bit i set: parameter i at its maximum), wheel "
                      << wheel << ": peak " << peak;
        if (++failures == 5) break;
      }
      if (failures == 5) break;
    }
  }
}

}  // namespace
