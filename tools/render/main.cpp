// vesknimbo-render — renders VeskNimbo offline: a MIDI file (or the built-in demo phrase) in, a
// stereo audio file out. Drives the plug-in the way a host does; see --help.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AudioFileWriter.h"
#include "IPlugConstants.h"
#include "LevelAnalysis.h"
#include "MidiFileReader.h"
#include "OutputFile.h"
#include "ParamSetting.h"
#include "RenderEngine.h"
#include "Renderer.h"
#include "Score.h"

using namespace vesk::render;

namespace {

// The program's name, used in help, in version output and as the prefix of every error message.
constexpr const char* kProgram = "vesknimbo-render";
constexpr const char* kDefaultOutput = "vesknimbo.wav";
constexpr double kTailSeconds = 1.0;          // rendered after the last MIDI message
constexpr double kProgressAfterSeconds = 5.0; // shorter renders show no progress line
constexpr double kLongestSeconds = 86400.0;   // the longest render, from --seconds or a MIDI file
constexpr int kExitFailure = 1;               // a file could not be read or written
constexpr int kExitUsage = 2;                 // the command line is wrong
constexpr int kMinRate = static_cast<int>(kMinSampleRate);  // the plug-in refuses lower rates
constexpr int kMaxRate = 384000;

// Exit codes are chosen by the caller; this only carries the message up.
struct Failure {
  // The exit status main returns: kExitUsage for command-line mistakes, kExitFailure for file and
  // engine failures.
  int code;
  std::string message;
};

// The help is printed in two parts around the engine list, so that list always matches
// EngineNames. The arguments must stay in the same order as the format's placeholders.
void PrintHelp() {
  std::printf(
      "Usage: %s [options] [FILE.mid]\n"
      "Renders VeskNimbo offline to a stereo audio file. With a Standard MIDI File, plays its notes\n"
      "and pitch-wheel moves (tempo changes honoured); without one, plays the built-in demo: two\n"
      "bars of acid bass at 130 BPM with slides, accents, both waveforms and a filter sweep.\n"
      "\n"
      "VeskNimbo is monophonic: one note sounds at a time, the latest key pressed, and releasing it\n"
      "goes back to a key still held. Every track and channel of a file (drums too) plays through\n"
      "that one voice, so a whole arrangement comes out as a jumble: pick its bass part with\n"
      "--channel or --track.\n"
      "\n"
      "Options:\n"
      "  -o, --output PATH    file to write (default: %s); the extension picks the format:\n"
      "                       .wav (RF64 beyond 4 GiB), .flac, .aif or .aiff, .ogg (Ogg Vorbis).\n"
      "                       Replaced only when the render succeeds; a symbolic link's target is\n"
      "                       written; folders, devices and FIFOs are refused (no format streams)\n"
      "  --format FORMAT      float (32-bit; default for .wav and .aif), pcm16 or pcm24 (default for\n"
      "                       .flac, which holds no float); none for .ogg. The integer formats clip\n"
      "                       what goes beyond full scale (the voice can peak a few dB above) and\n"
      "                       say how many samples they clipped\n"
      "  --rate HZ            sample rate, a whole number from %d to %d (default: 44100)\n"
      "  --block N            block length in samples, 1 to 16384 (default: 512)\n"
      "  --seconds S          length of the render, at most %g (24 hours; default: until the last\n"
      "                       MIDI message, plus %g s)\n"
      "  --channel N          play only MIDI channel N, 1 to 16 (default: all)\n"
      "  --track N            play only track N of the file, 1 for its first (default: all)\n"
      "  --set NAME=VALUE     hold a parameter at a value for the whole render (repeatable; names\n"
      "                       ignore case; values are plain, within the parameter's range)\n"
      "  --list-params        print the parameters with their ranges and defaults, then exit\n"
      "  --engine NAME        how the plug-in is loaded: ",
      kProgram, kDefaultOutput, kMinRate, kMaxRate, kLongestSeconds, kTailSeconds);
  const std::vector<std::string> engines = EngineNames();
  for (size_t i = 0; i < engines.size(); ++i)
    std::printf("%s%s", i ? ", " : "", engines[i].c_str());
  std::printf(
      " (default: %s)\n"
      "  --analysis PATH      write the RMS level per 10 ms and the first samples as CSV (for\n"
      "                       golden tests) instead of the audio file\n"
      "  --version            print the version\n"
      "  -h, --help           show this help\n"
      "\n"
      "Velocities 1-10 and 127 slide, 101-127 accent (a note-on of velocity 0 is a note-off).\n"
      "Exit status: 0 done, 1 a file could not be read or written, 2 wrong command line.\n"
      "Example: %s --channel 2 --set Cutoff=0.2 --set Waveform=2 -o bass.flac song.mid\n",
      DefaultEngineName().c_str(), kProgram);
}

// Shortest %g form, so 86400 prints as "86400" and 1.5 as "1.5".
std::string Format(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// ParseNumber accepts the text first. The range check then runs before the cast, so nothing out of
// int range is converted. "512.0" gives 512, while "512.5" and "20" for --rate are refused.
int ParseWhole(const std::string& option, const std::string& text, int lo, int hi) {
  double value = 0.0;
  if (!vesk::tools::ParseNumber(text, value) || value < lo || value > hi || value != std::floor(value))
    throw Failure{kExitUsage, option + " takes a whole number from " + std::to_string(lo) + " to " +
                                  std::to_string(hi) + ", not '" + text + "'"};
  return static_cast<int>(value);
}

// A part's number: decimal digits only, so that "0x2", "1e0" or "+2" are not taken for a number
// that the person did not write.
int ParseDecimal(const std::string& option, const std::string& text, int lo, int hi) {
  // At most nine digits fit in a long without overflow, so stol cannot throw here. Text that is
  // empty, too long or not all digits becomes -1, below every lo used (1). "007" reads as 7.
  const bool digits = !text.empty() && text.size() <= 9 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const long value = digits ? std::stol(text) : -1;
  if (value < lo || value > hi)
    throw Failure{kExitUsage, option + " takes a whole number from " + std::to_string(lo) + " to " +
                                  std::to_string(hi) + ", not '" + text + "'"};
  return static_cast<int>(value);
}

// Everything the command line asked for, with defaults for whatever it left out.
struct Options {
  std::string input;   // empty: the demo
  std::string output = kDefaultOutput;
  std::string analysis;
  std::string engine = DefaultEngineName();
  SampleFormat format = SampleFormat::kFloat32;
  bool formatGiven = false;  // else the output's container chooses
  MidiSelection selection;
  int rate = 44100;
  int block = 512;
  double seconds = -1.0;  // negative: from the score
  std::vector<vesk::tools::ParamSetting> sets;  // as given
  bool help = false;
  bool version = false;
  bool listParams = false;
};

// The command line is read left to right. A bare word or "-" is the MIDI file, and so is
// everything after "--". A second file is refused. Later value options overwrite earlier ones,
// except --set, which accumulates, and --channel/--track, which refuse a repeat.
Options ParseCommandLine(int argc, char** argv) {
  Options options;
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!options.input.empty())
        throw Failure{kExitUsage, "only one MIDI file can be rendered at a time ('" + options.input +
                                      "' and '" + arg + "')"};
      options.input = arg;
      continue;
    }
    if (arg == "--") { endOfOptions = true; continue; }
    if (arg == "-h" || arg == "--help") { options.help = true; continue; }
    if (arg == "--list-params") { options.listParams = true; continue; }
    if (arg == "--version") { options.version = true; continue; }

