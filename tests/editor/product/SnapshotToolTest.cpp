// SnapshotToolTest.cpp — vesknimbo-snapshot as a person runs it: the picture it writes and the
// messages and exit codes for bad input.
#include <cairo.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EditorTestSupport.h"

#ifndef VESK_SNAPSHOT_TOOL
#define VESK_SNAPSHOT_TOOL ""
#endif

using namespace editortest;

namespace {

struct ToolRun { int exitCode; std::string err, out; };

std::string TakeFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

ToolRun RunTool(const std::string& args, const TempDir& dir) {
  const std::string errFile = dir.Path() + "/stderr.txt", outFile = dir.Path() + "/stdout.txt";
  const std::string command =
      std::string("'") + VESK_SNAPSHOT_TOOL + "' " + args + " 2>'" + errFile + "' >'" + outFile + "'";
  const int status = std::system(command.c_str());
  const std::string err = TakeFile(errFile);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err, TakeFile(outFile)};
}

class SnapshotTool : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::string(VESK_SNAPSHOT_TOOL).empty() || AssetsDir().empty()) GTEST_SKIP() << "no snapshot tool in this build";
    unsetenv("VESK_RESOURCES");
  }
  std::string Out(const char* name) const { return mDir.Path() + "/" + name; }
  TempDir mDir;
};

}  // namespace

TEST_F(SnapshotTool, WritesTheEditorAtTheGivenScale) {
  struct Case { const char* args; int width, height; };
  const Case cases[] = {{"", 600, 190}, {"--scale 2 --about", 1200, 380}, {"--scale 0.5", 300, 95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = Out("editor.png");
    const ToolRun run = RunTool("'" + out + "' " + c.args + " --set Cutoff=0.3 --set waveform=2", mDir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), c.width);
    EXPECT_EQ(cairo_image_surface_get_height(png), c.height);
    cairo_surface_destroy(png);
  }
}

TEST_F(SnapshotTool, ShowsTheAboutPanelOnRequest) {
  auto pixel = [&](const std::string& args) {
    const std::string out = Out("p.png");
    EXPECT_EQ(RunTool("'" + out + "' " + args, mDir).exitCode, 0);
    cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
    cairo_surface_flush(png);
    const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png) +
                                                          20 * cairo_image_surface_get_stride(png))[20];
    cairo_surface_destroy(png);
    return p & 0xFFFFFF;
  };
  EXPECT_EQ(pixel("--about"), 0x2B7CB3u);
  EXPECT_NE(pixel(""), 0x2B7CB3u);
}

