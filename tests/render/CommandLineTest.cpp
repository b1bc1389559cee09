// The renderer as a person uses it: refusals with one clear line and no file left behind, the
// demo, MIDI files with tempo changes, formats and lengths, parameters held with --set.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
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

// 480 pulses per quarter, one track: a note-on, then a note-off after 0x0FFFFFFF pulses (77.7
// hours at 120 BPM). 37 bytes that once asked for a 98.6 GB render.
const std::string kLongSong("MThd\0\0\0\x06\0\0\0\x01\x01\xE0"
                            "MTrk\0\0\0\x0F"
                            "\0\x90\x2D\x64"
                            "\xFF\xFF\xFF\x7F\x80\x2D\0"
                            "\0\xFF\x2F\0",
                            37);

TEST_F(CommandLine, RefusesBadInputWithOneLineAndNoFile) {
  std::ofstream(Path("garbage.mid"), std::ios::binary) << "MThd garbage that is no MIDI file\x01\x02";
  ASSERT_TRUE(WriteMidiFile(Path("good.mid"), 480, kSteadySong));
  std::ofstream(Path("long.mid"), std::ios::binary) << kLongSong;
  std::string smpte = kLongSong;
  smpte[12] = static_cast<char>(0xE7);  // -25: 25 frames per second
  smpte[13] = 40;                       // 40 ticks per frame
  std::ofstream(Path("smpte.mid"), std::ios::binary) << smpte;
  ASSERT_EQ(mkfifo(Path("fifo.wav").c_str(), 0644), 0);
  fs::create_symlink(Path("good.mid"), Path("link.wav"));
  const std::string song = test::ReadFileText(Path("good.mid"));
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
    // An exponent beyond what a number holds is a value out of range, not text that is no number.
    {{"--set", "Cutoff=1e-400", "-o", out}, 2, "Cutoff=1e-400 is out of range: Cutoff takes 0.02 to 0.5"},
    {{"--set", "Cutoff=1e400", "-o", out}, 2, "Cutoff=1e400 is out of range"},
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
    // where the output goes
    {{"-o", Path("song.mp3")}, 2, "cannot tell the format of " + Path("song.mp3") +
                                     " from its name: end it in .wav, .flac, .aif, .aiff or .ogg"},
    {{"-o", Path("song")}, 2, "cannot tell the format"},
    {{"-o", "/dev/null"}, 1, "cannot write /dev/null: it is a character device, not a regular file"},
    {{"-o", Path("fifo.wav")}, 1, "it is a FIFO"},
    {{"-o", Path("good.mid"), Path("good.mid")}, 2, "the output " + Path("good.mid") + " is the input file"},
    {{"-o", Path("link.wav"), Path("good.mid")}, 2, "is the input file"},
    {{"--analysis", Path("good.mid"), Path("good.mid")}, 2, "is the input file"},
    {{"--format", "float", "-o", Path("x.flac")}, 2, "FLAC holds pcm16 or pcm24"},
    {{"--format", "pcm16", "-o", Path("x.ogg")}, 2, "--format does not apply to .ogg"},
    {{"--rate", "384000", "--seconds", "1500", "-o", Path("big.aif")}, 1,
     "an AIFF file holds at most 4 GiB of samples and this render needs 4.6 GB"},
    // what plays
    {{"--channel", "0", "-o", out, Path("good.mid")}, 2, "--channel takes a whole number from 1 to 16"},
    {{"--channel", "17", "-o", out, Path("good.mid")}, 2, "--channel"},
    {{"--track", "0", "-o", out, Path("good.mid")}, 2, "--track takes a whole number from 1"},
    {{"--channel", "0x2", "-o", out, Path("good.mid")}, 2, "--channel takes a whole number from 1 to 16, not '0x2'"},
    {{"--channel", "1e0", "-o", out, Path("good.mid")}, 2, "--channel takes a whole number from 1 to 16, not '1e0'"},
    {{"--track", "+2", "-o", out, Path("good.mid")}, 2, "--track takes a whole number from 1 to 65535, not '+2'"},
    {{"--channel=1", "--channel", "2", "-o", out, Path("good.mid")}, 2, "--channel is given twice ('1' and '2')"},
    {{"--track", "1", "--track=1", "-o", out, Path("good.mid")}, 2, "--track is given twice"},
    {{"--channel", "2", "-o", out}, 2, "--channel and --track pick a part of a MIDI file, and none is given"},
    {{"--channel", "5", "-o", out, Path("good.mid")}, 1,
     "good.mid has nothing to play on channel 5 (notes are on channel 1, in track 1)"},
    {{"--track", "3", "-o", out, Path("good.mid")}, 1, "good.mid has no track 3 (it has 1 track)"},
    {{"-o", out, Path("long.mid")}, 1,
     "long.mid lasts 77.7 hours, longer than a render may (24 hours); --seconds renders its start"},
    {{"-o", out, Path("smpte.mid")}, 1, "smpte.mid is timed in SMPTE frames (25 frames per second, 40 ticks per frame)"},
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
  EXPECT_EQ(test::ReadFileText(Path("good.mid")), song);
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
  // With --seconds, only the start of the long song is rendered.
  const Wav start = Render({"--seconds", "0.5", Path("long.mid")}, "start.wav");
  EXPECT_EQ(start.left.size(), 22050u);
}

