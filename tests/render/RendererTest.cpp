// The host's block loop: which parameter changes and MIDI messages each block receives, with
// which offsets, and how a render starts and ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Renderer.h"

namespace vesk::render {
namespace {

// Records what the renderer hands it; writes the frame number into the output.
class RecordingEngine : public RenderEngine {
public:
  // Three parameters, so the score's indices 0 to 2 all name a parameter of this engine.
  RecordingEngine() { mParams.resize(3); }
  const std::vector<ParamInfo>& Params() const override { return mParams; }
  bool Start(double rate, int maxBlock, std::string& error) override {
    started = true;
    startedRate = rate;
    startedBlock = maxBlock;
    if (failStart) error = "no start";
    return !failStart;
  }
  // Each sample is set to a running frame count that starts at 0, so the sink can check from the
  // values alone that every frame arrived once and in order.
  void Process(const BlockInput& input, double* left, double* right, int n) override {
    EXPECT_TRUE(started && !stopped);
    blocks.push_back({input, n});
    for (int i = 0; i < n; ++i) left[i] = right[i] = static_cast<double>(frame++);
  }
  void Stop() override { stopped = true; }

  struct Block {
    BlockInput input;
    int n;
  };
  std::vector<ParamInfo> mParams;
  std::vector<Block> blocks;
  // failStart makes Start report "no start"; started and stopped let Process check that it is only
  // called between Start and Stop.
  bool failStart = false, started = false, stopped = false;
  double startedRate = 0.0;
  int startedBlock = 0;
  int64_t frame = 0;
};

// The renders below run 300 frames in blocks of 128, that is, blocks starting at frames 0, 128 and
// 256.
Score MakeScore() {
  Score score;
  // Parameter 2 moves twice within the first block: only its last value arrives, at the block's
  // start, and after parameter 0 although it came first. A move exactly on a block boundary
  // belongs to the block it starts.
  score.moves = {{0, 2, 0.1}, {10, 0, 0.5}, {100, 2, 0.2}, {128, 1, 0.7}, {200, 2, 0.3}, {299, 1, 0.9}, {300, 0, 1.0}};
  // Two messages at one frame keep their order; messages at or after the end are not played.
  score.midi = {{0, {0x90, 40, 64}}, {127, {0x80, 40, 0}}, {128, {0x90, 41, 5}}, {300 - 44 + 43, {0x80, 41, 0}},
                {299, {0x90, 42, 64}}, {300, {0x90, 43, 64}}};
  FinishScore(score);
  return score;
}

TEST(Renderer, SlicesTheScoreIntoBlocks) {
  RecordingEngine engine;
  std::vector<double> rendered;
  // Sample rate 48000, blocks of at most 128 frames, 300 frames in all.
  RenderSettings settings{48000.0, 128, 300};
  std::vector<int64_t> progress;
  std::string error;
  ASSERT_TRUE(Render(engine, MakeScore(), settings,
                     [&](const double* l, const double* r, int n, std::string&) {
                       for (int i = 0; i < n; ++i) {
                         EXPECT_EQ(l[i], r[i]);
                         rendered.push_back(l[i]);
                       }
                       return true;
                     },
                     [&](int64_t done) { progress.push_back(done); }, error));

  EXPECT_EQ(engine.startedRate, 48000.0);
  EXPECT_EQ(engine.startedBlock, 128);
  EXPECT_TRUE(engine.stopped);
  ASSERT_EQ(engine.blocks.size(), 3u);
  EXPECT_EQ(engine.blocks[0].n, 128);
  EXPECT_EQ(engine.blocks[1].n, 128);
  // 300 - 2 x 128 = 44.
  EXPECT_EQ(engine.blocks[2].n, 44);  // the last block is cut to the length
  // Progress reports the running total of frames done after each block, ending at the render's
  // length.
  EXPECT_EQ(progress, (std::vector<int64_t>{128, 256, 300}));
  ASSERT_EQ(rendered.size(), 300u);
  // The last frame is 299 because the engine counts from 0.
  EXPECT_EQ(rendered.back(), 299.0);

  struct WantParam { size_t block; int index; double value; };
  // Block 0 (frames 0 to 127) gets param 0 at 0.5 and then param 2 at 0.2, the last of its moves
  // at frames 0 and 100. Block 1 gets the moves at 128 and 200. Block 2 gets only frame 299,
  // because the move at 300 lies at the end and is dropped.
  const WantParam wantParams[] = {{0, 0, 0.5}, {0, 2, 0.2}, {1, 1, 0.7}, {1, 2, 0.3}, {2, 1, 0.9}};
  std::vector<WantParam> gotParams;
  for (size_t b = 0; b < engine.blocks.size(); ++b)
    for (const ParamChange& c : engine.blocks[b].input.params) gotParams.push_back({b, c.index, c.plainValue});
  ASSERT_EQ(gotParams.size(), std::size(wantParams));
  for (size_t i = 0; i < gotParams.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gotParams[i].block, wantParams[i].block);
    EXPECT_EQ(gotParams[i].index, wantParams[i].index);
    EXPECT_EQ(gotParams[i].value, wantParams[i].value);
  }

