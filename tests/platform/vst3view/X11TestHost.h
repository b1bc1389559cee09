// X11TestHost.h — a small X11 host for the editor view tests: a private Xvfb server, a top-level
// window that plays the host's editor window, an IPlugFrame that also offers Linux::IRunLoop (as
// Ardour's does), screenshots and synthetic pointer input through XTest.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "TestImage.h"
#include "Vst3HostObjects.h"

typedef struct _XDisplay Display;

namespace viewtest {

using namespace vst3;

// Starts argv[0] (a path) with the environment envp, stdin from /dev/null and stdout and stderr
// into the file output. The child gets SIGTERM when this process ends, however it ends; with
// ownGroup it leads a process group of its own. Returns its pid, or -1.
pid_t SpawnTiedChild(char* const argv[], char* const envp[], const char* output, bool ownGroup = false);

// An Xvfb server of our own on a display number it picks itself (-displayfd). DISPLAY points at
// it while it runs; the previous value comes back when it stops.
class XvfbServer {
public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // The Xvfb program found on PATH, or "" when it is not installed.
  static std::string FindProgram();
  bool Start(std::string& error);
  void Stop();
  const std::string& DisplayName() const { return mDisplayName; }

private:
  pid_t mPid = -1;
  std::string mDisplayName;
  std::string mPreviousDisplay;
  bool mHadDisplay = false;
};

// The host's side of the X server: its own connection and a top-level window.
class HostWindow {
public:
  HostWindow() = default;
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Connects to DISPLAY and maps a window of the size; false with a message on failure.
  bool Open(int width, int height, std::string& error);
  void Close();
  unsigned long WindowId() const { return mWindow; }
  void* ParentForView() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }
  Display* GetDisplay() const { return mDisplay; }
  void Resize(int width, int height);
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  // Destroys the window while the connection stays, as a host that forgets removed() would.
  void DestroyWindowNow();
  // Asks the server to expose the editor's child window, as a host's redraw of its own window
  // would. The request goes out with the next one this window sends (DestroyWindowNow: the
  // server then handles both at once, and the Expose reaches the editor with the DestroyNotify).
  void ExposeChild();

  // The window's content with everything inside it (the editor's child window).
  Image Screenshot();
  int CountChildren();
  // The size of the first child window (the editor's), or 0 x 0 when there is none.
  void ChildSize(int& width, int& height);
  // The serial number of the cursor the pointer shows now (XFixes): equal for the same cursor.
  unsigned long CursorSerial();

  // Pointer input through XTest, in the window's coordinates (may lie outside it).
  void MoveTo(int x, int y);
  void Press(int button = 1);
  void Release(int button = 1);

private:
  Display* mDisplay = nullptr;
  unsigned long mWindow = 0;
  int mWidth = 0;
  int mHeight = 0;
};

// The process-wide X error handler, as a host installs one, for the lifetime of this object (the
// previous one comes back after). Either Xlib's default, which prints the error and ends the
// process, or one that records each error that reaches it with the connection it came from.
// Xlib calls a handler on the thread whose request failed: the record is locked. One at a time.
class HostErrorHandler {
public:
  enum class Kind { kXlibDefault, kRecord };
  explicit HostErrorHandler(Kind kind);
  ~HostErrorHandler();
  HostErrorHandler(const HostErrorHandler&) = delete;
  HostErrorHandler& operator=(const HostErrorHandler&) = delete;

  // Errors recorded so far: all, or those of one connection.
  int Count() const;
  int Count(Display* connection) const;
};

// IPlugFrame and, when offered, Linux::IRunLoop on one object. resizeView resizes the host
// window and answers with the view's onSize, as hosts do.
class PlugFrame : public host::CountedObject {
public:
  PlugFrame(HostWindow& window, bool offerRunLoop);
  void* Interface() { return &mFrame; }

  // Runs the loop for a while: waits on the registered descriptors, calls their handlers when
  // readable and the timers when due.
  void Run(std::chrono::milliseconds duration);

  tresult QueryInterface(const void* iid, void** obj);
  tresult ResizeView(void* view, ViewRect* newSize);
  tresult RegisterEventHandler(void* handler, int fd);
  tresult UnregisterEventHandler(void* handler);
  tresult RegisterTimer(void* handler, uint64 milliseconds);
  tresult UnregisterTimer(void* handler);

  struct EventHandler {
    void* handler;
    int fd;
  };
  struct Timer {
    void* handler;
    uint64 milliseconds;
    std::chrono::steady_clock::time_point due;
  };
  std::vector<EventHandler> mEventHandlers;
  std::vector<Timer> mTimers;
  std::vector<ViewRect> mResizeRequests;
  bool mRefuseResize = false;  // resizeView answers kResultFalse and changes nothing
  int mTimerCalls = 0;

private:
  HostWindow& mWindow;
  bool mOfferRunLoop;
  InterfaceSlot<PlugFrame> mFrame;
  InterfaceSlot<PlugFrame> mRunLoop;
};

}  // namespace viewtest
