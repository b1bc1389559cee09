// X11TestHost.cpp — the Xvfb server, the host window and the frame with its run loop.
#include "X11TestHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

// The whole environment of this process, including the DISPLAY in effect at the time, reaches Xvfb
// unchanged through execve.
extern char** environ;

namespace viewtest {

// ---- Child processes ------------------------------------------------------------------------

pid_t SpawnTiedChild(char* const argv[], char* const envp[], const char* output, bool ownGroup) {
  // fork copies only the calling thread, so the child must not lock or allocate before exec. A pid
  // of 0 means this is the child; any other value, -1 included, goes back to the caller.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;  // the parent, or -1
  // The child: only async-signal-safe calls until exec.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // setpgid(0, 0) makes the child lead a new group whose id equals its pid, so a signal sent to
  // the negative pid reaches it and its descendants.
  if (ownGroup) ::setpgid(0, 0);
  // If either open fails, the child keeps the descriptor it inherited for that stream.
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in >= 0) ::dup2(in, STDIN_FILENO);
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// ---- Xvfb -----------------------------------------------------------------------------------

std::string XvfbServer::FindProgram() {
  // An unset PATH falls back to /usr/bin:/bin.
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Empty entries are skipped because end equals start. Example: "/a::/b:" (size 7) tries /a,
  // skips the entry at 3, tries /b, skips the entry at 7, then start becomes 8 and the loop ends.
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Kills and reaps a running server and restores DISPLAY.
XvfbServer::~XvfbServer() { Stop(); }

bool XvfbServer::Start(std::string& error) {
  const std::string program = FindProgram();
  if (program.empty()) {
    error = "Xvfb is not installed";
    return false;
  }
  // The read end is made close-on-exec, so Xvfb inherits only the write end whose number
  // -displayfd gives it.
  int fds[2];
  if (::pipe(fds) != 0) {
    error = "pipe failed";
    return false;
  }
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);

  // The server writes its display number to the pipe once it accepts connections. It ends with
  // this process, also when a test dies without stopping it.
  std::string fdText = std::to_string(fds[1]);
  // -noreset keeps the server alive when its last client disconnects, so a test's connections can
  // close and reopen. -nolisten tcp leaves only local connections.
  std::vector<std::string> args = {program, "-displayfd", fdText, "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The parent closes its copy of the write end right after the spawn, so a read returns 0 once
  // Xvfb has exited.
  mPid = SpawnTiedChild(argv.data(), environ, "/dev/null");
  ::close(fds[1]);
  if (mPid <= 0) {
    ::close(fds[0]);
    mPid = -1;
    error = "could not start " + program;
    return false;
  }

  std::string number;
  // Reads in 200 ms poll steps until a newline arrives, for at most 20 seconds. A poll timeout
  // just loops; EOF or a read error means Xvfb ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(fds[0], buffer, sizeof(buffer));
    if (got <= 0) break;  // the server ended
    number.append(buffer, static_cast<size_t>(got));
  }
  ::close(fds[0]);
  // Whether by timeout or early exit, a missing newline gets the server killed and reaped before
  // Start fails.
  if (number.find('\n') == std::string::npos) {
    Stop();
    error = "Xvfb did not report a display";
    return false;
  }
  // Example: the pipe holds "99\n", which becomes the display name ":99".
  number.erase(number.find('\n'));
  mDisplayName = ":" + number;
  // The previous DISPLAY is saved before it is replaced, so Stop can restore it. If DISPLAY was
  // unset, mHadDisplay stays false and Stop unsets it again.
  if (const char* previous = std::getenv("DISPLAY")) {
    mHadDisplay = true;
    mPreviousDisplay = previous;
  }
  ::setenv("DISPLAY", mDisplayName.c_str(), 1);
  return true;
}

void XvfbServer::Stop() {
  // mPid of -1 after the first call makes later calls, such as the destructor's, return at once.
  if (mPid <= 0) return;
  ::kill(mPid, SIGTERM);
  // waitpid blocks until Xvfb has exited and reaps it.
  int status = 0;
  ::waitpid(mPid, &status, 0);
  mPid = -1;
  if (mHadDisplay) ::setenv("DISPLAY", mPreviousDisplay.c_str(), 1);
  else ::unsetenv("DISPLAY");
}

// ---- The host window ------------------------------------------------------------------------

HostWindow::~HostWindow() { Close(); }

// Calling Close first lets Open be called again on the same object, dropping any earlier
// connection and window.
bool HostWindow::Open(int width, int height, std::string& error) {
  Close();
  mDisplay = XOpenDisplay(nullptr);
  if (mDisplay == nullptr) {
    error = "cannot connect to the X server";
    return false;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // XTest is required for MoveTo, Press and Release.
  if (!XTestQueryExtension(mDisplay, &eventBase, &errorBase, &major, &minor)) {
    error = "the X server has no XTEST extension";
    return false;
  }
  const int screen = DefaultScreen(mDisplay);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(mDisplay, screen);
  // StructureNotifyMask selects MapNotify and DestroyNotify for this window on this connection.
  attributes.event_mask = StructureNotifyMask;
  mWindow = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWEventMask, &attributes);
  mWidth = width;
  mHeight = height;
  XMapWindow(mDisplay, mWindow);
  XEvent event;
  // Consumes this window's structure events until MapNotify, so the window is mapped before a view
  // is embedded in it or it is captured.
  do {
    XWindowEvent(mDisplay, mWindow, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  return true;
}

void HostWindow::Close() {
  if (mDisplay == nullptr) return;
  // mWindow is 0 after DestroyWindowNow, which skips a second destroy; XCloseDisplay flushes the
  // queued request.
  if (mWindow != 0) XDestroyWindow(mDisplay, mWindow);
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
  mWindow = 0;
}

void HostWindow::Resize(int width, int height) {
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // The XSync makes the server apply the size before the call returns; Screenshot reads the stored
  // size.
  XSync(mDisplay, False);
  mWidth = width;
  mHeight = height;
}

Image HostWindow::Screenshot() {
  Image image;
  // Requests queued on this connection are handled before the image is read. A null image gives an
  // empty Image.
  XSync(mDisplay, False);
  XImage* x = XGetImage(mDisplay, mWindow, 0, 0, static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight),
                        AllPlanes, ZPixmap);
  if (x == nullptr) return image;
  // Scales one channel from its mask width to 0..255 with rounding. Example: mask 0xF800 gives
  // shift 11 and max 31, so value 16 becomes (16*255 + 15)/31 = 132. An 8-bit channel keeps its
  // value.
  auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long max = mask >> shift;
    return static_cast<uint32_t>((value * 255 + max / 2) / max);
  };
  image.width = mWidth;
  image.height = mHeight;
  // Pixels are stored row by row as 0xRRGGBB at index y * width + x.
  image.rgb.resize(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight));
  for (int y = 0; y < mHeight; ++y) {
    for (int x2 = 0; x2 < mWidth; ++x2) {
      const unsigned long pixel = XGetPixel(x, x2, y);
      image.rgb[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x2)] =
          channel(pixel, x->red_mask) << 16 | channel(pixel, x->green_mask) << 8 | channel(pixel, x->blue_mask);
    }
  }
  XDestroyImage(x);
  return image;
}

