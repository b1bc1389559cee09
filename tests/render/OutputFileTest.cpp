// How the tools write files (OutputFile): where each kind of path leads, that nothing but the
// finished file ever appears, that a failed write (a file-size limit) leaves nothing behind, that
// the commit stays in the folder that was opened, and that what can fail at the commit fails at
// Open. Also the audio writer: its choice between WAV and RF64, the same bytes for the same
// samples in every format, and the reason of a failed write.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AudioFileWriter.h"
#include "OutputFile.h"

namespace {

// Runs `work` in a forked child and returns the text it returns (through a pipe): for limits and
// identities that must not touch the test process.
std::string InChild(const std::function<std::string()>& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    const std::string text = work();
    ssize_t ignored = write(pipeFds[1], text.data(), text.size());
    (void)ignored;
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) text += " (the child was killed by signal " + std::to_string(WTERMSIG(status)) + ")";
  return text;
}

// A PID that no process has: a child's, once it has been waited for.
pid_t EndedPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

}  // namespace

namespace vesk::tools {
namespace {

namespace fs = std::filesystem;

using Naming = OutputFile::Naming;
constexpr Naming kNamings[] = {Naming::kUnnamedWherePossible, Naming::kHiddenName};

const char* Describe(Naming naming) {
  return naming == Naming::kHiddenName ? "hidden name from the start" : "unnamed where possible";
}

class OutputFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    mDir = fs::temp_directory_path() / ("vesk-output-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mDir);
    fs::create_directories(mDir);
  }
  void TearDown() override { fs::remove_all(mDir); }
  std::string Path(const std::string& name) const { return (mDir / name).string(); }
  std::set<std::string> Files(const std::string& folder = "") const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mDir / folder)) names.insert(entry.path().filename().string());
    return names;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static bool WriteAll(int fd, const std::string& text, std::string& error) {
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        error = std::strerror(errno);
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Writes text through an OutputFile; false with the reason when any step fails.
  static bool WriteThrough(const std::string& path, const std::string& text, std::string& error,
                           Naming naming = Naming::kUnnamedWherePossible) {
    OutputFile file;
    return file.Open(path, error, naming) && WriteAll(file.Descriptor(), text, error) && file.Commit(error);
  }

  fs::path mDir;
};

