// X11EditorWindowTest.cpp — the editor's X11 window when the host destroys its own window under
// it, on a private Xvfb server: the window is driven directly (no VST 3 layer), so its error count
// shows what reached the X server and what came back.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "EditorPictures.h"
#include "IPlugBase.h"
#include "VeskNimbo.h"
#include "X11EditorWindow.h"
#include "X11TestHost.h"

#include <X11/Xlib.h>

namespace viewtest {
namespace {

const std::string kBundle = VESK_TEST_BUNDLE;
constexpr int kWidth = 600;
constexpr int kHeight = 190;

// Waits until the connection has something to read (up to two seconds).
bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 2000) == 1;
}

class EditorWindowOnX11 : public ::testing::Test {
protected:
  void SetUp() override {
    if (XvfbServer::FindProgram().empty())
      GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): the editor window tests need an X server";
    std::string error;
    ASSERT_TRUE(mServer.Start(error)) << error;
    ASSERT_TRUE(mHost.Open(kWidth, kHeight, error)) << error;
    ::setenv("VESK_RESOURCES", (kBundle + "/Contents/Resources").c_str(), 1);
    mPlug.reset(MakePlug(InstanceInfo{}));
    mPlug->OnParamReset(kReset);
  }
  void TearDown() override {
    mPlug.reset();
    mHost.Close();
    mServer.Stop();
    ::unsetenv("VESK_RESOURCES");
  }

  // Opens the editor of plug in the host's window and lets it draw its first frames.
  static void Open(X11EditorWindow& window, IPlug& plug, HostWindow& host) {
    ASSERT_TRUE(window.Open(plug, host.ParentForView(), 1.f));
    for (int i = 0; i < 5; ++i) {
      window.OnTimer();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  XvfbServer mServer;
  HostWindow mHost;
  std::unique_ptr<IPlug> mPlug;
};

// The server sends the events it had for the editor's window before the DestroyNotify: an
// exposure among them once copied the drawing into the destroyed window. Now the window looks for
// the DestroyNotify first: no request of the next frame reaches the destroyed window, so none
// fails.
TEST_F(EditorWindowOnX11, EventsBeforeTheDestroyNotifyDrawNothing) {
  X11EditorWindow window;
  Open(window, *mPlug, mHost);
  ASSERT_EQ(window.ErrorCount(), 0u);
  mPlug->SetParameterValueFromHost(kCutoff, 1.0);  // something for the next frame to draw
  mHost.ExposeChild();
  mHost.DestroyWindowNow();  // both requests reach the server at once: both events arrive together
  ASSERT_TRUE(WaitReadable(window.ConnectionFd()));
  window.OnTimer();
  EXPECT_TRUE(window.WindowGone());
  window.OnTimer();
  window.SetWindowSize(900, 285);
  window.OnTimer();
  EXPECT_EQ(window.ErrorCount(), 0u) << "a request reached the destroyed window";
}

// Calls that come before the editor has read the DestroyNotify reach the destroyed window and
// fail on the server. The errors come back on the editor's connection and stay there: the
// host's error handler hears nothing, and the window knows of every one.
TEST_F(EditorWindowOnX11, ErrorsOfADestroyedWindowStayOnItsConnection) {
  HostErrorHandler handler(HostErrorHandler::Kind::kRecord);
  X11EditorWindow window;
  Open(window, *mPlug, mHost);
  mHost.DestroyWindowNow();
  window.SetWindowSize(900, 285);  // a resize and a copy of the drawing
  window.ScaleToFit(1200, 380);
  mPlug->SetParameterValueFromHost(kCutoff, 1.0);
  window.OnTimer();
  window.Close();  // closing waits for the server's answers
  EXPECT_GE(window.ErrorCount(), 2u);
  EXPECT_EQ(handler.Count(), 0);
}

// The process has one error handler for every connection and thread. While a host thread's
// requests fail on its own connection, one editor loses its window and goes on being called, and
// another goes on drawing: each error goes where it belongs, the host's to the host's handler
// (none swallowed), the editors' to the editor whose request failed. (cairo, which copies the
// drawing to the window, replaces the process-wide handler for a moment itself while it sets up
// and closes a connection: the editors open and close while the host thread does not run.)
TEST_F(EditorWindowOnX11, ErrorsGoWhereTheyBelongAcrossEditorsAndThreads) {
  HostErrorHandler handler(HostErrorHandler::Kind::kRecord);
  HostWindow otherHost;
  std::string error;
  ASSERT_TRUE(otherHost.Open(kWidth, kHeight, error)) << error;
  std::unique_ptr<IPlug> otherPlug(MakePlug(InstanceInfo{}));
  otherPlug->OnParamReset(kReset);
  X11EditorWindow losing, staying;
  Open(losing, *mPlug, mHost);
  Open(staying, *otherPlug, otherHost);

  // Opened here: the host thread is then the only user of its connection.
  Display* hostConnection = XOpenDisplay(nullptr);
  ASSERT_NE(hostConnection, nullptr);
  std::atomic<bool> stop{false};
  int failedRequests = 0;
  std::thread hostThread([&] {
    while (!stop.load()) {
      XResizeWindow(hostConnection, 0x7ffff1, 10, 10);  // no such window
      XSync(hostConnection, False);
      ++failedRequests;
    }
  });

  mHost.DestroyWindowNow();
  for (int i = 0; i < 20; ++i) {
    losing.SetWindowSize(600 + i, 190);
    losing.OnTimer();
    otherPlug->SetParameterValueFromHost(kDecay, i / 20.0);
    staying.OnTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop = true;
  hostThread.join();
  XCloseDisplay(hostConnection);
  losing.Close();

  EXPECT_GT(losing.ErrorCount(), 0u);
  EXPECT_EQ(staying.ErrorCount(), 0u);
  EXPECT_GT(failedRequests, 0);
  EXPECT_EQ(handler.Count(hostConnection), failedRequests) << "the host's errors go to the host's handler";
  EXPECT_EQ(handler.Count(), failedRequests) << "no editor error reaches the host's handler";
  staying.OnTimer();
  ExpectSame(otherHost.Screenshot(),
             RenderHeadless([](IPlug& plug) { plug.SetParameterValueFromHost(kDecay, 19 / 20.0); }));
  staying.Close();
}

}  // namespace
}  // namespace viewtest