void HostWindow::DestroyWindowNow() {
  if (mWindow == 0) return;
  XDestroyWindow(mDisplay, mWindow);
  // The XSync makes the destruction take effect at the server before the call returns. mWindow 0
  // afterwards makes Close skip the destroy and PlugFrame::ResizeView refuse.
  XSync(mDisplay, False);
  mWindow = 0;
}

void HostWindow::ExposeChild() {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count)) return;
  // Only the first child is used. Width and height 0 mean the rest of the window, and True asks
  // the server for Expose events.
  if (count > 0) XClearArea(mDisplay, children[0], 0, 0, 0, 0, True);
  if (children != nullptr) XFree(children);
}

void HostWindow::ChildSize(int& width, int& height) {
  width = height = 0;
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  XSync(mDisplay, False);
  if (!XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count)) return;
  if (count > 0) {
    XWindowAttributes attributes{};
    // If XGetWindowAttributes fails, the size stays 0 x 0.
    if (XGetWindowAttributes(mDisplay, children[0], &attributes)) width = attributes.width, height = attributes.height;
  }
  if (children != nullptr) XFree(children);
}

unsigned long HostWindow::CursorSerial() {
  XSync(mDisplay, False);
  XFixesCursorImage* image = XFixesGetCursorImage(mDisplay);
  // Returns 0 when XFixes gives no image.
  if (image == nullptr) return 0;
  const unsigned long serial = image->cursor_serial;
  XFree(image);
  return serial;
}

int HostWindow::CountChildren() {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  XSync(mDisplay, False);
  // -1 marks a failed query, apart from 0 for a window with no children.
  if (!XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count)) return -1;
  if (children != nullptr) XFree(children);
  return static_cast<int>(count);
}

void HostWindow::MoveTo(int x, int y) {
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  // XTest motion on a screen uses root coordinates, so the window's coordinates are translated
  // first. XFlush sends the request without waiting for the pointer to move.
  XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
  XFlush(mDisplay);
}

void HostWindow::Press(int button) {
  XTestFakeButtonEvent(mDisplay, static_cast<unsigned>(button), True, CurrentTime);
  XFlush(mDisplay);
}

