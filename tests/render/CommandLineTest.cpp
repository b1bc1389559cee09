// The renderer as a person uses it: refusals with one clear line and no file left behind, the
// demo, MIDI files with tempo changes, formats and lengths, parameters held with --set.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MidiFileWriter.h"
#include "RunProgram.h"

namespace vesk::render {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::SmfEvent;
using test::TempoEvent;
using test::WriteMidiFile;

struct Wav {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<double> left, right;
};

bool ReadWav(const std::string& path, Wav& wav) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return false;
  wav.rate = info.samplerate;
  wav.channels = info.channels;
  wav.format = info.format;
  std::vector<double> frames(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t read = sf_readf_double(file, frames.data(), info.frames);
  sf_close(file);
  if (read != info.frames || info.channels != 2) return false;
  for (sf_count_t i = 0; i < info.frames; ++i) {
    wav.left.push_back(frames[2 * i]);
    wav.right.push_back(frames[2 * i + 1]);
  }
  return true;
}

double Rms(const std::vector<double>& x, size_t from, size_t to) {
  double sum = 0.0;
  to = std::min(to, x.size());
  for (size_t i = from; i < to; ++i) sum += x[i] * x[i];
  return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

// Index of the first sample above -240 dB, or the length. (The idle voice may leave values far
// below that, such as rounding residue in the filter at the very first sample.)
size_t FirstSound(const std::vector<double>& x) {
  return static_cast<size_t>(std::find_if(x.begin(), x.end(), [](double v) { return std::abs(v) > 1e-12; }) -
                             x.begin());
}

class CommandLine : public ::testing::Test {
protected:
  void SetUp() override {
    mDir = fs::temp_directory_path() /
           ("vesk-render-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mDir);
    fs::create_directories(mDir);
  }
  void TearDown() override { fs::remove_all(mDir); }

  std::string Path(const std::string& name) const { return (mDir / name).string(); }
  ProgramResult Run(const std::vector<std::string>& args) const { return test::RunRenderer(args, mDir.string()); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mDir)) names.insert(entry.path().filename().string());
    return names;
  }
  // Renders and reads back; fails the test on any error.
  Wav Render(std::vector<std::string> args, const std::string& name = "out.wav") const {
    args.insert(args.end(), {"-o", Path(name)});
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    Wav wav;
    EXPECT_TRUE(ReadWav(Path(name), wav)) << name;
    return wav;
  }

  fs::path mDir;
};

// 480 pulses per quarter. The note starts at 2.0 s: 120 BPM for two quarters (1.0 s), then 60 BPM
// for one quarter (1.0 s). The tempo changes live in another track than the notes.
const std::vector<SmfEvent> kTempoChangeSong = {
  {1, 0, TempoEvent(500000)}, {1, 960, TempoEvent(1000000)},
  {2, 1440, {0x90, 45, 100}}, {2, 1680, {0x80, 45, 0}},  // note-off after half a quarter at 60 BPM: 2.5 s
};
// The same note at the same seconds, at a constant 120 BPM.
const std::vector<SmfEvent> kSteadySong = {
  {1, 1920, {0x90, 45, 100}}, {1, 2400, {0x80, 45, 0}},
};

TEST_F(CommandLine, RefusesBadInputWithOneLineAndNoFile) {
  std::ofstream(Path("garbage.mid"), std::ios::binary) << "MThd garbage that is no MIDI file\x01\x02";
  ASSERT_TRUE(WriteMidiFile(Path("good.mid"), 480, kSteadySong));
  const std::set<std::string> before = Files();

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  };
  const std::string out = Path("out.wav");
  const Case cases[] = {
    // parameters
    {{"--set", "Squelch=1", "-o", out}, 2, "unknown parameter 'Squelch'"},
    {{"--set", "Cutoff=0.51", "-o", out}, 2, "Cutoff=0.51 is out of range: Cutoff takes 0.02 to 0.5"},
    {{"--set", "resonance=0.8", "-o", out}, 2, "out of range"},
    {{"--set", "Accent=-0.001", "-o", out}, 2, "out of range"},
    {{"--set", "Waveform=1.5", "-o", out}, 2, "whole numbers 1 to 2"},
    {{"--set", "Waveform=3", "-o", out}, 2, "out of range"},
    {{"--set", "Decay=slow", "-o", out}, 2, "not a number"},
    {{"--set", "Tune=nan", "-o", out}, 2, "not a number"},
    {{"--set", "Tune=inf", "-o", out}, 2, "not a number"},
    {{"--set", "Tune=", "-o", out}, 2, "not a number"},
    {{"--set", "Cutoff", "-o", out}, 2, "NAME=VALUE"},
    {{"--set", "=0.2", "-o", out}, 2, "NAME=VALUE"},
    // numbers and options
    {{"--rate", "0", "-o", out}, 2, "--rate takes a whole number"},
    {{"--rate", "44100.5", "-o", out}, 2, "--rate"},
    {{"--rate", "fast", "-o", out}, 2, "--rate"},
    {{"--block", "0", "-o", out}, 2, "--block"},
    {{"--block", "1e9", "-o", out}, 2, "--block"},
    {{"--seconds", "0", "-o", out}, 2, "--seconds"},
    {{"--seconds", "-3", "-o", out}, 2, "--seconds"},
    {{"--seconds", "1e300", "-o", out}, 2, "--seconds"},
    {{"--format", "mp3", "-o", out}, 2, "--format takes float, pcm16 or pcm24"},
    {{"--engine", "vst9", "-o", out}, 2, "unknown engine 'vst9'"},
    {{"--loud", "-o", out}, 2, "unknown option '--loud'"},
    {{"-o", out, "--rate"}, 2, "--rate needs a value"},
    {{"-o", out, Path("good.mid"), Path("good.mid")}, 2, "only one MIDI file"},
    // files
    {{"-o", out, Path("garbage.mid")}, 1, "garbage.mid is not a valid MIDI file"},
    {{"-o", out, Path("missing.mid")}, 1, "cannot read " + Path("missing.mid")},
    {{"-o", out, mDir.string()}, 1, "cannot read"},
    {{"-o", Path("no/such/folder/out.wav"), Path("good.mid")}, 1, "cannot write " + Path("no/such/folder/out.wav")},
    {{"-o", mDir.string(), Path("good.mid")}, 1, "cannot write"},
    {{"--analysis", Path("no/such/folder/out.csv"), Path("good.mid")}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const ProgramResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err.rfind("vesknimbo-render: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Files(), before);  // no output, no temporary file
  }
}

TEST_F(CommandLine, FailureLeavesAnExistingOutputAsItWas) {
  std::ofstream(Path("garbage.mid"), std::ios::binary) << "not midi";
  std::ofstream(Path("out.wav"), std::ios::binary) << "earlier render";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{Path("garbage.mid")}, {"--set", "Cutoff=2"}, {"--rate", "1"}}) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-o", Path("out.wav")});
    const ProgramResult result = Run(all);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(test::ReadFileText(Path("out.wav")), "earlier render");
  }
  EXPECT_EQ(Files(), (std::set<std::string>{"garbage.mid", "out.wav"}));
}