    // Options with a value: "--name value" or "--name=value".
    std::string name = arg, value;
    bool hasValue = false;
    const size_t eq = arg.find('=');
    // Only long options split on '=', and only at the first '='. So "--set=Cutoff=0.2" gives the
    // name "--set" and the value "Cutoff=0.2", while "-o=x" stays whole and is rejected as
    // unknown.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    static const char* const kWithValue[] = {"-o", "--output", "--format", "--rate", "--block",
                                             "--seconds", "--set", "--engine", "--analysis",
                                             "--channel", "--track"};
    bool known = false;
    for (const char* option : kWithValue) known = known || name == option;
    if (!known) throw Failure{kExitUsage, "unknown option '" + name + "' (see --help)"};
    // The next argument is taken as the value even if it starts with '-', and the loop skips past
    // it.
    if (!hasValue) {
      if (i + 1 >= argc) throw Failure{kExitUsage, name + " needs a value (see --help)"};
      value = argv[++i];
    }

    if (name == "-o" || name == "--output") {
      if (value.empty()) throw Failure{kExitUsage, name + " needs a file name"};
      options.output = value;
    } else if (name == "--analysis") {
      if (value.empty()) throw Failure{kExitUsage, name + " needs a file name"};
      options.analysis = value;
    } else if (name == "--format") {
      if (!ParseSampleFormat(value, options.format))
        throw Failure{kExitUsage, "--format takes float, pcm16 or pcm24, not '" + value + "'"};
      options.formatGiven = true;
    } else if (name == "--rate") {
      options.rate = ParseWhole(name, value, kMinRate, kMaxRate);
    } else if (name == "--block") {
      options.block = ParseWhole(name, value, 1, 16384);
    } else if (name == "--seconds") {
      if (!vesk::tools::ParseNumber(value, options.seconds) || options.seconds <= 0.0 || options.seconds > kLongestSeconds)
        throw Failure{kExitUsage, "--seconds takes a number above 0 and at most " + Format(kLongestSeconds) +
                                      ", not '" + value + "'"};
    } else if (name == "--channel" || name == "--track") {
      // part refers to the chosen field, where 0 means not chosen yet. That is why a second
      // --channel or --track is detected.
      int& part = name == "--channel" ? options.selection.channel : options.selection.track;
      if (part != 0)
        throw Failure{kExitUsage, name + " is given twice ('" + std::to_string(part) + "' and '" + value +
                                      "'); one part plays at a time"};
      part = ParseDecimal(name, value, 1, name == "--channel" ? 16 : 65535);
    } else if (name == "--engine") {
      // The name is not checked here; MakeRenderEngine reports an unknown one later, with the
      // usage exit status.
      options.engine = value;
    } else if (name == "--set") {
      vesk::tools::ParamSetting setting;
      std::string error;
      // Only the NAME=VALUE syntax is checked here. Names and ranges are checked by ResolveSets
      // once the engine's parameters are known.
      if (!vesk::tools::SplitParamSetting(value, setting, error)) throw Failure{kExitUsage, error};
      options.sets.push_back(setting);
    }
  }
  return options;
}

