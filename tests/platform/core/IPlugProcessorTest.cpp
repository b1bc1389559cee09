// Channel layout texts and the processor's defaults.
#include "IPlugBase.h"

#include <gtest/gtest.h>

namespace {

// One row per layout text. `configs` is both the return value of ParseChannelIOStr and the list
// size the row expects, and the four counts are what the parser writes to its out-parameters; a
// refused text expects every count to be zero.
struct LayoutCase {
  const char* text;
  int configs;                      // 0: refused
  int inChans, outChans, inBuses, outBuses;
};
// Dots split one side into buses, so "2.2-2" is two input buses of 2 (inChans 4, inBuses 2) and
// "0-2.2.2" is three output buses of 2 (outChans 6). With several configurations, as in "1-1 2-2",
// each count is the largest over them.
constexpr LayoutCase kLayoutCases[] = {
  { "0-2", 1, 0, 2, 0, 1 },          // the synthesizer: no input bus, one stereo output
  { "2-2", 1, 2, 2, 1, 1 },
  { "1-1 2-2", 2, 2, 2, 1, 1 },      // largest over the configurations
  { "2.2-2", 1, 4, 2, 2, 1 },        // two input buses (main and side chain)
  { "0-2.2.2", 1, 0, 6, 0, 3 },
  { "  0-2  ", 1, 0, 2, 0, 1 },
  { "", 0, 0, 0, 0, 0 },
  { "2", 0, 0, 0, 0, 0 },
  { "2-", 0, 0, 0, 0, 0 },
  { "-2", 0, 0, 0, 0, 0 },
  { "a-b", 0, 0, 0, 0, 0 },
  { "0-2 x", 0, 0, 0, 0, 0 },        // one bad configuration refuses the whole text
  { "0-2.", 0, 0, 0, 0, 0 },
  { "0-99999", 0, 0, 0, 0, 0 },
};

TEST(IPlugProcessor, ParsesChannelLayouts) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.text);
    WDL_PtrList<IOConfig> list;
    int inChans = -1, outChans = -1, inBuses = -1, outBuses = -1;
    // The out-parameters start at -1, so a row expecting 0 shows that the parser wrote them,
    // refused texts included.
    EXPECT_EQ(IPlugProcessor::ParseChannelIOStr(c.text, list, inChans, outChans, inBuses, outBuses), c.configs);
    EXPECT_EQ(list.GetSize(), c.configs);
    EXPECT_EQ(inChans, c.inChans);
    EXPECT_EQ(outChans, c.outChans);
    EXPECT_EQ(inBuses, c.inBuses);
    EXPECT_EQ(outBuses, c.outBuses);
    // Passing true also deletes the IOConfig objects the parser added, so each row starts from an
    // empty list.
    list.Empty(true);
  }
  WDL_PtrList<IOConfig> list;
  int a, b, c, d;
  // A null text is refused with 0; the out-parameters stay uninitialised and are not checked.
  EXPECT_EQ(IPlugProcessor::ParseChannelIOStr(nullptr, list, a, b, c, d), 0);
}

TEST(IPlugProcessor, ConfigurationOfTheSynthesizerLayout) {
  WDL_PtrList<IOConfig> list;
  int a, b, c, d;
  ASSERT_EQ(IPlugProcessor::ParseChannelIOStr("0-2", list, a, b, c, d), 1);
  const IOConfig* io = list.Get(0);
  EXPECT_EQ(io->NBuses(kInput), 0);
  EXPECT_EQ(io->NBuses(kOutput), 1);
  // Bus 1 does not exist, so the safe lookup gives 0 channels, and the missing input bus gives a
  // null bus info.
  EXPECT_EQ(io->NChansOnBusSAFE(kOutput, 0), 2);
  EXPECT_EQ(io->NChansOnBusSAFE(kOutput, 1), 0);
  EXPECT_EQ(io->GetBusInfo(kInput, 0), nullptr);
  list.Empty(true);
}

TEST(IPlugProcessor, DefaultsAndSilentBlock) {
  Config config;
  config.channelIOStr = "0-2";
  config.latency = 0;
  config.plugDoesMidiIn = true;
  IPlugProcessor processor(config);
  EXPECT_DOUBLE_EQ(processor.GetSampleRate(), 44100.0);
  EXPECT_STREQ(processor.GetChannelIOStr(), "0-2");
  EXPECT_EQ(processor.MaxNChannels(kOutput), 2);
  EXPECT_TRUE(processor.DoesMIDIIn());
  EXPECT_FALSE(processor.DoesMIDIOut());
  processor.SetSampleRate(48000.0);
  processor.SetBlockSize(256);
  EXPECT_DOUBLE_EQ(processor.GetSampleRate(), 48000.0);
  EXPECT_EQ(processor.GetBlockSize(), 256);

  // The buffers start at 1 so that the silence written by ProcessBlock is visible.
  double left[4] = { 1, 1, 1, 1 }, right[4] = { 1, 1, 1, 1 };
  double* outputs[2] = { left, right };
  processor.ProcessBlock(nullptr, outputs, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(left[i], 0.0);
    EXPECT_EQ(right[i], 0.0);
  }
  // These calls make no assertions: they pass as long as a null channel, null outputs or zero
  // frames return without fault.
  double* partial[2] = { left, nullptr };  // a missing channel is skipped
  processor.ProcessBlock(nullptr, partial, 4);
  processor.ProcessBlock(nullptr, nullptr, 4);
  processor.ProcessBlock(nullptr, outputs, 0);
}

}  // namespace