TEST_F(OutputFileTest, WritesNewFilesRegularFilesAndLinkTargets) {
  Put(Path("old.txt"), "old");
  chmod(Path("old.txt").c_str(), 0640);
  Put(Path("target.txt"), "old");
  fs::create_symlink("target.txt", Path("link.txt"));            // relative link
  fs::create_symlink(Path("link.txt"), Path("link-to-link.txt"));  // a chain, absolute
  fs::create_symlink("made-by-link.txt", Path("dangling.txt"));    // its target does not exist yet
  fs::create_directories(Path("sub"));
  fs::create_symlink("../deep.txt", Path("sub/up.txt"));          // relative to the link's folder

  struct Case {
    const char* path;    // written through
    const char* lands;   // where the text must arrive
    bool stillLink;      // the path itself stays a symbolic link
  };
  const Case cases[] = {
    {"new.txt", "new.txt", false},
    {"old.txt", "old.txt", false},
    {"link.txt", "target.txt", true},
    {"link-to-link.txt", "target.txt", true},
    {"dangling.txt", "made-by-link.txt", true},
    {"sub/up.txt", "deep.txt", true},
  };
  // The second pass finds every file in place: all are replaced then.
  for (Naming naming : kNamings) {
    SCOPED_TRACE(Describe(naming));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      std::string error;
      const std::string text = std::string("written through ") + c.path + " with " + Describe(naming);
      ASSERT_TRUE(WriteThrough(Path(c.path), text, error, naming)) << error;
      EXPECT_EQ(Read(Path(c.lands)), text);
      EXPECT_EQ(fs::is_symlink(Path(c.path)), c.stillLink);
    }
    // Permission bits: a replaced file keeps its own, a new one gets 0666 less the umask.
    struct stat info {};
    ASSERT_EQ(stat(Path("old.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(stat(Path("new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
    // No hidden file was left beside any of them.
    for (const std::string& name : Files()) EXPECT_NE(name[0], '.') << name;
  }
}

// Replacing a device node or a FIFO with a regular file would break the system (as root, -o
// /dev/null replaced /dev/null) or a reader waiting on the FIFO.
TEST_F(OutputFileTest, RefusesWhatIsNoRegularFile) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", Path("null-link"));
  fs::create_directories(Path("folder"));
  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));
  Put(Path("file"), "a file");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Path("socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
    {"/dev/null", "it is a character device, not a regular file"},
    {Path("null-link"), "(a link to /dev/null)"},
    {Path("fifo"), "it is a FIFO"},
    {Path("socket"), "it is a socket"},
    {Path("folder"), std::strerror(EISDIR)},
    {Path("folder/"), "not a file name"},
    {Path("loop-a"), std::strerror(ELOOP)},
    {Path("no/such/folder/x"), std::strerror(ENOENT)},
    {Path("file/x"), std::strerror(ENOTDIR)},
    {"", "not a file name"},
  };
  const std::set<std::string> before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(OutputFile::Check(c.path, error));
    EXPECT_EQ(error.rfind("cannot write " + c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(WriteThrough(c.path, "x", error));
    EXPECT_EQ(error.rfind("cannot write " + c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  EXPECT_EQ(Files(), before);
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  close(sock);
}

TEST_F(OutputFileTest, NothingAppearsUntilCommitAndAbandonLeavesNothing) {
  Put(Path("keep.txt"), "earlier");
  for (Naming naming : kNamings) {
    SCOPED_TRACE(Describe(naming));
    {
      OutputFile file;
      std::string error;
      ASSERT_TRUE(file.Open(Path("keep.txt"), error, naming)) << error;
      ASSERT_EQ(write(file.Descriptor(), "partial", 7), 7);
      if (naming == Naming::kUnnamedWherePossible) {
        EXPECT_EQ(Files(), std::set<std::string>{"keep.txt"});  // no hidden name while writing
      }
      // A library that only takes names writes through WritablePath.
      std::ofstream(file.WritablePath(), std::ios::binary) << "through the name";
      EXPECT_EQ(Read(Path("keep.txt")), "earlier");
    }  // destroyed without Commit
    EXPECT_EQ(Files(), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(Read(Path("keep.txt")), "earlier");
  }
}

// A file-size limit used to kill the writer with SIGXFSZ midway and leave its temporary file;
// now the write fails with EFBIG and nothing is left. Runs in a child, whose limit is its own.
TEST_F(OutputFileTest, FileSizeLimitFailsTheWriteAndLeavesNothing) {
  Put(Path("keep.txt"), "earlier");
  for (Naming naming : kNamings) {
    SCOPED_TRACE(Describe(naming));
    const std::string said = InChild([&] {
      const rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::string error;
      return WriteThrough(Path("keep.txt"), std::string(10000, 'x'), error, naming) ? "written" : error;
    });
    EXPECT_EQ(said, std::strerror(EFBIG));
    EXPECT_EQ(Files(), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(Read(Path("keep.txt")), "earlier");
  }
}

// The hidden name used at the commit was "." + name + "." + PID + "-0", so a legal name of 250
// bytes or a path of 4,090 failed with "File name too long" after the whole render. The hidden name
// is short now and every step is relative to the folder: what the system takes is written, and
// what it does not take fails at Open, before anything is written.
TEST_F(OutputFileTest, NamesAndPathsUpToTheSystemsLimits) {
  // Folders of 150 bytes each, down to a path of exactly `length` bytes ending in a name of 50 to
  // 200 bytes.
  auto deepPath = [&](size_t length) {
    std::string path = mDir.string();
    while (length - path.size() - 1 > 200) {
      path += "/" + std::string(150, 'd');
      fs::create_directories(path);
    }
    return path + "/" + std::string(length - path.size() - 1, 'f');
  };
  struct Case {
    std::string path;
    bool written;
  };
  const Case cases[] = {
    {Path(std::string(250, 'n')), true},
    {Path(std::string(255, 'n')), true},
    {deepPath(4090), true},
    {deepPath(4095), true},
    {Path(std::string(256, 'n')), false},
    {deepPath(4096), false},
  };
  for (Naming naming : kNamings) {
    SCOPED_TRACE(Describe(naming));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.path.size()) + " bytes, the name " +
                   std::to_string(c.path.size() - c.path.rfind('/') - 1));
      std::error_code ignored;
      fs::remove(c.path, ignored);
      // Made, then replaced: a new file and a replaced one are named in different steps.
      for (const char* text : {"made", "replaced"}) {
        std::string error;
        OutputFile file;
        const bool opened = file.Open(c.path, error, naming);
        EXPECT_EQ(opened, c.written) << error;
        if (!opened) {
          EXPECT_EQ(error, "cannot write " + c.path + ": " + std::strerror(ENAMETOOLONG));
          break;
        }
        ASSERT_TRUE(WriteAll(file.Descriptor(), text, error)) << error;
        ASSERT_TRUE(file.Commit(error)) << error;
        EXPECT_EQ(Read(c.path), text);
      }
    }
  }
  // Nothing but the written files and the folders: no hidden file.
  for (const auto& entry : fs::recursive_directory_iterator(mDir))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// The folder used to be looked up again by its path at the commit: when out/ was swapped for a
// link to other/ during the render, other/k.wav was replaced. Open opens the folder once; the file
// lands in that folder, under whatever name it has by then, and other/ is untouched.
TEST_F(OutputFileTest, TheFileLandsInTheFolderThatWasOpened) {
  for (Naming naming : kNamings) {
    for (bool replacing : {false, true}) {
      SCOPED_TRACE(std::string(Describe(naming)) + (replacing ? ", replacing a file" : ", a new file"));
      fs::remove_all(mDir);
      fs::create_directories(Path("out"));
      fs::create_directories(Path("other"));
      Put(Path("other/k.wav"), "other's");
      if (replacing) Put(Path("out/k.wav"), "earlier");

      OutputFile file;
      std::string error;
      ASSERT_TRUE(file.Open(Path("out/k.wav"), error, naming)) << error;
      ASSERT_TRUE(WriteAll(file.Descriptor(), "new", error)) << error;
      fs::rename(Path("out"), Path("opened"));
      fs::create_directory_symlink("other", Path("out"));
      ASSERT_TRUE(file.Commit(error)) << error;

      EXPECT_EQ(Read(Path("opened/k.wav")), "new");
      EXPECT_EQ(Files("opened"), std::set<std::string>{"k.wav"});
      EXPECT_EQ(Read(Path("other/k.wav")), "other's");
      EXPECT_EQ(Files("other"), std::set<std::string>{"k.wav"});
    }
  }
}

// A writer killed while its file has a hidden name leaves that file; the next write into the
// folder removes it. A hidden file whose process still runs, or that a process holds locked (a
// writer whose PID this process cannot see), stays, and so does every other name.
TEST_F(OutputFileTest, TheNextWriteRemovesHiddenFilesOfEndedWriters) {
  const pid_t ended = EndedPid();
  const pid_t live = getppid();
  fs::create_directories(Path(OutputFile::HiddenName(ended, 1)));
  fs::create_symlink("x.txt", Path(OutputFile::HiddenName(ended, 2)));
  const std::string kept[] = {
    OutputFile::HiddenName(live, 0),
    OutputFile::HiddenName(ended, 1),  // a folder
    OutputFile::HiddenName(ended, 2),  // a symbolic link
    OutputFile::HiddenName(ended, 3),  // locked below
    OutputFile::HiddenName(ended, 0) + ".bak",
    ".vesknimbo-" + std::to_string(ended) + ".tmp",
    ".vesknimbo-x-0.tmp",
    "vesknimbo-" + std::to_string(ended) + "-0.tmp",
  };
  for (const std::string& name : kept)
    if (!fs::exists(fs::symlink_status(Path(name)))) Put(Path(name), "kept");
  const std::string removed = OutputFile::HiddenName(ended, 0);
  Put(Path(removed), "a whole file, never renamed");
  const int lockFd = open(Path(OutputFile::HiddenName(ended, 3)).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(lockFd, LOCK_EX), 0);

  std::string error;
  ASSERT_TRUE(OutputFile::Check(Path("x.txt"), error)) << error;
  EXPECT_TRUE(fs::exists(Path(removed))) << "Check removes nothing";
  ASSERT_TRUE(WriteThrough(Path("x.txt"), "x", error)) << error;
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert("x.txt");
  EXPECT_EQ(Files(), expected);
  close(lockFd);
}

// Killed while writing: an unnamed file vanishes with the process; the fallback's hidden file stays
// after a SIGKILL, is removed by its signal handler after a SIGTERM, and after the SIGKILL by the
// next write into the folder.
TEST_F(OutputFileTest, AKilledWriterLeavesNothingOrWhatTheNextWriteRemoves) {
  struct Case {
    Naming naming;
    int signal;
    bool leavesHiddenFile;
  };
  const Case cases[] = {
    {Naming::kUnnamedWherePossible, SIGKILL, false},
    {Naming::kUnnamedWherePossible, SIGTERM, false},
    {Naming::kHiddenName, SIGKILL, true},
    {Naming::kHiddenName, SIGTERM, false},
  };
  Put(Path("keep.txt"), "earlier");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Describe(c.naming)) + ", " + strsignal(c.signal));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OutputFile file;
      std::string error;
      if (file.Open(Path("keep.txt"), error, c.naming) && WriteAll(file.Descriptor(), "partial", error))
        raise(c.signal);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    auto left = [&] {
      std::set<std::string> names = Files();
      names.erase("keep.txt");
      names.erase("other.txt");  // written by the cases that leave a hidden file
      return names;
    };
    if (c.leavesHiddenFile) {
      ASSERT_EQ(left().size(), 1u);
      EXPECT_EQ(left().begin()->rfind(".vesknimbo-" + std::to_string(child) + "-", 0), 0u) << *left().begin();
      std::string error;
      ASSERT_TRUE(WriteThrough(Path("other.txt"), "other", error)) << error;
    }
    EXPECT_EQ(left(), std::set<std::string>{});
    EXPECT_EQ(Read(Path("keep.txt")), "earlier");
  }
}