// Checks every --set against the plug-in's parameters (ParamSetting.h).
std::vector<ParamMove> ResolveSets(const Options& options, const std::vector<ParamInfo>& params) {
  // Each --set becomes a move at frame 0. The first setting that names no parameter, or lies
  // outside its range, stops the program with the usage status.
  std::vector<vesk::tools::SettableParam> settable;
  for (const ParamInfo& p : params) settable.push_back({p.name, p.minValue, p.maxValue, p.isInteger});
  std::vector<ParamMove> pins;
  for (const vesk::tools::ParamSetting& setting : options.sets) {
    int index = -1;
    double value = 0.0;
    std::string error;
    if (!vesk::tools::ResolveParamSetting(setting, settable, index, value, error)) throw Failure{kExitUsage, error};
    pins.push_back({0, index, value});
  }
  return pins;
}

// The output's container, named by its extension, and the samples it holds.
AudioFormat ChooseAudioFormat(const Options& options) {
  // The extension chooses the container. An explicit --format must be one the container holds. Ogg
  // gets its own message, and any other refusal is reported as float in FLAC.
  AudioFormat format;
  if (!ContainerFromPath(options.output, format.container))
    throw Failure{kExitUsage, "cannot tell the format of " + options.output + " from its name: end it in " +
                                  AcceptedExtensions()};
  format.sample = options.formatGiven ? options.format : DefaultSampleFormat(format.container);
  if (options.formatGiven && !Holds(format.container, format.sample)) {
    if (format.container == Container::kOgg)
      throw Failure{kExitUsage, "--format does not apply to .ogg: Ogg Vorbis encodes its own way"};
    throw Failure{kExitUsage, "--format float does not apply to .flac: FLAC holds pcm16 or pcm24"};
  }
  return format;
}

// The file the render writes: the analysis when one is asked for, else the audio.
const std::string& WrittenPath(const Options& options) {
  // Returns a reference into options, so it is valid only while options lives.
  return options.analysis.empty() ? options.output : options.analysis;
}

// Writing over the MIDI file being played would lose the song: refused, whatever names reach it.
void RefuseWritingTheInput(const Options& options) {
  // The demo reads no file, so there is nothing to protect.
  if (options.input.empty()) return;
  const std::string& output = WrittenPath(options);
  if (vesk::tools::SameFile(output, options.input))
    throw Failure{kExitUsage, "the output " + output + " is the input file " + options.input +
                                  "; name another output"};
}

// Whatever would refuse the output is found before the render, not after it.
void CheckWrittenPath(const Options& options) {
  std::string error;
  // A path that cannot be written fails here with exit status 1, before any engine is loaded or
  // frame rendered.
  if (!vesk::tools::OutputFile::Check(WrittenPath(options), error)) throw Failure{kExitFailure, error};
}

