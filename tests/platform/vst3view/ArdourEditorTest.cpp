// ArdourEditorTest.cpp — VeskNimbo's editor inside Ardour, a real VST 3 host, on a private Xvfb
// server. Everything Ardour writes goes to a temporary home folder:
//   1. the built bundle is copied to <home>/.vst3 and indexed with Ardour's VST 3 scanner;
//   2. ardour-lua makes a session with one MIDI track playing VeskNimbo, on the "None (Dummy)"
//      audio system; the session is marked to show the plug-in's own window when it opens;
//   3. Ardour opens the session; the test waits for the editor's window inside Ardour's plug-in
//      window, compares it with the editor drawn off-screen, clicks the About hot zone, drags
//      "Cutoff" and saves with Ctrl+S: the saved session holds the new value.
// Skips when Ardour 7 or Xvfb is not installed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EditorPictures.h"
#include "IPlugBase.h"
#include "VeskNimbo.h"
#include "X11TestHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace viewtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kBundle = VESK_TEST_BUNDLE;
constexpr const char* kEditorWindowName = "Plug-in editor";

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return {};
}

std::string FindScanner() {
  for (const char* dir : {"/usr/lib/ardour7", "/usr/local/lib/ardour7"})
    if (::access((std::string(dir) + "/ardour-vst3-scanner").c_str(), X_OK) == 0)
      return std::string(dir) + "/ardour-vst3-scanner";
  return {};
}