// What the commit needs of the folder is checked at Open: a folder that may not be written, and an
// existing file of another user in a sticky folder (such as /tmp), which only its owner may
// replace, used to fail only at the rename after the render. Permissions bind only a user without
// privileges: as root the check runs in a child that becomes "nobody"; otherwise it is skipped.
TEST_F(OutputFileTest, WhatTheCommitNeedsOfTheFolderFailsAtOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make files of another user";
  fs::create_directories(Path("sticky"));
  fs::create_directories(Path("closed"));
  chmod(mDir.c_str(), 0755);
  chmod(Path("sticky").c_str(), 01777);
  chmod(Path("closed").c_str(), 0555);
  Put(Path("sticky/theirs.txt"), "root's");
  chmod(Path("sticky/theirs.txt").c_str(), 0666);
  struct Case {
    const char* path;
    const char* says;  // empty: written
  };
  const Case cases[] = {
    {"sticky/theirs.txt", "it belongs to another user and its folder lets only the owner replace it"},
    {"closed/x.txt", std::strerror(EACCES)},
    {"sticky/mine.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string said = InChild([&] {
      if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("could not become nobody");
      OutputFile file;
      std::string error;
      if (!file.Open(Path(c.path), error)) return error;
      return file.Commit(error) ? std::string() : "at the commit: " + error;
    });
    EXPECT_EQ(said, *c.says ? "cannot write " + Path(c.path) + ": " + c.says : "");
  }
  EXPECT_EQ(Read(Path("sticky/theirs.txt")), "root's");
}