// "42.0 seconds", "12.5 minutes", "77.7 hours".
std::string DescribeDuration(double seconds) {
  char text[64];
  // For example, 90 s gives "90.0 seconds", 150 s gives "2.5 minutes" and 9000 s gives "2.5
  // hours".
  if (seconds < 120.0) std::snprintf(text, sizeof text, "%.1f seconds", seconds);
  else if (seconds < 7200.0) std::snprintf(text, sizeof text, "%.1f minutes", seconds / 60.0);
  else std::snprintf(text, sizeof text, "%.1f hours", seconds / 3600.0);
  return text;
}

// ", 99 samples per channel clipped" for the integer formats.
std::string DescribeClipping(const AudioFormat& format, const AudioFileWriter& writer) {
  // Empty for formats that Clips reports as not clipping, so the summary line shows nothing there.
  if (!Clips(format)) return "";
  const int64_t left = writer.BeyondFullScale(0), right = writer.BeyondFullScale(1);
  if (left == 0 && right == 0) return ", nothing clipped";
  // When both channels clipped the same count, one number is given. Exactly 1 uses the singular.
  if (left == right) return ", " + std::to_string(left) + (left == 1 ? " sample" : " samples") + " per channel clipped";
  return ", " + std::to_string(left) + " left and " + std::to_string(right) + " right samples clipped";
}

// "\rrendering  42% (12.3 of 29.0 s)" on a terminal, for renders long enough to wait for.
class ProgressLine {
public:
  // The line is shown only when stderr is a terminal and the render exceeds 5 s. At 44100 Hz that
  // means more than 220500 frames, which also keeps mTotal above zero for Update's division.
  ProgressLine(int64_t total, double rate)
    : mTotal(total), mRate(rate), mShown(isatty(STDERR_FILENO) && total > kProgressAfterSeconds * rate) {}
  ~ProgressLine() { Clear(); }  // an error message then starts on a clean line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  void Update(int64_t done) {
    if (!mShown) return;
    // 100 * done fits int64 even at 24 hours at 384000 Hz. The line is redrawn only when the whole
    // percent changes, so at most 101 times.
    const int percent = static_cast<int>(100 * done / mTotal);
    if (percent == mLastPercent) return;
    mLastPercent = percent;
    std::fprintf(stderr, "\rrendering %3d%% (%.1f of %.1f s)", percent, done / mRate, mTotal / mRate);
    std::fflush(stderr);
  }
  void Clear() {
    // Carriage return plus the terminal's erase-to-end-of-line sequence. It is written only if a
    // line was drawn. Resetting mLastPercent makes a second Clear, such as the destructor's, write
    // nothing.
    if (mShown && mLastPercent >= 0) std::fprintf(stderr, "\r\033[K");
    mLastPercent = -1;
  }

private:
  int64_t mTotal;
  double mRate;
  bool mShown;
  int mLastPercent = -1;
};

