// Vst3RenderTest.cpp — VeskNimbo through its module against VeskNimbo called directly: the same
// pattern of notes (slide, accent), parameter moves and pitch bend renders the same samples, in
// 64-bit exactly and in 32-bit to float precision; and process calls allocate nothing.
#include <cmath>

#include "AllocationCounter.h"
#include "IPlugBase.h"
#include "Vst3TestSupport.h"

namespace vst3test {
namespace {

constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 64;
constexpr ParamID kPitchBendId = 0x70626E64;

struct Note {
  int block, offset, note, velocity;  // velocity 0: note-off
};
struct Move {
  int block, offset, param;  // param -1: pitch bend
  double normalized;
};

// A phrase with an accent, a slide into the next note, a retrigger, automation and a bend; blocks
// of varying length.
const int kBlockLengths[] = {64, 64, 37, 64, 64, 1, 64, 64, 50, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64};
const Note kNotes[] = {
  {0, 0, 36, 100}, {2, 20, 36, 0},   {3, 5, 48, 127},  {4, 60, 51, 110}, {5, 0, 48, 0},
  {6, 10, 51, 0},  {6, 11, 43, 5},   {8, 49, 43, 0},   {9, 0, 55, 80},   {12, 30, 55, 0},
  {13, 63, 40, 120}, {17, 2, 40, 0},
};
const Move kMoves[] = {
  {1, 0, 2, 0.7},  {3, 40, 3, 0.9}, {6, 0, 1, 1.0}, {7, 12, -1, 0.75}, {9, 3, 5, 0.3},
  {11, 0, 4, 0.8}, {12, 0, -1, 0.5}, {13, 0, 6, 1.0}, {14, 20, 0, 0.2},
};

std::vector<double> RenderInProcess() {
  std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
  // The wrapper's order: initialisation pass, rate and block size, reset, processing on.
  plug->OnParamReset(kReset);
  plug->SetSampleRate(kRate);
  plug->SetBlockSize(kMaxBlock);
  plug->OnReset();
  plug->SetAudioRunning(true);
  std::vector<double> out;
  double left[kMaxBlock];
  double right[kMaxBlock];
  double* channels[2] = {left, right};
  for (int b = 0; b < int(std::size(kBlockLengths)); ++b) {
    IPlugAPIBase::AudioBlock block(*plug);
    for (const Move& m : kMoves)
      if (m.block == b && m.param >= 0) plug->SetParameterValueFromHost(m.param, m.normalized, kHost);
    for (const Move& m : kMoves) {
      if (m.block != b || m.param >= 0) continue;
      const int bend14 = static_cast<int>(std::lround(m.normalized * 16383.0));
      plug->ProcessMidiMsg(IMidiMsg(m.offset, 0xE0, bend14 & 0x7F, bend14 >> 7));
    }
    for (const Note& n : kNotes) {
      if (n.block != b) continue;
      IMidiMsg msg;
      if (n.velocity > 0) msg.MakeNoteOnMsg(n.note, n.velocity, n.offset);
      else msg.MakeNoteOffMsg(n.note, n.offset);
      plug->ProcessMidiMsg(msg);
    }
    plug->ProcessBlock(nullptr, channels, kBlockLengths[b]);
    for (int i = 0; i < kBlockLengths[b]; ++i) {
      out.push_back(left[i]);
      out.push_back(right[i]);
    }
  }
  plug->SetAudioRunning(false);
  return out;
}

// Queues the pattern's block b on the instance (events and parameter points).
void QueueBlock(Vst3Instance& plugin, int b) {
  for (const Move& m : kMoves)
    if (m.block == b) plugin.Changes().AddChange(m.param >= 0 ? static_cast<ParamID>(m.param) : kPitchBendId, m.offset, m.normalized);
  for (const Note& n : kNotes) {
    if (n.block != b) continue;
    if (n.velocity > 0) plugin.Events().AddNoteOn(n.offset, static_cast<int16>(n.note), n.velocity / 127.f);
    else plugin.Events().AddNoteOff(n.offset, static_cast<int16>(n.note));
  }
}

std::vector<double> RenderThroughModule(int32 sampleSize) {
  auto module = LoadModule(kNimboBundle);
  auto plugin = MakeInstance(*module);
  EXPECT_EQ(plugin->Setup(kRate, kMaxBlock, sampleSize), kResultOk);
  std::vector<double> out;
  for (int b = 0; b < int(std::size(kBlockLengths)); ++b) {
    QueueBlock(*plugin, b);
    EXPECT_EQ(plugin->ProcessBlock(kBlockLengths[b]), kResultOk);
    for (int i = 0; i < kBlockLengths[b]; ++i) {
      for (int c = 0; c < 2; ++c) out.push_back(sampleSize == kSample64 ? plugin->Output64(c)[i] : plugin->Output32(c)[i]);
    }
  }
  return out;
}

TEST(Vst3Render, ModuleAndDirectCallsRenderTheSameSamples) {
  const std::vector<double> direct = RenderInProcess();
  const std::vector<double> module64 = RenderThroughModule(kSample64);
  const std::vector<double> module32 = RenderThroughModule(kSample32);
  ASSERT_EQ(module64.size(), direct.size());
  ASSERT_EQ(module32.size(), direct.size());
  double peak = 0.0;
  for (size_t i = 0; i < direct.size(); ++i) {
    peak = std::max(peak, std::fabs(direct[i]));
    ASSERT_EQ(module64[i], direct[i]) << "sample " << i / 2 << " channel " << i % 2;
    ASSERT_EQ(module32[i], static_cast<double>(static_cast<float>(direct[i]))) << "sample " << i / 2;
  }
  EXPECT_GT(peak, 0.01) << "the pattern must sound, or the comparison shows nothing";
}

// The voice's only heap is the receiver's queue and note stack: the queue is made at construction
// and given room for 4,096 messages in setupProcessing, where the wrapper's buffers are made too.
// A block full of events and parameter changes must not allocate; neither may a host's flushes.
TEST(Vst3Render, ProcessCallsDoNotAllocate) {
  auto module = LoadModule(kNimboBundle);
  const std::size_t beforeCreate = allocation::count();
  auto plugin = MakeInstance(*module);
  ASSERT_GT(allocation::count(), beforeCreate) << "the counter must see the module's allocations";
  for (int32 sampleSize : {kSample64, kSample32}) {
    SCOPED_TRACE(sampleSize);
    ASSERT_EQ(plugin->Setup(kRate, kMaxBlock, sampleSize), kResultOk);
    std::size_t during = 0;
    for (int b = 0; b < int(std::size(kBlockLengths)); ++b) {
      QueueBlock(*plugin, b);
      if (b == 4) {  // a crowded block: 1,000 notes, what the host's list holds, beyond 512
        for (int i = 0; i < 500; ++i) {
          plugin->Events().AddNoteOn(i % 64, static_cast<int16>(30 + i % 40), 0.5f);
          plugin->Events().AddNoteOff(i % 64, static_cast<int16>(30 + i % 40));
        }
      }
      const std::size_t start = allocation::count();
      ASSERT_EQ(plugin->ProcessBlock(kBlockLengths[b]), kResultOk);
      during += allocation::count() - start;
    }
    EXPECT_EQ(during, 0u);
  }
}

// Regression: every flush (a process call of no samples) queued its pitch-bend points in the
// voice's receiver, so 2,000 flushes of 64 points grew the queue to 128,000 messages, on the
// audio thread.
TEST(Vst3Render, FlushesDoNotAllocate) {
  auto module = LoadModule(kNimboBundle);
  auto plugin = MakeInstance(*module);
  ASSERT_EQ(plugin->Setup(kRate, kMaxBlock, kSample64), kResultOk);
  plugin->Events().AddNoteOn(0, 45, 0.8f);
  ASSERT_EQ(plugin->ProcessBlock(kMaxBlock), kResultOk);
  const allocation::Scope scope;
  for (int flush = 0; flush < 2000; ++flush) {
    for (int point = 0; point < 64; ++point) plugin->Changes().AddChange(kPitchBendId, point, (flush + point) % 100 / 99.0);
    plugin->Changes().AddChange(2, 0, (flush % 10) / 10.0);  // "Cutoff" moves too
    ASSERT_EQ(plugin->ProcessBlock(0), kResultOk);
  }
  ASSERT_EQ(plugin->ProcessBlock(kMaxBlock), kResultOk);
  EXPECT_EQ(scope.allocations(), 0u);
}

}  // namespace
}  // namespace vst3test