void HostWindow::Release(int button) {
  XTestFakeButtonEvent(mDisplay, static_cast<unsigned>(button), False, CurrentTime);
  XFlush(mDisplay);
}

// ---- The host's error handler ---------------------------------------------------------------

namespace {

// Guards the record, since Xlib calls the handler on whichever thread's request failed.
std::mutex gErrorsMutex;
std::vector<Display*> gErrorConnections;  // one entry per recorded error
XErrorHandler gPreviousHandler = nullptr;
bool gHandlerInstalled = false;

// Returning 0 lets the failing caller go on. The connection pointer lets Count(connection)
// separate the host's errors from others.
int RecordHostError(Display* display, XErrorEvent*) {
  std::lock_guard<std::mutex> lock(gErrorsMutex);
  gErrorConnections.push_back(display);
  return 0;
}

}  // namespace

HostErrorHandler::HostErrorHandler(Kind kind) {
  // A second live instance would overwrite the single saved previous handler, so it aborts
  // instead.
  if (gHandlerInstalled) std::abort();  // one at a time
  gHandlerInstalled = true;
  {
    std::lock_guard<std::mutex> lock(gErrorsMutex);
    // Each instance starts with an empty record.
    gErrorConnections.clear();
  }
  // nullptr restores Xlib's default handler. The replaced handler is kept for the destructor to
  // put back.
  gPreviousHandler = XSetErrorHandler(kind == Kind::kRecord ? RecordHostError : nullptr);
}

HostErrorHandler::~HostErrorHandler() {
  XSetErrorHandler(gPreviousHandler);
  gHandlerInstalled = false;
}

int HostErrorHandler::Count() const {
  std::lock_guard<std::mutex> lock(gErrorsMutex);
  return static_cast<int>(gErrorConnections.size());
}

int HostErrorHandler::Count(Display* connection) const {
  std::lock_guard<std::mutex> lock(gErrorsMutex);
  return static_cast<int>(std::count(gErrorConnections.begin(), gErrorConnections.end(), connection));
}

// ---- The frame and its run loop ------------------------------------------------------------

namespace {

PlugFrame* Self(void* self) { return OwnerOf<PlugFrame>(self); }

// A null obj is refused before QueryInterface writes through it.
tresult FrameQueryInterface(void* self, IID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  return Self(self)->QueryInterface(iid, obj);
}
uint32 FrameAddRef(void* self) { return Self(self)->AddRef(); }
uint32 FrameRelease(void* self) { return Self(self)->Release(); }
tresult ResizeView(void* self, void* view, ViewRect* newSize) { return Self(self)->ResizeView(view, newSize); }
tresult RegisterEventHandler(void* self, void* handler, int fd) { return Self(self)->RegisterEventHandler(handler, fd); }
tresult UnregisterEventHandler(void* self, void* handler) { return Self(self)->UnregisterEventHandler(handler); }
tresult RegisterTimer(void* self, void* handler, uint64 milliseconds) {
  return Self(self)->RegisterTimer(handler, milliseconds);
}
tresult UnregisterTimer(void* self, void* handler) { return Self(self)->UnregisterTimer(handler); }

// Both tables share the FUnknown entries, and so the one reference count. The frame's table adds
// only resizeView; the run loop's adds the four registration calls.
const IPlugFrameVtbl kFrameVtbl = {FrameQueryInterface, FrameAddRef, FrameRelease, ResizeView};
const IRunLoopVtbl kRunLoopVtbl = {FrameQueryInterface, FrameAddRef,           FrameRelease,
                                   RegisterEventHandler, UnregisterEventHandler, RegisterTimer,
                                   UnregisterTimer};

// addRef and release go through the handler's own vtable, read as an FUnknown.
uint32 AddRefOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).addRef(unknown); }
uint32 ReleaseOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }

}  // namespace

PlugFrame::PlugFrame(HostWindow& window, bool offerRunLoop)
: mWindow(window), mOfferRunLoop(offerRunLoop), mFrame{&kFrameVtbl, this}, mRunLoop{&kRunLoopVtbl, this} {}

tresult PlugFrame::QueryInterface(const void* iid, void** obj) {
  void* found = nullptr;
  // FUnknown and IPlugFrame resolve to the frame slot. The run loop is found only when offered, so
  // a view can be tested with and without it. A hit adds a reference; a miss stores null.
  if (SameIID(iid, kFUnknownIID) || SameIID(iid, kIPlugFrameIID)) found = &mFrame;
  else if (mOfferRunLoop && SameIID(iid, kIRunLoopIID)) found = &mRunLoop;
  *obj = found;
  if (found == nullptr) return kNoInterface;
  AddRef();
  return kResultOk;
}