  struct WantMidi { size_t block; int offset; int note; };
  // Offsets are counted from the block's first frame. The note-off at 299 (300 - 44 + 43) and the
  // note-on at 299 both land in block 2 at 299 - 256 = 43, in score order. The note-on at 300 is
  // never sent.
  const WantMidi wantMidi[] = {{0, 0, 40}, {0, 127, 40}, {1, 0, 41}, {2, 43, 41}, {2, 43, 42}};
  std::vector<WantMidi> gotMidi;
  for (size_t b = 0; b < engine.blocks.size(); ++b)
    for (const BlockMidi& m : engine.blocks[b].input.midi) gotMidi.push_back({b, m.offset, m.bytes.data1});
  ASSERT_EQ(gotMidi.size(), std::size(wantMidi));
  for (size_t i = 0; i < gotMidi.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gotMidi[i].block, wantMidi[i].block);
    EXPECT_EQ(gotMidi[i].offset, wantMidi[i].offset);
    EXPECT_EQ(gotMidi[i].note, wantMidi[i].note);
  }
}

TEST(Renderer, StopsWhenTheSinkFails) {
  RecordingEngine engine;
  int calls = 0;
  std::string error;
  // 1000 frames in blocks of 64 would take 16 blocks; the sink stops the render far sooner.
  EXPECT_FALSE(Render(engine, MakeScore(), RenderSettings{44100.0, 64, 1000},
                      [&](const double*, const double*, int, std::string& e) {
                        e = "disk full";
                        // The first call returns true (1 < 2) and the second false, so exactly two
                        // blocks are processed.
                        return ++calls < 2;
                      },
                      nullptr, error));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(engine.blocks.size(), 2u);
  EXPECT_TRUE(engine.stopped);
  // The sink's own message comes back as Render's error, and the engine is still stopped.
  EXPECT_EQ(error, "disk full");
}

TEST(Renderer, ReportsAnEngineThatCannotStart) {
  RecordingEngine engine;
  engine.failStart = true;
  std::string error;
  EXPECT_FALSE(Render(engine, MakeScore(), RenderSettings{44100.0, 64, 1000},
                      [](const double*, const double*, int, std::string&) { return true; }, nullptr, error));
  // No block is processed when Start fails, and its message is passed through unchanged.
  EXPECT_TRUE(engine.blocks.empty());
  EXPECT_EQ(error, "no start");
}

TEST(Score, PinReplacesTheScoresMovesOfThatParameter) {
  Score score;
  score.moves = {{0, 1, 0.5}, {50, 2, 0.1}, {90, 1, 0.6}};
  PinParam(score, 1, 0.25);
  // Both moves of parameter 1 (frames 0 and 90) are replaced by one fixed value at frame 0, which
  // comes before parameter 2's move at frame 50.
  ASSERT_EQ(score.moves.size(), 2u);
  EXPECT_EQ(score.moves[0].frame, 0);
  EXPECT_EQ(score.moves[0].index, 1);
  EXPECT_EQ(score.moves[0].plainValue, 0.25);
  EXPECT_EQ(score.moves[1].index, 2);
}

TEST(Score, FindsParametersIgnoringCase) {
  std::vector<ParamInfo> params(3);
  params[0].name = "Tune";
  params[1].name = "EnvMod";
  params[2].name = "Cutoff";
  EXPECT_EQ(FindParam(params, "envmod"), 1);
  EXPECT_EQ(FindParam(params, "CUTOFF"), 2);
  // Only whole names match: a prefix such as "Tun" or an empty name gives -1.
  EXPECT_EQ(FindParam(params, "Tun"), -1);
  EXPECT_EQ(FindParam(params, ""), -1);
}

}  // namespace
}  // namespace vesk::render