TEST(SameFile, FollowsLinksAndComparesInodes) {
  const fs::path dir = fs::temp_directory_path() / ("vesk-same-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream((dir / "a").string()) << "a";
  std::ofstream((dir / "b").string()) << "a";
  fs::create_symlink("a", dir / "link");
  fs::create_hard_link(dir / "a", dir / "hard");
  EXPECT_TRUE(SameFile((dir / "a").string(), (dir / "link").string()));
  EXPECT_TRUE(SameFile((dir / "a").string(), (dir / "hard").string()));
  EXPECT_TRUE(SameFile((dir / "a").string(), (dir / "." / "a").string()));
  EXPECT_FALSE(SameFile((dir / "a").string(), (dir / "b").string()));    // equal bytes, another file
  EXPECT_FALSE(SameFile((dir / "a").string(), (dir / "none").string()));  // a new file is no input
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk::tools

namespace vesk::render {
namespace {

// A WAV file counts its sizes in 32 bits: beyond 4 GiB of data the header wrapped and readers saw
// a fraction of the render. WAV becomes RF64 there; AIFF, which has no such variant, is refused.
TEST(AudioFormats, WavBecomesRf64BeyondFourGibibytes) {
  const int64_t floatLimit = (0xFFFFFFFFll - 4096) / 8;  // frames of stereo 32-bit data that fit
  struct Case {
    AudioFormat format;
    int64_t frames;
    int sndfileFormat;
  };
  const Case cases[] = {
    {{Container::kWav, SampleFormat::kFloat32}, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {{Container::kWav, SampleFormat::kFloat32}, floatLimit, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {{Container::kWav, SampleFormat::kFloat32}, floatLimit + 1, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
    {{Container::kWav, SampleFormat::kPcm16}, floatLimit + 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},  // half the bytes
    {{Container::kWav, SampleFormat::kFloat32}, 1500ll * 384000, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},  // 4.6 GB
    {{Container::kWav, SampleFormat::kPcm24}, 1500ll * 384000, SF_FORMAT_WAV | SF_FORMAT_PCM_24},    // 3.5 GB
    {{Container::kAiff, SampleFormat::kFloat32}, floatLimit, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
    {{Container::kAiff, SampleFormat::kFloat32}, floatLimit + 1, 0},
    {{Container::kFlac, SampleFormat::kPcm24}, 86400ll * 384000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    {{Container::kOgg, SampleFormat::kFloat32}, 86400ll * 384000, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DescribeFormat(c.format) + " " + std::to_string(c.frames));
    EXPECT_EQ(SndfileFormatFor(c.format, c.frames), c.sndfileFormat);
  }

  // The writer told of a long render writes an RF64 header that libsndfile reads back.
  const std::string path = (std::filesystem::temp_directory_path() / ("vesk-rf64-" + std::to_string(::getpid()) + ".wav")).string();
  AudioFileWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, 44100, {Container::kWav, SampleFormat::kFloat32}, floatLimit + 1, error)) << error;
  const double left[3] = {0.25, -0.5, 1.5}, right[3] = {0.0, 0.0, -2.0};
  ASSERT_TRUE(writer.Write(left, right, 3, error)) << error;
  ASSERT_TRUE(writer.Commit(error)) << error;
  EXPECT_EQ(writer.BeyondFullScale(0), 1);
  EXPECT_EQ(writer.BeyondFullScale(1), 1);
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "RF64");
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.frames, 3);
  EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_FLOAT);
  sf_close(file);
  std::remove(path.c_str());
}

constexpr int64_t kRf64Frames = (0xFFFFFFFFll - 4096) / 8 + 1;  // the fewest float frames told that make RF64

// Four seconds of a 110 Hz tone under noise from a fixed sequence: the same samples every time,
// and noise enough that no encoder packs them small.
struct TestSignal {
  static constexpr int kFrames = 4 * 44100;
  std::vector<double> left = std::vector<double>(kFrames), right = std::vector<double>(kFrames);
  TestSignal() {
    uint32_t state = 1;
    for (int i = 0; i < kFrames; ++i) {
      state = state * 1664525u + 1013904223u;
      const double noise = (static_cast<double>(state >> 8) / (1u << 24) - 0.5) * 0.2;
      left[static_cast<size_t>(i)] = 0.5 * std::sin(2.0 * M_PI * 110.0 * i / 44100.0) + noise;
      right[static_cast<size_t>(i)] = -left[static_cast<size_t>(i)];
    }
  }
};

// Writes the signal to path in blocks of 512 frames, as the renderer does; "" when written, else
// the writer's message.
std::string WriteSignal(const std::string& path, const AudioFormat& format, int64_t framesTold) {
  static const TestSignal signal;
  AudioFileWriter writer;
  std::string error;
  if (!writer.Open(path, 44100, format, framesTold, error)) return error;
  for (int done = 0; done < TestSignal::kFrames; done += 512) {
    const int n = std::min(512, TestSignal::kFrames - done);
    if (!writer.Write(&signal.left[static_cast<size_t>(done)], &signal.right[static_cast<size_t>(done)], n, error))
      return error;
  }
  return writer.Commit(error) ? "" : error;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct FormatCase {
  const char* name;
  const char* extension;
  AudioFormat format;
  int64_t framesTold;
  int sndfileFormat;  // as libsndfile reads the file back
};
const FormatCase kFormatCases[] = {
  {"WAV float", ".wav", {Container::kWav, SampleFormat::kFloat32}, TestSignal::kFrames, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
  {"WAV pcm16", ".wav", {Container::kWav, SampleFormat::kPcm16}, TestSignal::kFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
  {"RF64 float", ".wav", {Container::kWav, SampleFormat::kFloat32}, kRf64Frames, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
  {"AIFF float", ".aif", {Container::kAiff, SampleFormat::kFloat32}, TestSignal::kFrames, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
  {"FLAC pcm24", ".flac", {Container::kFlac, SampleFormat::kPcm24}, TestSignal::kFrames, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
  {"Ogg Vorbis", ".ogg", {Container::kOgg, SampleFormat::kFloat32}, TestSignal::kFrames, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
};

class AudioFileWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() /
           ("vesk-audio-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mDir);
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }
  std::string Path(const std::string& name) const { return (mDir / name).string(); }
  std::filesystem::path mDir;
};

// The same samples used to give different bytes in two formats: RF64 float files carried a PEAK
// chunk stamped with the time of writing (bytes 0x6C-0x6F), which SFC_SET_ADD_PEAK_CHUNK does not
// reach in libsndfile 1.2, and Ogg streams a serial number seeded from the clock (it changes with
// every stream a process opens, too). Every format now writes the same bytes twice, and libsndfile
// reads every frame back (a wrong page CRC would drop Ogg pages).
TEST_F(AudioFileWriterTest, SameSamplesGiveTheSameBytesInEveryFormat) {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.name);
    const std::string first = Path(std::string("first") + c.extension), second = Path(std::string("second") + c.extension);
    ASSERT_EQ(WriteSignal(first, c.format, c.framesTold), "");
    ASSERT_EQ(WriteSignal(second, c.format, c.framesTold), "");
    const std::string bytes = ReadBytes(first);
    EXPECT_TRUE(bytes == ReadBytes(second)) << "the two files differ";
    EXPECT_EQ(bytes.substr(0, 200).find("PEAK"), std::string::npos);
    SF_INFO info{};
    SNDFILE* file = sf_open(first.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, c.sndfileFormat);
    std::vector<float> frames(2 * 4096);
    sf_count_t read = 0;
    for (sf_count_t n; (n = sf_readf_float(file, frames.data(), 4096)) > 0;) read += n;
    EXPECT_EQ(read, TestSignal::kFrames);
    sf_close(file);
  }
}

// A failed write says why, in every format: Ogg Vorbis used to say only "Unspecified internal
// error", as libsndfile's Ogg writer drops the system's reason. Nothing is left behind.
TEST_F(AudioFileWriterTest, AFailedWriteSaysWhy) {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string("limited") + c.extension);
    const std::string said = InChild([&] {
      const rlimit limit{8192, 8192};
      setrlimit(RLIMIT_FSIZE, &limit);
      return WriteSignal(path, c.format, c.framesTold);
    });
    EXPECT_EQ(said, "cannot write " + path + ": " + std::strerror(EFBIG));
    EXPECT_TRUE(std::filesystem::is_empty(mDir));
  }
}

TEST(AudioFormats, ExtensionsNameTheContainer) {
  struct Case {
    const char* path;
    bool known;
    Container container;
  };
  const Case cases[] = {
    {"a.wav", true, Container::kWav},    {"dir.x/A.WAV", true, Container::kWav},
    {"a.flac", true, Container::kFlac},  {"a.aif", true, Container::kAiff},
    {"a.AIFF", true, Container::kAiff},  {"a.ogg", true, Container::kOgg},
    {"a.mp3", false, Container::kWav},   {"a", false, Container::kWav},
    {"dir.wav/a", false, Container::kWav}, {"a.wav.bak", false, Container::kWav},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Container container = Container::kWav;
    EXPECT_EQ(ContainerFromPath(c.path, container), c.known);
    if (c.known) {
      EXPECT_EQ(container, c.container);
    }
  }
}

}  // namespace
}  // namespace vesk::render