// Before, a file-size limit killed the renderer with SIGXFSZ midway and left its hidden temporary
// file; a kill leaves nothing either, as the file has no name until it is complete.
TEST_F(CommandLine, FailedOrKilledWritesLeaveNothing) {
  std::ofstream(Path("out.wav"), std::ios::binary) << "earlier render";
  const ProgramResult limited = test::RunRenderer({"-o", Path("out.wav")}, mDir.string(), 100000);
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.exitCode, 1);
  EXPECT_EQ(limited.err, "vesknimbo-render: cannot write " + Path("out.wav") + ": " + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(Files(), std::set<std::string>{"out.wav"});

  for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    const pid_t pid = test::StartRenderer({"--engine", "inprocess", "--seconds", "3600", "-o", Path("out.wav")},
                                          mDir.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(pid, signal);
    const ProgramResult killed = test::FinishRenderer(pid, mDir.string());
    EXPECT_EQ(killed.signal, signal);
    EXPECT_EQ(Files(), std::set<std::string>{"out.wav"});
  }
  EXPECT_EQ(test::ReadFileText(Path("out.wav")), "earlier render");
}

TEST_F(CommandLine, WritesALinksTargetAndKeepsTheLink) {
  fs::create_directories(Path("renders"));
  fs::create_symlink("renders/take.wav", Path("latest.wav"));  // its target does not exist yet
  Render({"--seconds", "0.25"}, "latest.wav");
  EXPECT_TRUE(fs::is_symlink(Path("latest.wav")));
  Wav wav;
  EXPECT_TRUE(ReadWav(Path("renders/take.wav"), wav));
  EXPECT_EQ(wav.left.size(), 11025u);
  Render({"--seconds", "0.5"}, "latest.wav");  // and again, over the file it made
  EXPECT_TRUE(fs::is_symlink(Path("latest.wav")));
  Wav again;
  EXPECT_TRUE(ReadWav(Path("renders/take.wav"), again));
  EXPECT_EQ(again.left.size(), 22050u);
}