TEST_F(SnapshotTool, RefusesBadInputWithAClearMessage) {
  struct Case { std::string args; int exitCode; const char* says; };
  const std::string out = "'" + Out("bad.png") + "'";
  const Case cases[] = {
    {"", 2, "no output file"},
    // --set is read as the renderer reads it; a fraction of the whole-number "Waveform" used to be
    // rounded here and refused there.
    {out + " --set Foo=1", 2, "unknown parameter 'Foo' (parameters: Tune, Waveform,"},
    {out + " --set Cutoff=9", 2, "Cutoff=9 is out of range: Cutoff takes 0.02 to 0.5"},
    {out + " --set Waveform=1.5", 2, "Waveform=1.5 is out of range: Waveform takes whole numbers 1 to 2"},
    {out + " --set Cutoff=nan", 2, "value of Cutoff is not a number: 'nan'"},
    {out + " --set Cutoff=", 2, "value of Cutoff is not a number: ''"},
    {out + " --set Cutoff", 2, "--set takes NAME=VALUE, not 'Cutoff'"},
    {out + " --set", 2, "--set needs NAME=VALUE"},
    {out + " --scale 9", 2, "--scale needs a number from 0.5 to 4"},
    {out + " --scale", 2, "--scale needs"},
    {out + " --frobnicate", 2, "unknown option --frobnicate"},
    {out + " " + out, 2, "only one output file"},
    {"'" + mDir.Path() + "/no/such/folder/x.png'", 1, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args, mDir);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// --help is asked for, not a mistake: it goes to stdout, as the renderer's does, so that it can be
// piped into a pager; it used to go to stderr.
TEST_F(SnapshotTool, HelpGoesToStandardOutput) {
  const ToolRun run = RunTool("--help", mDir);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("usage: vesknimbo-snapshot OUT.png", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
}

// The picture is PNG whatever the name says: x.jpg used to receive PNG data. A name that does not
// end in .png (any case) is refused as the renderer refuses an unknown extension, and nothing is
// written.
TEST_F(SnapshotTool, TakesOnlyNamesEndingInPng) {
  struct Case { const char* name; bool taken; };
  const Case cases[] = {
    {"x.png", true}, {"X.PNG", true}, {"x.Png", true},
    {"x.jpg", false}, {"x", false}, {"x.png.bak", false}, {"png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool("'" + Out(c.name) + "'", mDir);
    if (c.taken) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(std::remove(Out(c.name).c_str()), 0);
    } else {
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.err, "vesknimbo-snapshot: cannot write " + Out(c.name) +
                             ": the picture is a PNG, so its name must end in .png\n");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(mDir.Path()));
}

// The PNG used to be written in place: a full disk or a file-size limit left a truncated picture
// where a good one had been, and -o /dev/null as root replaced the device. Now it is written as
// the renderer writes (a new file renamed over the old one), with the same refusals.
TEST_F(SnapshotTool, WritesOnlyCompletePicturesToRegularFiles) {
  const std::string kept = "an earlier picture";
  std::ofstream(Out("kept.png")) << kept;
  ASSERT_EQ(mkfifo(Out("fifo.png").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(Out("folder.png").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/null", Out("null.png").c_str()), 0);
  struct Case { std::string command; const char* says; };
  const Case cases[] = {
    {"'" + std::string(VESK_SNAPSHOT_TOOL) + "' /dev/null", "cannot write /dev/null: it is a character device"},
    {"'" + std::string(VESK_SNAPSHOT_TOOL) + "' '" + Out("fifo.png") + "'", "it is a FIFO"},
    {"'" + std::string(VESK_SNAPSHOT_TOOL) + "' '" + Out("folder.png") + "'", "cannot write"},
    {"'" + std::string(VESK_SNAPSHOT_TOOL) + "' '" + Out("null.png") + "'", "(a link to /dev/null)"},
    // 4 blocks of 512 bytes: far less than the picture.
    {"ulimit -f 4; '" + std::string(VESK_SNAPSHOT_TOOL) + "' '" + Out("kept.png") + "'", "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string errFile = mDir.Path() + "/stderr.txt";
    const int status = std::system((c.command + " 2>'" + errFile + "'").c_str());
    std::ifstream in(errFile);
    std::stringstream err;
    err << in.rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    std::remove(errFile.c_str());
  }
  std::ifstream in(Out("kept.png"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), kept);
  // Nothing but what the test made: no hidden temporary file.
  int entries = 0;
  for (DIR* dir = opendir(mDir.Path().c_str()); dir != nullptr;) {
    dirent* entry = readdir(dir);
    if (entry == nullptr) {
      closedir(dir);
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++entries;
  }
  EXPECT_EQ(entries, 4);
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));

  // Through a link, the link's target gets the picture and the link stays.
  ASSERT_EQ(symlink("made.png", Out("link.png").c_str()), 0);
  ASSERT_EQ(RunTool("'" + Out("link.png") + "'", mDir).exitCode, 0);
  struct stat link {};
  ASSERT_EQ(lstat(Out("link.png").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  cairo_surface_t* png = cairo_image_surface_create_from_png(Out("made.png").c_str());
  EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(png);
}

TEST_F(SnapshotTool, WarnsWhenTheAssetsAreMissing) {
  TempDir empty;
  const ToolRun run = RunTool("'" + Out("e.png") + "' --resources '" + empty.Path() + "'", mDir);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("pictures were not found"), std::string::npos) << run.err;
}
