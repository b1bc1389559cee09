// ExactRenderTest.cpp — the renders that must not change by a single bit: the demo at the golden
// renders' settings and the speed benchmark's bass line, through the VST 3 module (64-bit and
// 32-bit buffers) and through the plug-in called directly, each set against a fingerprint of every
// output sample taken from a render made before the voice's per-sample code was optimised.
//
// Guards against optimisations of the per-sample road (inlining, link-time optimisation, state
// held in locals, fast paths) that change the arithmetic or skip work: any such change moves at
// least one sample and so the fingerprint. When a change of the sound is intended, take the new
// fingerprints from the failure messages, after reviewing the golden renders' diff.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BassPattern.h"
#include "IPlugBase.h"
#include "InProcessEngine.h"
#include "Renderer.h"
#include "Score.h"
#include "Vst3Engine.h"
#include "Vst3Host.h"

namespace vesk::render {
namespace {

constexpr int kPatternRate = 48000;
constexpr int64_t kPatternFrames = 10 * kPatternRate;
constexpr double kTailSeconds = 1.0;  // after the demo's last message, as the renderer does

// FNV-1a over the bytes of each sample, left and right interleaved.
class Fingerprint {
public:
  template <class Sample>
  void Add(Sample value) {
    unsigned char bytes[sizeof(Sample)];
    std::memcpy(bytes, &value, sizeof bytes);
    for (unsigned char byte : bytes) mHash = (mHash ^ byte) * 1099511628211ull;
    ++mCount;
  }
  std::string Text() const {
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64, mHash);
    return text;
  }
  int64_t Count() const { return mCount; }

private:
  uint64_t mHash = 14695981039346656037ull;
  int64_t mCount = 0;
};

Score PatternScore() {
  Score score;
  for (const vesk_test::PatternEvent& e : vesk_test::MakeBassPattern(kPatternRate, kPatternFrames)) {
    const uint8_t status = e.noteOn ? 0x90 : 0x80;
    score.midi.push_back({e.frame, {status, static_cast<uint8_t>(e.note), static_cast<uint8_t>(e.velocity)}});
  }
  FinishScore(score);
  return score;
}

enum class Piece { kDemo, kPattern };
enum class Engine { kModule, kInProcess };

struct ExactRender {
  const char* name;
  Piece piece;
  Engine engine;
  int rate;
  int block;
  const char* fingerprint;  // of the 64-bit samples
};

std::unique_ptr<RenderEngine> MakeEngine(Engine engine, std::string& error) {
  if (engine == Engine::kModule) return Vst3Engine::Load(VESK_NIMBO_BUNDLE, error);
  return std::make_unique<InProcessEngine>(MakePlug(InstanceInfo{}));
}

// The demo at the settings of the two golden renders, and the bass line at two block lengths; the
// block length moves nothing but the parameter changes, so both bass-line renders are the same.
const ExactRender kExactRenders[] = {
  {"DemoModule44100", Piece::kDemo, Engine::kModule, 44100, 512, "5eba6e6aa28fcec5"},
  {"DemoModule48000Block100", Piece::kDemo, Engine::kModule, 48000, 100, "e84d2c720499798d"},
  {"DemoInProcess44100", Piece::kDemo, Engine::kInProcess, 44100, 512, "5eba6e6aa28fcec5"},
  {"PatternModuleBlock64", Piece::kPattern, Engine::kModule, kPatternRate, 64, "1f10d0490f7455a9"},
  {"PatternModuleBlock512", Piece::kPattern, Engine::kModule, kPatternRate, 512, "1f10d0490f7455a9"},
  {"PatternInProcessBlock64", Piece::kPattern, Engine::kInProcess, kPatternRate, 64, "1f10d0490f7455a9"},
};

void PrintTo(const ExactRender& render, std::ostream* out) { *out << render.name; }

class ExactRenderTest : public ::testing::TestWithParam<ExactRender> {};

TEST_P(ExactRenderTest, EverySampleAsBefore) {
  const ExactRender& render = GetParam();
  std::string error;
  std::unique_ptr<RenderEngine> engine = MakeEngine(render.engine, error);
  ASSERT_NE(engine, nullptr) << error;
  const Score score = render.piece == Piece::kDemo ? MakeDemoScore(render.rate, engine->Params()) : PatternScore();
  RenderSettings settings;
  settings.sampleRate = render.rate;
  settings.blockFrames = render.block;
  settings.lengthFrames = render.piece == Piece::kDemo ? score.lastEventFrame + std::llround(kTailSeconds * render.rate)
                                                       : kPatternFrames;
  Fingerprint fingerprint;
  double peak = 0.0;
  const auto sink = [&](const double* left, const double* right, int n, std::string&) {
    for (int i = 0; i < n; ++i) {
      fingerprint.Add(left[i]);
      fingerprint.Add(right[i]);
      peak = std::max(peak, std::fabs(left[i]));
    }
    return true;
  };
  ASSERT_TRUE(Render(*engine, score, settings, sink, nullptr, error)) << error;
  EXPECT_EQ(fingerprint.Count(), 2 * settings.lengthFrames);
  EXPECT_GT(peak, 0.1);  // it played
  EXPECT_EQ(fingerprint.Text(), render.fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Renders, ExactRenderTest, ::testing::ValuesIn(kExactRenders),
                         [](const ::testing::TestParamInfo<ExactRender>& info) { return std::string(info.param.name); });

// A 32-bit host gets the 64-bit samples rounded to single precision: the bass line through the
// module into float buffers, as the speed benchmark plays it.
TEST(ExactRender, PatternModule32Bit) {
  std::string error;
  auto module = vst3::host::PluginModule::Load(VESK_NIMBO_BUNDLE, error);
  ASSERT_NE(module, nullptr) << error;
  auto plugin = vst3::host::Vst3Instance::Create(*module, 0, error);
  ASSERT_NE(plugin, nullptr) << error;
  constexpr int kBlock = 64;
  ASSERT_EQ(plugin->Setup(kPatternRate, kBlock, vst3::kSample32), vst3::kResultOk);
  vesk_test::BassPatternPlayer pattern(kPatternRate);
  Fingerprint fingerprint;
  while (pattern.Position() < kPatternFrames) {
    pattern.QueueNext(kBlock, plugin->Events());
    ASSERT_EQ(plugin->ProcessBlock(kBlock), vst3::kResultOk);
    for (int i = 0; i < kBlock; ++i) {
      fingerprint.Add(plugin->Output32(0)[i]);
      fingerprint.Add(plugin->Output32(1)[i]);
    }
  }
  EXPECT_EQ(fingerprint.Text(), "689a8035d0662d31");
}

}  // namespace
}  // namespace vesk::render