TEST_F(CommandLine, DemoIsAudibleFiniteAndEqualOnBothChannels) {
  const ProgramResult result = Run({"-o", Path("demo.wav")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("wrote " + Path("demo.wav")), std::string::npos) << result.out;
  EXPECT_EQ(Files(), std::set<std::string>{"demo.wav"});

  Wav wav;
  ASSERT_TRUE(ReadWav(Path("demo.wav"), wav));
  EXPECT_EQ(wav.rate, 44100);
  EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // Two bars of sixteenths at 130 BPM (3.69 s) and a second of tail.
  EXPECT_GT(wav.left.size(), 4.5 * 44100);
  EXPECT_LT(wav.left.size(), 5.0 * 44100);
  for (size_t i = 0; i < wav.left.size(); ++i) {
    ASSERT_TRUE(std::isfinite(wav.left[i])) << i;
    ASSERT_EQ(wav.left[i], wav.right[i]) << i;
  }
  // Both bars sound (saw, then square); the tail dies away.
  const size_t bar = static_cast<size_t>(60.0 / 130.0 * 4 * 44100);
  EXPECT_GT(Rms(wav.left, 0, bar), 0.03);
  EXPECT_GT(Rms(wav.left, bar, 2 * bar), 0.03);
  EXPECT_LT(Rms(wav.left, wav.left.size() - 4410, wav.left.size()), 1e-3);
}

TEST_F(CommandLine, RendersAreDeterministic) {
  ASSERT_TRUE(WriteMidiFile(Path("song.mid"), 480, kTempoChangeSong));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {Path("song.mid"), "--rate", "48000", "--format", "pcm24"}}) {
    // A second apart: nothing in the file may depend on the time of writing.
    Render(args, "a.wav");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Render(args, "b.wav");
    const std::string a = test::ReadFileText(Path("a.wav")), b = test::ReadFileText(Path("b.wav"));
    EXPECT_GT(a.size(), 10000u);
    EXPECT_TRUE(a == b);
  }
}

TEST_F(CommandLine, TempoChangesPlaceNotesOnTheirSample) {
  ASSERT_TRUE(WriteMidiFile(Path("tempo.mid"), 480, kTempoChangeSong));
  ASSERT_TRUE(WriteMidiFile(Path("steady.mid"), 480, kSteadySong));
  ASSERT_TRUE(WriteMidiFile(Path("at-one.mid"), 480, {{1, 960, {0x90, 45, 100}}, {1, 1440, {0x80, 45, 0}}}));
  const Wav tempo = Render({Path("tempo.mid")}, "tempo.wav");
  const Wav steady = Render({Path("steady.mid")}, "steady.wav");
  const Wav atOne = Render({Path("at-one.mid")}, "at-one.wav");

  // The idle voice takes a fixed number of samples from a note-on to its first sound; whatever it
  // is, a note at 2.0 s sounds exactly 44100 samples after one at 1.0 s.
  const size_t atOneSound = FirstSound(atOne.left);
  ASSERT_GE(atOneSound, 44100u);
  ASSERT_LT(atOneSound, 44100u + 64);
  EXPECT_EQ(FirstSound(tempo.left), atOneSound + 44100);
  // Length: last message (2.5 s) plus one second.
  EXPECT_EQ(tempo.left.size(), static_cast<size_t>(3.5 * 44100));
  EXPECT_TRUE(tempo.left == steady.left);
}

