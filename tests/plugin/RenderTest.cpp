// Short scenarios driven as a host drives the plug-in: blocks of 64, MIDI with sample offsets,
// parameter changes between blocks, state save and restore.
#include <cmath>
#include <cstring>

#include "PluginTestHost.h"

using vesk_test::TestHost;

namespace {

TEST(Render, BothChannelsCarryTheSameSamples) {
  TestHost host;
  host.SetParam(kAccent, 0.25);
  host.SetParam(kCutoff, 0.3);
  host.NoteOn(45, 127, 10);
  host.NoteOn(52, 64, 3000);
  host.NoteOff(45, 3500);
  host.NoteOff(52, 6000);
  host.Render(10000);
  ASSERT_EQ(host.left.size(), host.right.size());
  for (size_t i = 0; i < host.left.size(); ++i) ASSERT_EQ(host.left[i], host.right[i]) << "sample " << i;
  EXPECT_GT(host.Rms(0, 10000), 1e-3);
}

// The output does not depend on how the host cuts the stream into blocks: messages queued ahead
// reach their sample in whichever block it falls.
TEST(Render, BlockLengthDoesNotChangeTheOutput) {
  std::vector<double> first;
  for (int blockSize : { 64, 1, 37, 512 }) {
    SCOPED_TRACE(blockSize);
    TestHost host;
    host.SetParam(kAccent, 0.2);
    host.NoteOn(45, 127, 100);
    host.NoteOn(57, 5, 2000);
    host.NoteOff(45, 2100);
    host.Bend(0.25);
    host.NoteOn(52, 101, 5000);
    host.NoteOff(57, 5000);
    host.NoteOff(52, 9000);
    host.Render(12000, blockSize);
    if (first.empty()) {
      first = host.left;
      continue;
    }
    ASSERT_EQ(host.left.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(host.left[i], first[i]) << "sample " << i;
  }
}

// Silence before the note, sound while it is held, decay after the release, then exact silence:
// the amplitude envelope has finished and the oscillator is muted.
TEST(Render, RegularNoteSoundsThenDecaysToSilence) {
  TestHost host;
  host.NoteOn(45, 64, 1000);
  host.NoteOff(45, 1000 + 8820);  // held 0.2 s
  host.Render(1000 + 8820 + 8820);
  // Before the first note the envelope rests at its floor of 0.0001: a trace far below hearing.
  for (size_t i = 0; i < 1000; ++i) ASSERT_LT(std::fabs(host.left[i]), 1e-15) << "sample " << i;
  const double held = host.Rms(1000 + 441, 4410);
  EXPECT_GT(held, 0.01);
  EXPECT_TRUE(std::isfinite(held));
  EXPECT_LT(host.Rms(1000 + 8820 + 1323, 441), held * 0.5);  // 30 ms into the release
  for (size_t i = 1000 + 8820 + 6000; i < host.left.size(); ++i)
    ASSERT_EQ(host.left[i], 0.0) << "sample " << i;
  EXPECT_TRUE(host.plug->mOscillator.muted);
  EXPECT_EQ(host.plug->mAmpEnvelope.currentStage, EnvelopeGenerator::StageOff);
}

// A slide note held and released, then a note an octave up: the pitch rises steadily with a time
// constant of about 113.7 ms (63 % of the way after one time constant, (1 - c)^n left for n
// samples of step c) while the level goes on.
TEST(Render, SlideGlidesToTheNextNote) {
  TestHost host;
  host.NoteOn(45, 5);
  host.NoteOff(45, 4410);
  host.NoteOn(57, 64, 4410);
  host.Render(4410);
  const double from = 110.0, to = 220.0;
  std::vector<double> glide;
  for (int block = 0; block < 120; ++block) {  // 120 blocks of 64: about 174 ms
    host.Render(64);
    glide.push_back(host.plug->mCurrentFrequency);
  }
  for (size_t i = 1; i < glide.size(); ++i) ASSERT_GT(glide[i], glide[i - 1]) << "block " << i;
  const double oneTimeConstant = glide[78 - 1];  // 78 * 64 samples = 113.2 ms
  EXPECT_NEAR((oneTimeConstant - from) / (to - from), 1.0 - std::pow(1.0 - 8.7964594312 / 44100.0, 78 * 64), 1e-9);
  EXPECT_GT(host.Rms(4410, 120 * 64), 1e-3);
  EXPECT_EQ(host.plug->mAmpEnvelope.currentStage, EnvelopeGenerator::StageDecay);
}

// Editing, then saving and restoring the state into a fresh instance, brings back all seven values
// and applies them to the voice.
TEST(Render, StateRoundTripRestoresAllSevenValues) {
  TestHost a;
  const double plain[kNumParams] = { 1.5, 2.0, 0.3, 1.9, 0.5, 3.0, 0.2 };
  for (int i = 0; i < kNumParams; ++i)
    a.plug->SendParameterValueFromUI(i, a.plug->GetParam(i)->ToNormalized(plain[i]));
  IByteChunk chunk;
  ASSERT_TRUE(a.plug->SerializeState(chunk));
  ASSERT_EQ(chunk.Size(), 7 * 8);

  TestHost b;
  b.plug->SetAudioRunning(true);  // a host restoring while it plays
  ASSERT_EQ(b.plug->UnserializeState(chunk, 0), 56);
  b.Render(64);
  for (int i = 0; i < kNumParams; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(b.plug->GetParam(i)->Value(), plain[i], 1e-12);
  }
  EXPECT_DOUBLE_EQ(b.plug->mTuneFactor, 1.5);
  EXPECT_EQ(b.plug->mOscillator.mode, Square);
  EXPECT_NEAR(b.plug->mFilter.cutoff, 0.3, 1e-12);
  EXPECT_NEAR(b.plug->mFilter.resonance, 1.9, 1e-12);
  EXPECT_NEAR(b.plug->mEnvMod, 0.5, 1e-12);
  EXPECT_NEAR(b.plug->mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 3.0, 1e-12);
  EXPECT_NEAR(b.plug->mAccentAmount, 0.2, 1e-12);
}

// A truncated block or one with a value that is no number is refused: parameters and voice keep
// what they had.
TEST(Render, RefusedStateLeavesEverythingUnchanged) {
  IByteChunk good;
  for (double v : { 1.5, 2.0, 0.3, 1.9, 0.5, 3.0, 0.2 }) good.Put(v);
  struct Row { const char* name; int keep; int nanAt; };
  const Row rows[] = { { "short by one byte", 55, -1 }, { "six values", 48, -1 }, { "empty", 0, -1 },
                       { "NaN", 56, 3 }, { "infinity", 56, -2 } };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    IByteChunk chunk = good;
    chunk.Resize(r.keep);
    if (r.nanAt >= 0) {
      const double nan = NAN;
      std::memcpy(chunk.GetData() + r.nanAt * 8, &nan, 8);
    } else if (r.nanAt == -2) {
      const double inf = INFINITY;
      std::memcpy(chunk.GetData() + 6 * 8, &inf, 8);
    }
    TestHost host;
    EXPECT_EQ(host.plug->UnserializeState(chunk, 0), -1);
    for (int i = 0; i < kNumParams; ++i)
      EXPECT_DOUBLE_EQ(host.plug->GetParam(i)->Value(), host.plug->GetParam(i)->GetDefault());
    EXPECT_DOUBLE_EQ(host.plug->mTuneFactor, 1.0);
    EXPECT_DOUBLE_EQ(host.plug->mFilter.resonance, 1.47);
    EXPECT_DOUBLE_EQ(host.plug->mAccentAmount, 0.0);
  }
}

// Blocks of no samples write nothing; MIDI due later keeps its timing; a missing output array
// renders without writing.
TEST(Render, EmptyBlocksAndMissingOutputs) {
  TestHost host;
  double left[4] = { 7, 7, 7, 7 }, right[4] = { 7, 7, 7, 7 };
  double* outputs[2] = { left, right };
  host.NoteOn(57, 64, 2);
  host.plug->ProcessBlock(nullptr, outputs, 0);
  host.plug->ProcessBlock(nullptr, outputs, -5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(left[i], 7.0);
  EXPECT_EQ(host.plug->mMIDIReceiver.mLastVelocity, -1);  // the note is still due at sample 2
  host.plug->ProcessBlock(nullptr, nullptr, 4);
  EXPECT_EQ(host.plug->mMIDIReceiver.mLastVelocity, 64);
  EXPECT_FALSE(host.plug->mOscillator.muted);
  host.plug->ProcessBlock(nullptr, outputs, 4);
  EXPECT_NE(left[3], 7.0);
  EXPECT_EQ(left[3], right[3]);
}

// An editor edit of "Decay" while audio runs reaches the running filter envelope at the start of
// the next block, on the audio thread: the rest of the decay is rescaled to the new time there.
TEST(Render, EditorDecayChangeReachesTheRunningDecayAtTheNextBlock) {
  TestHost host;
  VeskNimbo& p = *host.plug;
  p.SetAudioRunning(true);
  host.NoteOn(45, 64);
  host.Render(640);  // 0.6 s decay: 26460 samples, entered after the 176-sample attack
  ASSERT_EQ(p.mFilterEnvelope.currentStage, EnvelopeGenerator::StageDecay);
  const uint64_t end = p.mFilterEnvelope.nextStageSampleIndex;
  ASSERT_EQ(end, 26460u);

  p.SendParameterValueFromUI(kDecay, p.GetParam(kDecay)->ToNormalized(1.2));
  EXPECT_DOUBLE_EQ(p.mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 0.6);  // not yet
  EXPECT_EQ(p.mFilterEnvelope.nextStageSampleIndex, end);
  const uint64_t done = p.mFilterEnvelope.currentSampleIndex;
  host.Render(64);
  EXPECT_NEAR(p.mFilterEnvelope.stageValue[EnvelopeGenerator::StageDecay], 1.2, 1e-12);
  // The part still to go takes the new time: (1 - done/26460) * 1.2 s more samples.
  const auto rest = static_cast<uint64_t>((1.0 - static_cast<double>(done) / 26460.0) * 1.2 * 44100.0);
  EXPECT_EQ(p.mFilterEnvelope.nextStageSampleIndex, done + rest);
}

// A host that never runs the initialisation pass (AAX) plays with the members' own values.
TEST(Render, WithoutInitialisationPass) {
  TestHost host(44100.0, false);
  host.NoteOn(45, 64);
  host.Render(4410);
  EXPECT_GT(host.Rms(441, 3969), 1e-3);
  EXPECT_DOUBLE_EQ(host.plug->mFilter.cutoff, 0.99);
}

}  // namespace
