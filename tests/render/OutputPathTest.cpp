// The renderer's output as a person meets it: names and paths up to what the system takes are
// rendered, an output that cannot be written fails before anything is rendered, a failed write says
// why in every format, the same render gives the same bytes in every format, the next render into
// a folder removes what killed renders left there, and --help goes to stdout.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "RunProgram.h"

namespace vesk::render {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;

class OutputPath : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mDir = fs::temp_directory_path() / ("vesk-output-path-" + std::to_string(::getpid()) + "-" + name);
    mScratch = fs::temp_directory_path() / ("vesk-output-path-" + std::to_string(::getpid()) + "-" + name + "-said");
    for (const fs::path& dir : {mDir, mScratch}) {
      fs::remove_all(dir);
      fs::create_directories(dir);
    }
  }
  void TearDown() override {
    fs::remove_all(mDir);
    fs::remove_all(mScratch);
  }
  std::string Path(const std::string& name) const { return (mDir / name).string(); }
  // What the renderer said goes to its own folder, so that mDir holds only what it wrote.
  ProgramResult Run(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) const {
    return test::RunRenderer(args, mScratch.string(), fileSizeLimit);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mDir)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path mDir, mScratch;
};

// A path of exactly `length` bytes under `dir`, through folders of 150 bytes made on the way, to
// a .wav name of 50 to 200 bytes.
std::string DeepPath(std::string dir, size_t length) {
  while (length - dir.size() - 1 > 200) {
    dir += "/" + std::string(150, 'd');
    fs::create_directories(dir);
  }
  const std::string extension = ".wav";
  return dir + "/" + std::string(length - dir.size() - 1 - extension.size(), 'f') + extension;
}

// The hidden name at the commit was "." + name + "." + PID + "-0": a legal name of 250 bytes, or
// a path of 4,090, rendered the whole length and then failed with "File name too long". Both are
// written now, as a new file and over the one made.
TEST_F(OutputPath, LongNamesAndPathsAreWritten) {
  for (const std::string& out : {Path(std::string(251, 'n') + ".wav"), DeepPath(mDir.string(), 4090)}) {
    SCOPED_TRACE(std::to_string(out.size()) + " bytes, the name " + std::to_string(out.size() - out.rfind('/') - 1));
    for (int pass = 0; pass < 2; ++pass) {
      const ProgramResult result = Run({"--seconds", "0.25", "-o", out});
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_GT(fs::file_size(out), 11025u * 8);
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(mDir))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// An output that cannot be written fails at once. Under a file-size limit far below the render's
// 21 MB (and above the message's 4 kB, which goes to a file too), a failure that came after
// writing had begun would say "File too large" instead.
TEST_F(OutputPath, WhatCannotBeWrittenFailsBeforeTheRender) {
  std::ofstream(Path("file")) << "a file, not a folder";
  struct Case {
    std::string out;
    std::string says;
  };
  std::vector<Case> cases = {
    {Path(std::string(252, 'n') + ".wav"), std::strerror(ENAMETOOLONG)},
    {DeepPath(mDir.string(), 4096), std::strerror(ENAMETOOLONG)},
    {Path("no/such/folder/x.wav"), std::strerror(ENOENT)},
    {Path("file/x.wav"), std::strerror(ENOTDIR)},
  };
  if (geteuid() != 0) {  // permissions do not bind root
    fs::create_directories(Path("closed"));
    fs::permissions(Path("closed"), fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({Path("closed/x.wav"), std::strerror(EACCES)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    for (const char* option : {"-o", "--analysis"}) {
      SCOPED_TRACE(option);
      const ProgramResult result = Run({"--seconds", "60", option, c.out}, 65536);
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, "vesknimbo-render: cannot write " + c.out + ": " + c.says + "\n");
    }
  }
}

// Ogg Vorbis said only "Unspecified internal error" when a write failed; every format now says
// what the system said, and nothing is left behind.
TEST_F(OutputPath, AFailedWriteSaysWhyInEveryFormat) {
  for (const char* name : {"limited.wav", "limited.aif", "limited.flac", "limited.ogg"}) {
    SCOPED_TRACE(name);
    const ProgramResult result = Run({"--seconds", "5", "-o", Path(name)}, 8192);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vesknimbo-render: cannot write " + Path(name) + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(Files(), std::set<std::string>{});
  }
}

// Ogg streams carried a serial number seeded from the clock, so two renders of one score differed.
// Every format gives the same bytes for the same render now (RF64, which needs 4 GiB here, is
// checked on the writer in OutputFileTest).
TEST_F(OutputPath, TheSameRenderGivesTheSameBytesInEveryFormat) {
  struct Case {
    const char* extension;
    std::vector<std::string> args;
  };
  const Case cases[] = {
    {".wav", {}}, {".wav", {"--format", "pcm16"}}, {".aif", {}}, {".flac", {}}, {".ogg", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--seconds", "1"});
    SCOPED_TRACE(c.extension + (c.args.empty() ? "" : " " + c.args[1]));
    std::string bytes[2];
    for (int take = 0; take < 2; ++take) {
      const std::string out = Path("take" + std::to_string(take) + c.extension);
      std::vector<std::string> full = args;
      full.insert(full.end(), {"-o", out});
      const ProgramResult result = Run(full);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      bytes[take] = test::ReadFileText(out);
    }
    EXPECT_GT(bytes[0].size(), 1000u);
    EXPECT_TRUE(bytes[0] == bytes[1]) << "the two renders differ";
  }
}

// A render killed in the instant between naming its file and renaming it over the old one leaves
// the whole file under a hidden name. The next render into that folder removes it once its
// process has ended; a hidden file of a live process stays.
TEST_F(OutputPath, TheNextRenderRemovesHiddenFilesOfEndedRenders) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(ended, &status, 0), ended);
  const std::string stale = tools::OutputFile::HiddenName(ended, 0), live = tools::OutputFile::HiddenName(getpid(), 0);
  std::ofstream(Path(stale)) << "a whole render, never renamed";
  std::ofstream(Path(live)) << "a render in progress";
  const ProgramResult result = Run({"--seconds", "0.25", "-o", Path("out.wav")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Files(), (std::set<std::string>{live, "out.wav"}));
}

// --help is asked for, not a mistake: it goes to stdout, with nothing on stderr.
TEST_F(OutputPath, HelpGoesToStandardOutput) {
  const ProgramResult result = Run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.rfind("Usage: vesknimbo-render", 0), 0u) << result.out;
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace vesk::render