tresult PlugFrame::ResizeView(void* view, ViewRect* newSize) {
  if (view == nullptr || newSize == nullptr) return kInvalidArgument;
  // Every valid request is recorded first, including refused ones, so a test sees what the view
  // asked for.
  mResizeRequests.push_back(*newSize);
  if (mRefuseResize) return kResultFalse;
  if (mWindow.WindowId() == 0) return kResultFalse;  // the host's window is gone
  // Example: the rect {0, 0, 900, 285} resizes the host window to 900 x 285 before the view's
  // onSize receives that same rect.
  mWindow.Resize(newSize->right - newSize->left, newSize->bottom - newSize->top);
  return Vtbl<IPlugViewVtbl>(view).onSize(view, newSize);
}

// Handlers are held with a reference while registered, as the SDK's editor host does.
tresult PlugFrame::RegisterEventHandler(void* handler, int fd) {
  if (handler == nullptr || fd < 0) return kInvalidArgument;
  for (const EventHandler& h : mEventHandlers)
    if (h.fd == fd) return kInvalidArgument;  // one handler per descriptor
  // This reference is released in UnregisterEventHandler.
  AddRefOf(handler);
  mEventHandlers.push_back({handler, fd});
  return kResultTrue;
}

tresult PlugFrame::UnregisterEventHandler(void* handler) {
  auto it = std::find_if(mEventHandlers.begin(), mEventHandlers.end(),
                         [handler](const EventHandler& h) { return h.handler == handler; });
  if (it == mEventHandlers.end()) return kInvalidArgument;
  // Only the first entry for the handler is removed.
  mEventHandlers.erase(it);
  ReleaseOf(handler);
  return kResultTrue;
}

tresult PlugFrame::RegisterTimer(void* handler, uint64 milliseconds) {
  if (handler == nullptr || milliseconds == 0) return kInvalidArgument;
  AddRefOf(handler);
  // The first call falls due one interval after registration, not at once.
  mTimers.push_back({handler, milliseconds, std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)});
  return kResultTrue;
}

tresult PlugFrame::UnregisterTimer(void* handler) {
  // Only the first timer of the handler is removed; a handler registered twice keeps its other
  // entry.
  auto it = std::find_if(mTimers.begin(), mTimers.end(), [handler](const Timer& t) { return t.handler == handler; });
  if (it == mTimers.end()) return kInvalidArgument;
  mTimers.erase(it);
  ReleaseOf(handler);
  return kResultTrue;
}

// A handler may unregister itself or others while it runs: the lists are copied per round.
void PlugFrame::Run(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  // The end is only checked at the top of a round, so a long-running handler can push the return
  // past it.
  const Clock::time_point end = Clock::now() + duration;
  while (true) {
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    // Sleeps until the earliest timer or the end. Example: a timer due in 3 ms with 50 ms left
    // gives waitMs 3; an overdue timer gives 0.
    Clock::time_point wake = end;
    for (const Timer& t : mTimers) wake = std::min(wake, t.due);
    const int waitMs = static_cast<int>(
        std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count()));

    // The copy is what gets polled. The live list then decides whether each ready handler is still
    // registered, so one removed by an earlier handler this round is not called.
    std::vector<EventHandler> handlers = mEventHandlers;
    std::vector<pollfd> fds;
    for (const EventHandler& h : handlers) fds.push_back({h.fd, POLLIN, 0});
    // With no descriptors the loop only sleeps, so timers still fire.
    if (fds.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    else ::poll(fds.data(), fds.size(), waitMs);
    for (size_t i = 0; i < fds.size(); ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      const bool still = std::any_of(mEventHandlers.begin(), mEventHandlers.end(),
                                     [&](const EventHandler& h) { return h.handler == handlers[i].handler; });
      if (still) Vtbl<IEventHandlerVtbl>(handlers[i].handler).onFDIsSet(handlers[i].handler, handlers[i].fd);
    }

    std::vector<void*> due;
    // Due timers are rescheduled from now before any handler runs. A slow round therefore delays
    // later calls rather than queuing several at once.
    for (Timer& t : mTimers) {
      if (Clock::now() < t.due) continue;
      t.due = Clock::now() + std::chrono::milliseconds(t.milliseconds);
      due.push_back(t.handler);
    }
    // Handlers run after the scan, so adding or removing timers does not disturb the loop over
    // mTimers; one removed earlier in the round is skipped.
    for (void* handler : due) {
      const bool still = std::any_of(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
      if (!still) continue;
      // Counts only the calls actually made.
      ++mTimerCalls;
      Vtbl<ITimerHandlerVtbl>(handler).onTimer(handler);
    }
  }
}

}  // namespace viewtest