TEST_F(CommandLine, BlockLengthDoesNotMoveMidi) {
  // Notes, a slide and pitch-wheel moves at odd positions, and no parameter moves.
  ASSERT_TRUE(WriteMidiFile(Path("song.mid"), 96,
                            {{1, 0, {0x90, 40, 100}}, {1, 7, {0x80, 40, 0}}, {1, 11, {0x90, 52, 5}},
                             {1, 13, {0xE0, 0x00, 0x50}}, {1, 23, {0x80, 52, 0}}, {1, 24, {0x90, 47, 127}},
                             {1, 29, {0xE0, 0x00, 0x40}}, {1, 41, {0x80, 47, 0}}}));
  const Wav a = Render({Path("song.mid"), "--block", "512"}, "a.wav");
  const Wav b = Render({Path("song.mid"), "--block", "37"}, "b.wav");
  const Wav c = Render({Path("song.mid"), "--block", "1"}, "c.wav");
  EXPECT_GT(Rms(a.left, 0, a.left.size()), 0.01);
  EXPECT_TRUE(a.left == b.left);
  EXPECT_TRUE(a.left == c.left);
}

TEST_F(CommandLine, SetHoldsAParameterForTheWholeRender) {
  const Wav demo = Render({}, "demo.wav");
  const Wav open = Render({"--set", "cutoff=0.5", "--set", "ENVMOD=0.7"}, "open.wav");
  const Wav openAgain = Render({"--set", "Cutoff=0.5", "--set", "EnvMod=0.7"}, "open-again.wav");
  ASSERT_EQ(demo.left.size(), open.left.size());
  EXPECT_TRUE(open.left == openAgain.left);  // names ignore case
  // The demo's own sweep would bring the cutoff back after the first block: late in the phrase
  // the held render must still differ from it.
  const size_t from = 3 * 44100, to = from + 4410;
  double difference = 0.0;
  for (size_t i = from; i < to; ++i) difference += std::abs(open.left[i] - demo.left[i]);
  EXPECT_GT(difference / (to - from), 0.01);
}

TEST_F(CommandLine, FormatsRatesAndLengths) {
  ASSERT_TRUE(WriteMidiFile(Path("song.mid"), 480, kSteadySong));
  struct Case {
    std::vector<std::string> args;
    int format;
    int rate;
    size_t frames;
  };
  const Case cases[] = {
    {{Path("song.mid")}, SF_FORMAT_FLOAT, 44100, 3 * 44100 + 44100 / 2},  // last note-off 2.5 s, plus 1 s
    {{Path("song.mid"), "--format", "pcm16"}, SF_FORMAT_PCM_16, 44100, 3 * 44100 + 44100 / 2},
    {{Path("song.mid"), "--format=pcm24", "--rate=96000"}, SF_FORMAT_PCM_24, 96000, 3 * 96000 + 96000 / 2},
    {{Path("song.mid"), "--seconds", "0.5", "--rate", "48000"}, SF_FORMAT_FLOAT, 48000, 24000},
    {{"--seconds", "1.25", "--block", "100"}, SF_FORMAT_FLOAT, 44100, 55125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Wav wav = Render(c.args);
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | c.format);
    EXPECT_EQ(wav.rate, c.rate);
    EXPECT_EQ(wav.left.size(), c.frames);
  }
}

// The demo's accents peak above full scale: the integer formats clip them instead of wrapping
// round to the opposite sign.
TEST_F(CommandLine, IntegerFormatsClipAtFullScale) {
  const Wav full = Render({}, "float.wav");
  const Wav pcm16 = Render({"--format", "pcm16"}, "pcm16.wav");
  ASSERT_EQ(full.left.size(), pcm16.left.size());
  double peak = 0.0, worst = 0.0;
  for (size_t i = 0; i < full.left.size(); ++i) {
    peak = std::max(peak, std::abs(full.left[i]));
    worst = std::max(worst, std::abs(pcm16.left[i] - std::clamp(full.left[i], -1.0, 1.0)));
  }
  EXPECT_GT(peak, 1.0);           // otherwise this test shows nothing
  EXPECT_LT(worst, 2.0 / 32768);  // one step of rounding, with room
}

TEST_F(CommandLine, HelpAndParameterList) {
  const ProgramResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: vesknimbo-render", 0), 0u);
  const ProgramResult list = Run({"--list-params"});
  EXPECT_EQ(list.exitCode, 0);
  for (const char* name : {"Tune", "Waveform", "Cutoff", "Resonance", "EnvMod", "Decay", "Accent"})
    EXPECT_NE(list.out.find(name), std::string::npos) << name;
  EXPECT_EQ(Files(), std::set<std::string>{});
}

}  // namespace
}  // namespace vesk::render