// The order of steps matters. Help and version exit before any checks, with help winning. The
// output path checks run before the engine is loaded. --list-params exits before the MIDI file is
// read, and parameter settings are resolved before the score is built.
int Run(int argc, char** argv) {
  const Options options = ParseCommandLine(argc, argv);
  if (options.help) {
    PrintHelp();
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", kProgram, VESK_VERSION);
    return 0;
  }
  // Without a MIDI file there is no part to pick, so these options are a usage error.
  if (options.input.empty() && (options.selection.channel != 0 || options.selection.track != 0))
    throw Failure{kExitUsage, "--channel and --track pick a part of a MIDI file, and none is given"};
  RefuseWritingTheInput(options);
  CheckWrittenPath(options);
  // With --analysis no audio file is written, so the default AudioFormat is never used.
  const AudioFormat format = options.analysis.empty() ? ChooseAudioFormat(options) : AudioFormat{};

  std::string error;
  MadeEngine made = MakeRenderEngine(options.engine);
  // An unknown engine name is a command-line mistake (status 2); an engine that fails to load is
  // status 1.
  if (made.engine == nullptr) throw Failure{made.unknownName ? kExitUsage : kExitFailure, made.error};
  // params refers into the engine, so it stays valid only while engine lives, which is to the end
  // of Run.
  const std::unique_ptr<RenderEngine> engine = std::move(made.engine);
  const std::vector<ParamInfo>& params = engine->Params();

  if (options.listParams) {
    std::printf("%-12s %10s %10s %10s\n", "name", "min", "max", "default");
    for (const ParamInfo& p : params)
      std::printf("%-12s %10g %10g %10g%s\n", p.name.c_str(), p.minValue, p.maxValue, p.defaultValue,
                  p.isInteger ? "  (whole numbers)" : "");
    return 0;
  }

  const std::vector<ParamMove> pins = ResolveSets(options, params);

  // The score: the MIDI file or the demo, with the held parameters in place of their moves.
  Score score;
  if (options.input.empty()) {
    // The demo is built at the render's rate so its frames match the blocks.
    score = MakeDemoScore(options.rate, params);
  } else {
    MidiFileInfo info;
    if (!ReadMidiFile(options.input, options.rate, options.selection, score, info, error))
      throw Failure{kExitFailure, error};
    // Several parts through one monophonic voice come out as a jumble: a note on stderr, where it
    // stays apart from what the program writes.
    if (info.selectedChannelsWithNotes.size() > 1) {
      std::string channels;
      // This builds a list such as "1, 2, 10" for the message.
      for (int c : info.selectedChannelsWithNotes) channels += (channels.empty() ? "" : ", ") + std::to_string(c);
      if (options.selection.track == 0)
        std::fprintf(stderr, "%s has notes on channels %s, all played by one monophonic voice; --channel or "
                     "--track picks one part\n", options.input.c_str(), channels.c_str());
      else
        std::fprintf(stderr, "track %d of %s has notes on channels %s, all played by one monophonic voice; "
                     "--channel picks one part\n", options.selection.track, options.input.c_str(), channels.c_str());
    }
  }
  // Each pin drops the score's moves of its parameter, including an earlier pin. So "--set
  // Cutoff=0.1 --set Cutoff=0.3" holds 0.3.
  for (const ParamMove& pin : pins) PinParam(score, pin.index, pin.plainValue);

  RenderSettings settings;
  settings.sampleRate = options.rate;
  settings.blockFrames = options.block;
  // One second of tail after the last message lets the release sound; at 48000 Hz that is 48000
  // frames.
  const int64_t tailFrames = std::llround(kTailSeconds * options.rate);
  // This applies only when the length comes from the score, since --seconds is already capped by
  // the parser.
  if (options.seconds <= 0.0 && score.lastEventFrame + tailFrames > std::llround(kLongestSeconds * options.rate))
    throw Failure{kExitFailure, options.input + " lasts " +
                                    DescribeDuration(static_cast<double>(score.lastEventFrame + tailFrames) / options.rate) +
                                    ", longer than a render may (24 hours); --seconds renders its start"};
  // A positive --seconds too small to round to a frame still renders one frame. For example,
  // 0.00001 s at 44100 Hz gives 1.
  settings.lengthFrames = options.seconds > 0.0
      ? std::max<int64_t>(1, std::llround(options.seconds * options.rate))
      : score.lastEventFrame + tailFrames;

  ProgressLine progress(settings.lengthFrames, options.rate);
  auto showProgress = [&progress](int64_t done) { progress.Update(done); };

  if (!options.analysis.empty()) {
    LevelAnalysis analysis(options.rate);
    // The analysis reads the left channel only and never stops the render.
    auto sink = [&analysis](const double* left, const double*, int n, std::string&) {
      analysis.Add(left, n);
      return true;
    };
    const bool ok = Render(*engine, score, settings, sink, showProgress, error);
    // The progress line is cleared before either the "wrote" line or an error message is printed.
    progress.Clear();
    if (!ok || !analysis.WriteCsv(options.analysis, error)) throw Failure{kExitFailure, error};
    std::printf("wrote %s\n", options.analysis.c_str());
    return 0;
  }

  AudioFileWriter writer;
  // Open receives the full frame count before the first block arrives. A failure here exits with
  // status 1.
  if (!writer.Open(options.output, options.rate, format, settings.lengthFrames, error))
    throw Failure{kExitFailure, error};
  auto sink = [&writer](const double* left, const double* right, int n, std::string& err) {
    return writer.Write(left, right, n, err);
  };
  // Only Render is timed, not Open or Commit.
  const auto start = std::chrono::steady_clock::now();
  const bool ok = Render(*engine, score, settings, sink, showProgress, error);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  progress.Clear();
  // Commit runs only after a successful render. A failed render throws without committing.
  if (!ok || !writer.Commit(error)) throw Failure{kExitFailure, error};
  const double seconds = static_cast<double>(settings.lengthFrames) / options.rate;
  std::printf("wrote %s (%.2f s, %d Hz, stereo, %s%s; rendered at %.0fx real time)\n", options.output.c_str(),
              seconds, options.rate, DescribeFormat(format).c_str(), DescribeClipping(format, writer).c_str(),
              seconds / std::max(took.count(), 1e-9));
  return 0;
}

}  // namespace

// Every error reaches stderr here as "vesknimbo-render: message". A Failure exits with its own
// code, and any other std::exception exits with 1.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", kProgram, failure.message.c_str());
    return failure.code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    return kExitFailure;
  }
}