// A child process with the test's environment plus some variables, its output in a file, in a
// process group of its own (so it ends with everything it started), tied to this process.
class Child {
public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& log) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string key = entry.substr(0, entry.find('=') + 1);
      // The module must find its pictures in its own bundle, as for any user.
      bool replaced = key == "VESK_RESOURCES=";
      for (const std::string& extra : extraEnv) replaced |= extra.compare(0, key.size(), key) == 0;
      if (!replaced) env.push_back(entry);
    }
    std::vector<char*> argv, envp;
    std::vector<std::string> argCopy = args;
    for (std::string& a : argCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    mPid = SpawnTiedChild(argv.data(), envp.data(), log.c_str(), true);
  }
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return mPid > 0; }
  // The exit status, or -1 when it did not end in time (it is stopped then).
  int Wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (mPid > 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(50ms);
    }
    Stop();
    return -1;
  }
  // SIGTERM to the group, SIGKILL after ten seconds.
  void Stop() {
    if (mPid <= 0) return;
    ::kill(-mPid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (::waitpid(mPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(-mPid, SIGKILL);
        ::waitpid(mPid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    mPid = -1;
  }

private:
  pid_t mPid = -1;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The test's own connection looks at Ardour's windows while Ardour makes and destroys them: a
// window found in the tree may be gone when its name or picture is asked for. Such errors are
// expected and ignored (Xlib's default handler would end this process); the requests that meet
// them return nothing.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Checks ready every 50 ms until it holds or limit has passed; true when it held.
template <typename Ready>
bool WaitFor(std::chrono::seconds limit, Ready ready) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The first window with this name below root, depth first; 0 when there is none.
::Window FindWindow(Display* display, ::Window root, const char* name) {
  char* windowName = nullptr;
  if (XFetchName(display, root, &windowName) != 0 && windowName != nullptr) {
    const bool match = std::string(windowName) == name;
    XFree(windowName);
    if (match) return root;
  }
  ::Window rootReturn = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = FindWindow(display, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

// The window's picture; empty while the window is not shown (or gone).
Image Grab(Display* display, ::Window window) {
  Image image;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return image;
  XImage* x = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (x == nullptr) return image;
  image.width = attributes.width;
  image.height = attributes.height;
  for (int y = 0; y < image.height; ++y)
    for (int px = 0; px < image.width; ++px) image.rgb.push_back(static_cast<uint32_t>(XGetPixel(x, px, y) & 0xFFFFFF));
  XDestroyImage(x);
  return image;
}

class Pointer {
public:
  Pointer(Display* display, ::Window window) : mDisplay(display), mWindow(window) {}
  void MoveTo(int x, int y) {
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
    XSync(mDisplay, False);
    std::this_thread::sleep_for(40ms);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(mDisplay, 1, down ? True : False, CurrentTime);
    XSync(mDisplay, False);
    std::this_thread::sleep_for(40ms);
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    Button(true);
    Button(false);
  }

private:
  Display* mDisplay;
  ::Window mWindow;
};

// The session's objects live in the function's locals and are collected before close_session:
// Ardour 7.3 destroys a track that Lua still holds after its session (a use-after-free that
// corrupted the heap of ardour7-lua now and then, "malloc_consolidate(): unaligned fastbin chunk
// detected", when the test ran on a busy machine).
constexpr const char* kMakeSession = R"LUA(
local function make()
  AudioEngine:set_backend("None (Dummy)", "", "")
  assert(create_session(arg[1], "vesk", 48000), "no session")
  local pi = ARDOUR.LuaAPI.new_plugin_info("VeskNimbo", ARDOUR.PluginType.VST3)
  assert(not pi:isnil(), "VeskNimbo not found")
  local tl = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, pi, nil, nil, 1, "Bass",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  local r = tl:front()
  print("ids " .. r:to_stateful():id():to_s() .. " " .. r:nth_plugin(0):to_stateful():id():to_s())
  assert(Session:save_state("", false, false, false, false, false) == 0, "not saved")
end
make()
collectgarbage("collect")
collectgarbage("collect")
close_session()
)LUA";

// Ardour's settings for the run: no first-run wizard, the dummy audio system started at once.
constexpr const char* kArdourConfig = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
)XML";

TEST(ArdourEditor, ShowsTheEditorAndSendsItsEdits) {
  const std::string ardour = !FindOnPath("ardour7").empty() ? FindOnPath("ardour7") : FindOnPath("ardour");
  const std::string lua = FindOnPath("ardour7-lua");
  const std::string scanner = FindScanner();
  if (ardour.empty() || lua.empty() || scanner.empty())
    GTEST_SKIP() << "Ardour 7 is not installed (apt-get install ardour): this test needs ardour, ardour7-lua and "
                    "ardour-vst3-scanner";
  if (XvfbServer::FindProgram().empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";

  // ---- a home folder of our own, with the bundle in it
  char pattern[] = "/tmp/vesk-ardour-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const fs::path home = root / "home";
  fs::create_directories(home / ".vst3");
  fs::create_directories(home / ".config/ardour7");
  fs::copy(kBundle, home / ".vst3/VeskNimbo.vst3", fs::copy_options::recursive);
  // Ardour trusts its scan only when the index is newer than the module.
  const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home / ".vst3"))
    fs::last_write_time(entry.path(), anHourAgo);
  std::ofstream(home / ".config/ardour7/.a7").close();  // first run done
  std::ofstream(home / ".config/ardour7/config") << kArdourConfig;
  std::ofstream(root / "session.lua") << kMakeSession;

  XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  const std::vector<std::string> env = {"HOME=" + home.string(), "DISPLAY=" + server.DisplayName()};

  // ---- index the bundle, make the session
  {
    std::vector<std::string> scanEnv = env;
    scanEnv.push_back("LD_LIBRARY_PATH=" + fs::path(scanner).parent_path().string());
    Child scan({scanner, "-q", "-f", (home / ".vst3/VeskNimbo.vst3").string()}, scanEnv, (root / "scan.log").string());
    ASSERT_TRUE(scan.Started());
    ASSERT_EQ(scan.Wait(60s), 0) << ReadFile(root / "scan.log");
  }
  const fs::path sessionDir = root / "session";
  {
    Child make({lua, (root / "session.lua").string(), sessionDir.string()}, env, (root / "lua.log").string());
    ASSERT_TRUE(make.Started());
    ASSERT_EQ(make.Wait(120s), 0) << ReadFile(root / "lua.log");
  }
  std::smatch ids;
  const std::string luaLog = ReadFile(root / "lua.log");
  ASSERT_TRUE(std::regex_search(luaLog, ids, std::regex("ids ([0-9]+) ([0-9]+)"))) << luaLog;
  // The plug-in's own window ("P-<route>-<processor>") opens with the session.
  const fs::path sessionFile = sessionDir / "vesk.ardour";
  std::string session = ReadFile(sessionFile);
  const size_t end = session.rfind("</Session>");
  ASSERT_NE(end, std::string::npos);
  session.insert(end, "  <Extra>\n    <UI>\n      <Window name=\"P-" + ids[1].str() + "-" + ids[2].str() +
                          "\" visible=\"1\" x-off=\"0\" y-off=\"0\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"1\"/>\n"
                          "    </UI>\n  </Extra>\n");
  std::ofstream(sessionFile) << session;

  // ---- Ardour with the session; wait for the editor's window and its first picture. Each step
  // below waits for the state it needs (a window, a picture), never for a fixed time: on a busy
  // machine Ardour may take many seconds for any of them.
  Child host({ardour, sessionFile.string()}, env, (root / "ardour.log").string());
  ASSERT_TRUE(host.Started());
  Display* display = XOpenDisplay(server.DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  struct IgnoredErrors {
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    ~IgnoredErrors() { XSetErrorHandler(previous); }
  } ignoredErrors;
  ::Window editor = 0;
  WaitFor(120s, [&] { return (editor = FindWindow(display, DefaultRootWindow(display), kEditorWindowName)) != 0; });
  ASSERT_NE(editor, 0u) << "Ardour showed no editor window; its log:\n" << ReadFile(root / "ardour.log");

  ::setenv("VESK_RESOURCES", (kBundle + "/Contents/Resources").c_str(), 1);
  const Image opened = RenderHeadless();
  // Dragged up by the knob's height, "Cutoff" (default sqrt(1/12)) moves by a quarter of its range.
  const Image dragged = RenderHeadless([](IPlug& plug) {
    plug.SetParameterValueFromHost(kCutoff, plug.GetParam(kCutoff)->GetNormalized() + 0.25);
  });
  ::unsetenv("VESK_RESOURCES");
  Image shot;
  // The picture once it is the editor's in full: mapped, exposed and drawn.
  auto shows = [&](const Image& want) {
    shot = Grab(display, editor);
    return Compare(shot, want, kPixelTolerance).pixelsBeyond == 0;
  };
  WaitFor(60s, [&] { return shows(opened); });
  ASSERT_EQ(shot.width, 600);
  ASSERT_EQ(shot.height, 190);
  ExpectSame(shot, opened);

  // The hot zone shows the About panel at the next frames; a click on the panel hides it again.
  Pointer pointer(display, editor);
  auto aboutPixels = [&] { return CountColour(Grab(display, editor), kAboutBlue, 15, 15, 585, 175); };
  pointer.Click(510, 35);
  EXPECT_TRUE(WaitFor(30s, [&] { return aboutPixels() > (570 * 160) / 2; })) << "the About panel did not open";
  pointer.Click(300, 100);
  EXPECT_TRUE(WaitFor(30s, [&] { return aboutPixels() == 0; })) << "the About panel did not close";

  // "Cutoff" dragged up by its height. Ardour hears each step of the drag through its component
  // handler while the editor handles the pointer, and the editor shows the knob turned once the
  // whole drag has been handled. The pointer events come on the editor's connection and the key
  // events on Ardour's, which Ardour reads separately: Ctrl+S waits for the turned knob, or it
  // could save the value from before the drag.
  pointer.MoveTo(205, 95);
  pointer.Button(true);
  for (int step = 1; step <= 7; ++step) pointer.MoveTo(205, 95 - 10 * step);
  pointer.Button(false);
  pointer.MoveTo(300, 10);
  EXPECT_TRUE(WaitFor(30s, [&] { return shows(dragged); })) << "the editor did not show the drag";
  ExpectSame(shot, dragged);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym("Control_L")), True, CurrentTime);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym("s")), True, CurrentTime);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym("s")), False, CurrentTime);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym("Control_L")), False, CurrentTime);
  XSync(display, False);
  // Ardour stores the plain value with the session: (sqrt(1/12) + 0.25)^2 * 0.48 + 0.02, about
  // 0.1593 (the default saved before is about 0.06).
  std::smatch cutoff;
  const std::regex cutoffValue("Controllable name=\"Cutoff\"[^>]* value=\"([0-9.eE+-]+)\"");
  double saved = 0.0;
  WaitFor(60s, [&] {
    const std::string text = ReadFile(sessionFile);
    if (!std::regex_search(text, cutoff, cutoffValue) || std::stod(cutoff[1].str()) <= 0.1) return false;
    saved = std::stod(cutoff[1].str());
    return true;
  });
  EXPECT_NEAR(saved, 0.1593, 0.001) << "the edit did not reach Ardour's saved session";

  XCloseDisplay(display);
  host.Stop();
  server.Stop();
  std::error_code ignored;
  if (!HasFailure()) fs::remove_all(root, ignored);
  else std::printf("Ardour's files are kept in %s\n", root.c_str());
}

}  // namespace
}  // namespace viewtest
