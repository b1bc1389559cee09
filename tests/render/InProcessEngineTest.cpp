// The in-process engine makes the framework calls a VST 3 host causes, in the host's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IPlugBase.h"
#include "InProcessEngine.h"

namespace vesk::render {
namespace {

// A stand-in plug-in that writes every framework call into a shared log.
class LoggingPlug : public IPlug {
public:
  static Config MakeConfig() {
    Config config;
    config.nParams = 3;
    config.channelIOStr = "0-2";
    config.plugDoesMidiIn = true;
    config.plugType = 1;
    return config;
  }

  explicit LoggingPlug(std::vector<std::string>& log) : IPlug(InstanceInfo{}, MakeConfig()), mLog(log) {
    GetParam(0)->InitDouble("Level", 0.5, 0.0, 1.0, 0.001);
    GetParam(1)->InitInt("Shape", 1, 1, 2);
    GetParam(2)->InitDouble("Bright", 0.06, 0.02, 0.5, 0.001, "", IParam::kFlagsNone, "", IParam::ShapePowCurve(2.0));
  }
  ~LoggingPlug() override { mLog.push_back("destroyed"); }

  void OnParamChange(int index) override {
    char text[64];
    std::snprintf(text, sizeof text, "param %d = %.6g", index, GetParam(index)->Value());
    mLog.push_back(text);
  }
  void OnReset() override {
    mLog.push_back("reset " + std::to_string(static_cast<int>(GetSampleRate())) + " " + std::to_string(GetBlockSize()) +
                   (IsAudioRunning() ? " running" : ""));
  }
  void ProcessMidiMsg(const IMidiMsg& msg) override {
    mLog.push_back("midi " + std::to_string(msg.mOffset) + " " + std::to_string(msg.mStatus) + " " +
                   std::to_string(msg.mData1) + " " + std::to_string(msg.mData2));
  }
  void ProcessBlock(sample** inputs, sample** outputs, int n) override {
    mLog.push_back("block " + std::to_string(n) + (inputs == nullptr ? " no inputs" : ""));
    for (int i = 0; i < n; ++i) {
      outputs[0][i] = 0.25;
      outputs[1][i] = -0.25;
    }
  }

private:
  std::vector<std::string>& mLog;
};

TEST(InProcessEngine, DescribesTheParameters) {
  std::vector<std::string> log;
  InProcessEngine engine(new LoggingPlug(log));
  const std::vector<ParamInfo>& params = engine.Params();
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].name, "Level");
  EXPECT_FALSE(params[0].isInteger);
  EXPECT_EQ(params[1].name, "Shape");
  EXPECT_TRUE(params[1].isInteger);
  EXPECT_EQ(params[1].minValue, 1.0);
  EXPECT_EQ(params[1].maxValue, 2.0);
  EXPECT_EQ(params[2].minValue, 0.02);
  EXPECT_EQ(params[2].maxValue, 0.5);
  EXPECT_EQ(params[2].defaultValue, 0.06);
  EXPECT_TRUE(log.empty());  // describing calls nothing
}

TEST(InProcessEngine, MakesTheHostsCallsInOrder) {
  std::vector<std::string> log;
  {
    InProcessEngine engine(new LoggingPlug(log));
    std::string error;
    ASSERT_TRUE(engine.Start(48000.0, 256, error)) << error;

    BlockInput input;
    // Plain values travel as normalised ones, as from a host: 0.14 on the power curve is
    // n = sqrt(0.25) = 0.5 and back.
    input.params = {{1, 2.0}, {2, 0.14}};
    input.midi = {{0, {0x90, 45, 127}}, {17, {0x80, 45, 0}}, {17, {0xE0, 0, 64}}};
    double left[256], right[256];
    engine.Process(input, left, right, 100);
    EXPECT_EQ(left[99], 0.25);
    EXPECT_EQ(right[99], -0.25);
    engine.Process(BlockInput{}, left, right, 256);
    engine.Stop();
  }
  const std::vector<std::string> want = {
    // initialisation: every parameter at its default, in index order, before the rate is known
    "param 0 = 0.5", "param 1 = 1", "param 2 = 0.06",
    // set-up: rate and block size stored before the reset
    "reset 48000 256",
    // a block: parameter changes, MIDI with offsets, the block without inputs
    "param 1 = 2", "param 2 = 0.14", "midi 0 144 45 127", "midi 17 128 45 0", "midi 17 224 0 64",
    "block 100 no inputs",
    "block 256 no inputs",
    // processing off
    "reset 48000 256",
    "destroyed",
  };
  EXPECT_EQ(log, want);
}

TEST(InProcessEngine, RefusesAnImpossibleSetUp) {
  std::vector<std::string> log;
  InProcessEngine engine(new LoggingPlug(log));
  std::string error;
  EXPECT_FALSE(engine.Start(0.0, 256, error));
  EXPECT_FALSE(engine.Start(44100.0, 0, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vesk::render
