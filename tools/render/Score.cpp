// Score.cpp — score helpers and the built-in demo phrase.
#include "Score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

namespace vesk::render {

void FinishScore(Score& score) {
  // A sort's scratch memory would be half the list again: lists read in time order need none.
  auto byFrame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
  if (!std::is_sorted(score.midi.begin(), score.midi.end(), byFrame))
    std::stable_sort(score.midi.begin(), score.midi.end(), byFrame);
  if (!std::is_sorted(score.moves.begin(), score.moves.end(), byFrame))
    std::stable_sort(score.moves.begin(), score.moves.end(), byFrame);
  score.lastEventFrame = score.midi.empty() ? 0 : score.midi.back().frame;
}

void PinParam(Score& score, int index, double plainValue) {
  score.moves.erase(std::remove_if(score.moves.begin(), score.moves.end(),
                                   [index](const ParamMove& m) { return m.index == index; }),
                    score.moves.end());
  score.moves.insert(score.moves.begin(), ParamMove{0, index, plainValue});
}

int FindParam(const std::vector<ParamInfo>& params, const std::string& name) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted = lower(name);
  for (size_t i = 0; i < params.size(); ++i)
    if (lower(params[i].name) == wanted) return static_cast<int>(i);
  return -1;
}

namespace {

// One step of the pattern: a note number (or kRest), its velocity and how much of the step the
// key stays down. Velocities 1-10 slide into the next note, 101-126 accent, 127 does both.
constexpr int kRest = -1;
struct Step {
  int note;
  int velocity;
  double gate;  // fraction of a step
};

constexpr int kNormal = 84;
constexpr int kAccent = 114;
constexpr int kSlide = 6;
constexpr int kSlideAccent = 127;

// A minor around A1 (MIDI 33). Bar one is played with the saw, bar two with the square.
constexpr Step kPattern[32] = {
  // bar 1
  {33, kAccent, 0.5}, {33, kNormal, 0.5}, {45, kSlide, 0.6}, {43, kNormal, 0.5},
  {kRest, 0, 0.0},    {33, kNormal, 0.5}, {36, kSlideAccent, 0.6}, {39, kNormal, 0.5},
  {33, kAccent, 0.5}, {kRest, 0, 0.0},    {45, kNormal, 0.5}, {33, kSlide, 0.6},
  {40, kNormal, 0.5}, {31, kAccent, 0.5}, {33, kNormal, 0.5}, {36, kSlide, 0.6},
  // bar 2: the first note glides in from the last slide of bar 1
  {45, kNormal, 0.5}, {33, kAccent, 0.5}, {33, kNormal, 0.4}, {48, kSlideAccent, 0.6},
  {45, kSlide, 0.6},  {43, kNormal, 0.5}, {kRest, 0, 0.0},    {33, kAccent, 0.5},
  {33, kNormal, 0.5}, {40, kSlide, 0.6},  {41, kNormal, 0.5}, {40, kAccent, 0.5},
  {kRest, 0, 0.0},    {38, kSlide, 0.6},  {36, kSlide, 0.6},  {33, kAccent, 1.5},
};

}  // namespace

Score MakeDemoScore(double sampleRate, const std::vector<ParamInfo>& params) {
  constexpr double kBpm = 130.0;
  constexpr double kStepSeconds = 60.0 / kBpm / 4.0;  // sixteenth notes
  constexpr int kSteps = static_cast<int>(std::size(kPattern));
  auto frameAt = [sampleRate](double seconds) { return static_cast<int64_t>(std::llround(seconds * sampleRate)); };

  Score score;
  for (int i = 0; i < kSteps; ++i) {
    const Step& step = kPattern[i];
    if (step.note == kRest) continue;
    const double on = i * kStepSeconds;
    const double off = on + step.gate * kStepSeconds;
    score.midi.push_back({frameAt(on), {0x90, static_cast<uint8_t>(step.note), static_cast<uint8_t>(step.velocity)}});
    score.midi.push_back({frameAt(off), {0x80, static_cast<uint8_t>(step.note), 0}});
  }

  auto move = [&](const char* name, double seconds, double value) {
    const int index = FindParam(params, name);
    if (index < 0) return;
    const ParamInfo& p = params[index];
    score.moves.push_back({frameAt(seconds), index, std::clamp(value, p.minValue, p.maxValue)});
  };
  const double barSeconds = 16 * kStepSeconds;
  const double songSeconds = kSteps * kStepSeconds;

  // Fixed settings: some bite in the resonance and enough accent depth to hear the accents.
  move("Resonance", 0.0, 1.75);
  move("Accent", 0.0, 0.2);
  move("Decay", 0.0, 0.6);
  move("Waveform", 0.0, 1.0);                 // saw
  move("Waveform", barSeconds, 2.0);          // square from the second bar
  move("Decay", barSeconds, 1.2);

  // Filter sweep every 10 ms: the cutoff opens towards the bar line and closes again by the
  // end, the envelope depth rises across the whole phrase.
  for (int tick = 0; tick * 0.01 < songSeconds + 1.0; ++tick) {
    const double t = tick * 0.01;
    const double phase = std::min(t / songSeconds, 1.0);
    const double open = std::sin(3.14159265358979 * phase);
    move("Cutoff", t, 0.03 + 0.22 * open * open);
    move("EnvMod", t, 0.15 + 0.45 * phase);
  }

  FinishScore(score);
  return score;
}

}  // namespace vesk::render
