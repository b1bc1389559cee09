// How the tools write files (OutputFile): where each kind of path leads, that nothing but the
// finished file ever appears, and that a failed write (a file-size limit) leaves nothing behind.
// Also the audio writer's choice between WAV and RF64.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "AudioFileWriter.h"
#include "OutputFile.h"

namespace vesk::tools {
namespace {

namespace fs = std::filesystem;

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
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mDir)) names.insert(entry.path().filename().string());
    return names;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Writes text through an OutputFile; false with the reason when any step fails.
  static bool WriteThrough(const std::string& path, const std::string& text, std::string& error) {
    OutputFile file;
    if (!file.Open(path, error)) return false;
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(file.Descriptor(), text.data() + done, text.size() - done);
      if (n <= 0) {
        error = std::strerror(errno);
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return file.Commit(error);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    const std::string text = std::string("written through ") + c.path;
    ASSERT_TRUE(WriteThrough(Path(c.path), text, error)) << error;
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

// Replacing a device node or a FIFO with a regular file would break the system (as root, -o
// /dev/null replaced /dev/null) or a reader waiting on the FIFO.
TEST_F(OutputFileTest, RefusesWhatIsNoRegularFile) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", Path("null-link"));
  fs::create_directories(Path("folder"));
  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));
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
    {"", "not a file name"},
  };
  const std::set<std::string> before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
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
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(Path("keep.txt"), error)) << error;
    ASSERT_EQ(write(file.Descriptor(), "partial", 7), 7);
    EXPECT_EQ(Files(), std::set<std::string>{"keep.txt"});  // no hidden name while writing
    // A library that only takes names writes through WritablePath.
    std::ofstream(file.WritablePath(), std::ios::binary) << "through the name";
    EXPECT_EQ(Read(Path("keep.txt")), "earlier");
  }  // destroyed without Commit
  EXPECT_EQ(Files(), std::set<std::string>{"keep.txt"});
  EXPECT_EQ(Read(Path("keep.txt")), "earlier");
}

// A file-size limit used to kill the writer with SIGXFSZ midway and leave its temporary file;
// now the write fails with EFBIG and nothing is left. Runs in a child, whose limit is its own.
TEST_F(OutputFileTest, FileSizeLimitFailsTheWriteAndLeavesNothing) {
  Put(Path("keep.txt"), "earlier");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = WriteThrough(Path("keep.txt"), std::string(10000, 'x'), error);
    _exit(!written && error == std::strerror(EFBIG) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Files(), std::set<std::string>{"keep.txt"});
  EXPECT_EQ(Read(Path("keep.txt")), "earlier");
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