TEST_F(CommandLine, TheExtensionChoosesTheFormat) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int format;
    const char* says;
  };
  const Case cases[] = {
    {"a.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "WAV, 32-bit float"},
    {"b.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "FLAC, 24-bit PCM"},
    {"c.flac", {"--format", "pcm16"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "FLAC, 16-bit PCM"},
    {"d.aif", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "AIFF, 32-bit float"},
    {"E.AIFF", {"--format", "pcm16"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "AIFF, 16-bit PCM"},
    {"f.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--seconds", "0.5", "-o", Path(c.name)});
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
    Wav wav;
    ASSERT_TRUE(ReadWav(Path(c.name), wav));
    EXPECT_EQ(wav.format, c.format);
    EXPECT_EQ(wav.left.size(), 22050u);
  }
}

// A monophonic voice plays one part of a song: --channel and --track pick it, and the part comes
// out as long as the whole song.
TEST_F(CommandLine, PicksOneChannelOrOneTrack) {
  // Track 1: tempo. Track 2: bass on channel 2. Track 3: drums on channel 10, ending last.
  const std::vector<SmfEvent> bass = {
    {2, 0, {0x91, 33, 100}}, {2, 240, {0x81, 33, 0}}, {2, 480, {0x91, 36, 90}}, {2, 720, {0x81, 36, 0}},
  };
  std::vector<SmfEvent> song = bass;
  song.push_back({1, 0, TempoEvent(500000)});
  for (int beat = 0; beat < 4; ++beat) {
    song.push_back({3, beat * 480 + 120, {0x99, 36, 120}});
    song.push_back({3, beat * 480 + 200, {0x89, 36, 0}});
  }
  std::vector<SmfEvent> bassOnly = bass;
  bassOnly.push_back({1, 0, TempoEvent(500000)});
  ASSERT_TRUE(WriteMidiFile(Path("song.mid"), 480, song));
  ASSERT_TRUE(WriteMidiFile(Path("bass.mid"), 480, bassOnly));

  const ProgramResult whole = Run({"-o", Path("whole.wav"), Path("song.mid")});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  // The note goes to stderr; stdout holds only what the program did.
  EXPECT_EQ(whole.err, Path("song.mid") + " has notes on channels 2, 10, all played by one monophonic voice; "
                       "--channel or --track picks one part\n");
  EXPECT_EQ(whole.out.find("monophonic"), std::string::npos) << whole.out;
  Wav all;
  ASSERT_TRUE(ReadWav(Path("whole.wav"), all));
  const Wav reference = Render({Path("bass.mid")}, "bass.wav");
  for (const std::vector<std::string>& pick : {std::vector<std::string>{"--channel", "2"}, {"--track", "2"},
                                               {"--track", "2", "--channel", "2"}}) {
    SCOPED_TRACE(pick[0] + " " + pick[1]);
    std::vector<std::string> args = pick;
    args.push_back(Path("song.mid"));
    const Wav part = Render(args, "part.wav");
    ASSERT_EQ(part.left.size(), all.left.size());
    ASSERT_LE(reference.left.size(), part.left.size());
    EXPECT_TRUE(std::equal(reference.left.begin(), reference.left.end(), part.left.begin()));
    EXPECT_LT(Rms(part.left, reference.left.size(), part.left.size()), 1e-3);
  }
  EXPECT_GT(std::abs(Rms(all.left, 0, all.left.size()) - Rms(reference.left, 0, all.left.size())), 1e-4);

  // A track that carries two parts gets the same note; a channel that holds only a pitch-wheel
  // reset has nothing to play.
  std::vector<SmfEvent> twoParts = song;
  for (SmfEvent& e : twoParts)
    if (e.track == 3) e.track = 2;
  twoParts.push_back({2, 0, {0xE4, 0, 0x40}});
  ASSERT_TRUE(WriteMidiFile(Path("two.mid"), 480, twoParts));
  const ProgramResult track = Run({"--track", "2", "-o", Path("track.wav"), Path("two.mid")});
  ASSERT_EQ(track.exitCode, 0) << track.err;
  EXPECT_EQ(track.err, "track 2 of " + Path("two.mid") + " has notes on channels 2, 10, all played by one "
                       "monophonic voice; --channel picks one part\n");
  const ProgramResult wheelOnly = Run({"--channel", "5", "-o", Path("wheel.wav"), Path("two.mid")});
  EXPECT_EQ(wheelOnly.exitCode, 1);
  EXPECT_EQ(wheelOnly.err, "vesknimbo-render: " + Path("two.mid") +
                               " has nothing to play on channel 5 (notes are on channels 2 and 10, in track 2)\n");
  EXPECT_FALSE(fs::exists(Path("wheel.wav")));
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
  size_t beyond = 0;
  for (size_t i = 0; i < full.left.size(); ++i) {
    peak = std::max(peak, std::abs(full.left[i]));
    worst = std::max(worst, std::abs(pcm16.left[i] - std::clamp(full.left[i], -1.0, 1.0)));
    beyond += std::abs(full.left[i]) > 1.0;
  }
  EXPECT_GT(peak, 1.0);           // otherwise this test shows nothing
  EXPECT_LT(worst, 2.0 / 32768);  // one step of rounding, with room

  // The integer formats say how many samples they clipped (99 per channel for the demo at 44.1
  // kHz); float keeps them and says nothing.
  const std::string clipped = std::to_string(beyond) + " samples per channel clipped";
  for (const char* format : {"pcm16", "pcm24"}) {
    const ProgramResult result = Run({"--format", format, "-o", Path("clip.wav")});
    EXPECT_NE(result.out.find(clipped), std::string::npos) << result.out;
  }
  EXPECT_EQ(Run({"-o", Path("clip.wav")}).out.find("clipped"), std::string::npos);
  ASSERT_TRUE(WriteMidiFile(Path("late.mid"), 480, kSteadySong));  // silent for its first 2 s
  EXPECT_NE(Run({"--seconds", "1", "--format", "pcm16", "-o", Path("clip.wav"), Path("late.mid")}).out.find("nothing clipped"),
            std::string::npos);
}

TEST_F(CommandLine, HelpAndParameterList) {
  const ProgramResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: vesknimbo-render", 0), 0u);
  for (const char* says : {"monophonic", "--channel", "--track", ".flac", "Velocities 1-10 and 127 slide",
                           "velocity 0 is a note-off", "--version"})
    EXPECT_NE(help.out.find(says), std::string::npos) << says;
  const ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "vesknimbo-render " VESK_VERSION "\n");
  const ProgramResult list = Run({"--list-params"});
  EXPECT_EQ(list.exitCode, 0);
  for (const char* name : {"Tune", "Waveform", "Cutoff", "Resonance", "EnvMod", "Decay", "Accent"})
    EXPECT_NE(list.out.find(name), std::string::npos) << name;
  EXPECT_EQ(Files(), std::set<std::string>{});
}

}  // namespace
}  // namespace vesk::render
