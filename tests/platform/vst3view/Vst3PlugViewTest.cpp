// Vst3PlugViewTest.cpp — VeskNimbo's editor view in a host window on a private Xvfb server: the
// built bundle is loaded through our host library, its view is attached to a top-level window,
// screenshots are compared with the editor drawn off-screen, and XTest input drives the knobs,
// the switch, the About hot zone, the logo link and the corner handle.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IControl.h"
#include "IGraphics.h"
#include "IGraphicsEditor.h"
#include "Vst3Host.h"
#include "VeskNimbo.h"
#include "VeskNimboControls.h"
#include "EditorPictures.h"
#include "X11TestHost.h"

namespace viewtest {
namespace {

using host::ComponentHandler;
using host::Vst3Instance;
using host::PluginModule;
using namespace std::chrono_literals;

const std::string kBundle = VESK_TEST_BUNDLE;
constexpr int kWidth = 600;
constexpr int kHeight = 190;
constexpr int32 kIntMin = std::numeric_limits<int32>::min();
constexpr int32 kIntMax = std::numeric_limits<int32>::max();

uint32 AddRef(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).addRef(unknown); }
uint32 Release(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }
uint32 RefCount(void* unknown) {
  const uint32 count = AddRef(unknown);
  Release(unknown);
  return count - 1;
}
const IPlugViewVtbl& View(void* view) { return Vtbl<IPlugViewVtbl>(view); }

int OpenFileDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

// ---- Without a window: what the view reports before it opens --------------------------------

class PlugViewBasics : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    mModule = PluginModule::Load(kBundle, error);
    ASSERT_NE(mModule, nullptr) << error;
    mInstance = Vst3Instance::Create(*mModule, mModule->FindAudioModuleClass(), error);
    ASSERT_NE(mInstance, nullptr) << error;
  }
  void TearDown() override {
    mInstance.reset();
    mModule.reset();
  }
  void* CreateView(const char* name = "editor") {
    void* controller = mInstance->Controller();
    return Vtbl<IEditControllerVtbl>(controller).createView(controller, name);
  }

  std::unique_ptr<PluginModule> mModule;
  std::unique_ptr<Vst3Instance> mInstance;
};

TEST_F(PlugViewBasics, OnlyTheEditorViewForX11) {
  EXPECT_EQ(CreateView("options"), nullptr);
  EXPECT_EQ(CreateView(nullptr), nullptr);
  void* view = CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(RefCount(view), 1u);

  struct Case { const char* type; tresult want; };
  const Case cases[] = {{"X11EmbedWindowID", kResultTrue}, {"HWND", kResultFalse}, {"NSView", kResultFalse},
                        {"WaylandSurfaceID", kResultFalse}, {"", kResultFalse}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(View(view).isPlatformTypeSupported(view, c.type), c.want);
  }
  EXPECT_EQ(View(view).isPlatformTypeSupported(view, nullptr), kInvalidArgument);
  // A platform the view does not support is refused before any window is made.
  EXPECT_EQ(View(view).attached(view, reinterpret_cast<void*>(1), "HWND"), kResultFalse);

  // The view and its run-loop handlers are one object.
  for (const TUID* iid : {&kIPlugViewIID, &kIPlugViewContentScaleSupportIID, &kIEventHandlerIID, &kITimerHandlerIID}) {
    void* obj = nullptr;
    ASSERT_EQ(View(view).queryInterface(view, iid->bytes, &obj), kResultOk);
    EXPECT_EQ(RefCount(view), 2u);
    Release(obj);
  }
  // The view keeps the controller alive: the controller's count went up by one.
  void* controller = mInstance->Controller();
  const uint32 withView = RefCount(controller);
  EXPECT_EQ(Release(view), 0u);
  EXPECT_EQ(RefCount(controller), withView - 1);
}

// The host cannot resize the window (the configuration says so); the corner handle does.
// checkSizeConstraint keeps the proportions 600 : 190 and the scale range 0.5 to 4.
TEST_F(PlugViewBasics, SizesKeepTheProportionsAndTheScaleRange) {
  void* view = CreateView();
  ASSERT_NE(view, nullptr);
  ViewRect size{};
  ASSERT_EQ(View(view).getSize(view, &size), kResultOk);
  EXPECT_EQ(size.right - size.left, kWidth);
  EXPECT_EQ(size.bottom - size.top, kHeight);
  EXPECT_EQ(View(view).canResize(view), kResultFalse);

  struct Case { ViewRect in, want; };
  const Case cases[] = {
    {{0, 0, 600, 190}, {0, 0, 600, 190}},      // the editor's own size
    {{0, 0, 1200, 500}, {0, 0, 1200, 380}},    // too high: width decides, scale 2
    {{0, 0, 2000, 380}, {0, 0, 1200, 380}},    // too wide: height decides
    {{10, 20, 910, 305}, {10, 20, 910, 305}},  // scale 1.5, corner kept
    {{0, 0, 100, 100}, {0, 0, 300, 95}},       // below the range: scale 0.5
    {{0, 0, 9000, 9000}, {0, 0, 2400, 760}},   // above it: scale 4
    {{0, 0, 0, 0}, {0, 0, 300, 95}},           // an empty rectangle
    // The whole coordinate range: its sides do not fit an int (they overflowed once).
    {{kIntMin, kIntMin, kIntMax, kIntMax}, {kIntMin, kIntMin, kIntMin + 2400, kIntMin + 760}},
    // A corner at the far end: the rectangle moves back so that it still ends within the range.
    {{kIntMax - 10, kIntMax - 10, kIntMax, kIntMax}, {kIntMax - 300, kIntMax - 95, kIntMax, kIntMax}},
    {{kIntMax, kIntMax, kIntMin, kIntMin}, {kIntMax - 300, kIntMax - 95, kIntMax, kIntMax}},
  };
  for (const Case& c : cases) {
    ViewRect rect = c.in;
    SCOPED_TRACE(::testing::Message() << c.in.right << "x" << c.in.bottom);
    EXPECT_EQ(View(view).checkSizeConstraint(view, &rect), kResultTrue);
    EXPECT_EQ(rect.left, c.want.left);
    EXPECT_EQ(rect.top, c.want.top);
    EXPECT_EQ(rect.right, c.want.right);
    EXPECT_EQ(rect.bottom, c.want.bottom);
  }
  EXPECT_EQ(View(view).checkSizeConstraint(view, nullptr), kInvalidArgument);
  EXPECT_EQ(View(view).getSize(view, nullptr), kInvalidArgument);
  for (ViewRect bad : {ViewRect{0, 0, -5, 10}, ViewRect{kIntMin, kIntMin, kIntMax, kIntMax},
                       ViewRect{kIntMax, kIntMax, kIntMin, kIntMin}}) {
    SCOPED_TRACE(::testing::Message() << bad.left << ", " << bad.right);
    EXPECT_EQ(View(view).onSize(view, &bad), kInvalidArgument);
  }
  // Far from the origin, a rectangle of a size the editor can take is fine.
  ViewRect far{kIntMin, kIntMin, kIntMin + 900, kIntMin + 285};
  EXPECT_EQ(View(view).onSize(view, &far), kResultOk);
  ASSERT_EQ(View(view).getSize(view, &size), kResultOk);
  EXPECT_EQ(size.right - size.left, 900);
  EXPECT_EQ(size.bottom - size.top, 285);
  Release(view);
}

// ---- In a host window on Xvfb ---------------------------------------------------------------

class PlugViewOnX11 : public PlugViewBasics {
protected:
  void SetUp() override {
    if (XvfbServer::FindProgram().empty())
      GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): the editor window tests need an X server";
    std::string error;
    ASSERT_TRUE(mServer.Start(error)) << error;
    ASSERT_TRUE(mWindow.Open(kWidth, kHeight, error)) << error;
    // The off-screen reference and the module read the same assets, the bundle's own.
    ::setenv("VESK_RESOURCES", (kBundle + "/Contents/Resources").c_str(), 1);
    PlugViewBasics::SetUp();
  }
  void TearDown() override {
    CloseView();
    mFrame.reset();
    PlugViewBasics::TearDown();
    mWindow.Close();
    mServer.Stop();
    ::unsetenv("VESK_RESOURCES");
  }

  // The host's frame; it outlives the view the test leaves in mView.
  PlugFrame& MakeFrame(bool offerRunLoop) {
    mFrame = std::make_unique<PlugFrame>(mWindow, offerRunLoop);
    return *mFrame;
  }

  // createView, setFrame, attached to the host window, as Ardour does it.
  void* OpenView(PlugFrame& frame) {
    void* view = CreateView();
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return nullptr;
    EXPECT_EQ(View(view).setFrame(view, frame.Interface()), kResultOk);
    EXPECT_EQ(View(view).attached(view, mWindow.ParentForView(), "X11EmbedWindowID"), kResultOk);
    return view;
  }
  // Ardour's order: removed, setFrame(null), release.
  static void CloseView(void*& view) {
    if (view == nullptr) return;
    EXPECT_EQ(View(view).removed(view), kResultOk);
    View(view).setFrame(view, nullptr);
    EXPECT_EQ(Release(view), 0u);
    view = nullptr;
  }
  void CloseView() { CloseView(mView); }

  void Click(PlugFrame& frame, int x, int y) {
    mWindow.MoveTo(x, y);
    frame.Run(30ms);
    mWindow.Press();
    frame.Run(30ms);
    mWindow.Release();
    frame.Run(60ms);
  }
  // Two quick clicks at (x, y), well within the double-click time.
  void DoubleClick(PlugFrame& frame, int x, int y) {
    mWindow.MoveTo(x, y);
    frame.Run(20ms);
    mWindow.Press();
    mWindow.Release();
    frame.Run(20ms);
    mWindow.Press();
    mWindow.Release();
    frame.Run(60ms);
  }
  // A drag with the left button from (x, y) by (dx, dy), in a few steps.
  void Drag(PlugFrame& frame, int x, int y, int dx, int dy, int steps = 5) {
    mWindow.MoveTo(x, y);
    frame.Run(30ms);
    mWindow.Press();
    frame.Run(30ms);
    for (int i = 1; i <= steps; ++i) {
      mWindow.MoveTo(x + dx * i / steps, y + dy * i / steps);
      frame.Run(20ms);
    }
    mWindow.Release();
    frame.Run(60ms);
  }
  std::vector<ComponentHandler::Call>& Calls() { return mInstance->Handler().mCalls; }
  double Normalized(ParamID id) {
    void* controller = mInstance->Controller();
    return Vtbl<IEditControllerVtbl>(controller).getParamNormalized(controller, id);
  }

  XvfbServer mServer;
  HostWindow mWindow;
  std::unique_ptr<PlugFrame> mFrame;
  void* mView = nullptr;
};

TEST_F(PlugViewOnX11, ShowsTheEditorAsDrawnOffScreen) {
  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  // The run loop carries the connection and a timer at 60 frames per second.
  ASSERT_EQ(frame.mEventHandlers.size(), 1u);
  ASSERT_EQ(frame.mTimers.size(), 1u);
  EXPECT_EQ(frame.mTimers[0].milliseconds, 16u);
  EXPECT_EQ(mWindow.CountChildren(), 1);
  ViewRect size{};
  View(mView).getSize(mView, &size);
  EXPECT_EQ(size.right, kWidth);
  EXPECT_EQ(size.bottom, kHeight);

  frame.Run(150ms);
  EXPECT_GT(frame.mTimerCalls, 3);
  const Image shot = mWindow.Screenshot();
  const Image want = RenderHeadless();
  ASSERT_EQ(want.width, kWidth);
  ExpectSame(shot, want);
  EXPECT_EQ(CountColour(shot, kAboutBlue, 15, 15, 585, 175), 0) << "the About panel opens hidden";
}

// A knob drag and a switch click arrive as gestures through IComponentHandler and change the
// plug-in's values; a click in the hot zone shows the About panel.
TEST_F(PlugViewOnX11, EditsReachTheHostAndTheHotZoneOpensTheAboutPanel) {
  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);
  Calls().clear();

  // "Cutoff" (170, 60, 240, 130), a 70-unit knob: 70 pixels up is a quarter of the range.
  const double cutoffBefore = Normalized(kCutoff);
  Drag(frame, 205, 95, 0, -70);
  ASSERT_GE(Calls().size(), 3u);
  EXPECT_EQ(Calls().front().kind, ComponentHandler::Kind::kBegin);
  EXPECT_EQ(Calls().front().id, static_cast<ParamID>(kCutoff));
  EXPECT_EQ(Calls().back().kind, ComponentHandler::Kind::kEnd);
  EXPECT_EQ(Calls().back().id, static_cast<ParamID>(kCutoff));
  double lastPerformed = -1.0;
  for (const ComponentHandler::Call& call : Calls()) {
    if (call.kind != ComponentHandler::Kind::kPerform) continue;
    EXPECT_EQ(call.id, static_cast<ParamID>(kCutoff));
    EXPECT_GT(call.value, lastPerformed) << "an upward drag only raises the value";
    lastPerformed = call.value;
  }
  EXPECT_NEAR(lastPerformed, cutoffBefore + 0.25, 1e-6);
  EXPECT_NEAR(Normalized(kCutoff), lastPerformed, 1e-12);

  // "Waveform" (111, 76, 146, 115): one click, 1 -> 2.
  Calls().clear();
  Click(frame, 128, 95);
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[0].kind, ComponentHandler::Kind::kBegin);
  EXPECT_EQ(Calls()[1].kind, ComponentHandler::Kind::kPerform);
  EXPECT_EQ(Calls()[1].id, static_cast<ParamID>(kWaveform));
  EXPECT_DOUBLE_EQ(Calls()[1].value, 1.0);
  EXPECT_EQ(Calls()[2].kind, ComponentHandler::Kind::kEnd);
  EXPECT_DOUBLE_EQ(Normalized(kWaveform), 1.0);

  // The hot zone (470, 20, 550, 50) edits nothing and shows the panel at the next frame.
  Calls().clear();
  EXPECT_EQ(CountColour(mWindow.Screenshot(), kAboutBlue, 15, 15, 585, 175), 0);
  Click(frame, 510, 35);
  EXPECT_TRUE(Calls().empty());
  const Image shot = mWindow.Screenshot();
  EXPECT_GT(CountColour(shot, kAboutBlue, 15, 15, 585, 175), (570 * 160) / 2);
  const Image want = RenderHeadless(
      [](IPlug& plug) {
        plug.SetParameterValueFromHost(kCutoff, plug.GetParam(kCutoff)->GetNormalized() + 0.25);
        plug.SetParameterValueFromHost(kWaveform, 1.0);
      },
      true);
  ExpectSame(shot, want);
}

// An edit in the editor reaches the voice while audio runs: after a click on the switch the
// instance plays a square wave where an untouched twin still plays the sawtooth.
TEST_F(PlugViewOnX11, EditsReachTheVoice) {
  constexpr int32 kBlock = 256;
  ASSERT_EQ(mInstance->Setup(48000.0, kBlock, kSample64), kResultOk);
  std::string error;
  std::unique_ptr<Vst3Instance> twin = Vst3Instance::Create(*mModule, mModule->FindAudioModuleClass(), error);
  ASSERT_NE(twin, nullptr) << error;
  ASSERT_EQ(twin->Setup(48000.0, kBlock, kSample64), kResultOk);
  // The largest difference between the two instances' left outputs over a few blocks of a note.
  auto playBoth = [&](int16 pitch) {
    double largest = 0.0;
    for (Vst3Instance* instance : {mInstance.get(), twin.get()}) instance->Events().AddNoteOn(0, pitch, 1.f);
    for (int block = 0; block < 8; ++block) {
      for (Vst3Instance* instance : {mInstance.get(), twin.get()}) EXPECT_EQ(instance->ProcessBlock(kBlock), kResultOk);
      for (int i = 0; i < kBlock; ++i)
        largest = std::max(largest, std::abs(mInstance->Output64(0)[i] - twin->Output64(0)[i]));
    }
    for (Vst3Instance* instance : {mInstance.get(), twin.get()}) {
      instance->Events().AddNoteOff(0, pitch);
      instance->ProcessBlock(kBlock);
    }
    return largest;
  };

  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);
  EXPECT_EQ(playBoth(45), 0.0) << "twins play alike";
  Click(frame, 128, 95);
  EXPECT_DOUBLE_EQ(Normalized(kWaveform), 1.0);
  EXPECT_GT(playBoth(45), 0.05);
}

// Values the host sets (automation, a loaded state) move the knobs at the next frames.
TEST_F(PlugViewOnX11, HostChangesMoveTheControls) {
  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);

  void* controller = mInstance->Controller();
  Vtbl<IEditControllerVtbl>(controller).setParamNormalized(controller, kCutoff, 1.0);
  Vtbl<IEditControllerVtbl>(controller).setParamNormalized(controller, kDecay, 0.5);
  frame.Run(60ms);
  const Image automated = RenderHeadless([](IPlug& plug) {
    plug.SetParameterValueFromHost(kCutoff, 1.0);
    plug.SetParameterValueFromHost(kDecay, 0.5);
  });
  ExpectSame(mWindow.Screenshot(), automated);

  // A state saved from a fresh instance brings the defaults back, knobs included.
  std::string error;
  std::unique_ptr<Vst3Instance> fresh = Vst3Instance::Create(*mModule, mModule->FindAudioModuleClass(), error);
  ASSERT_NE(fresh, nullptr) << error;
  std::vector<uint8_t> defaults;
  ASSERT_EQ(fresh->GetState(defaults), kResultOk);
  fresh.reset();
  ASSERT_EQ(mInstance->SetState(defaults), kResultOk);
  frame.Run(60ms);
  ExpectSame(mWindow.Screenshot(), RenderHeadless());
}

// X11 has no double click: two presses close in time and place make one, which returns a knob to
// its default. Presses farther apart in time stay two single clicks.
TEST_F(PlugViewOnX11, DoubleClickIsTimeAndDistance) {
  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);
  const double accentDefault = Normalized(kAccent);
  Drag(frame, 537, 95, 0, -100);  // "Accent" (512, 70, 562, 120)
  ASSERT_GT(Normalized(kAccent), accentDefault + 0.4);
  frame.Run(500ms);  // the drag's press is no first half of a double click

  const double raised = Normalized(kAccent);
  Click(frame, 537, 95);
  frame.Run(500ms);  // beyond the double-click time
  Click(frame, 537, 95);
  EXPECT_DOUBLE_EQ(Normalized(kAccent), raised) << "two slow clicks are no double click";

  Calls().clear();
  DoubleClick(frame, 537, 95);
  EXPECT_DOUBLE_EQ(Normalized(kAccent), accentDefault);
  bool performedDefault = false;
  for (const ComponentHandler::Call& call : Calls())
    if (call.kind == ComponentHandler::Kind::kPerform && call.id == static_cast<ParamID>(kAccent))
      performedDefault = call.value == accentDefault;
  EXPECT_TRUE(performedDefault) << "the host hears the return to the default";
}

// The corner handle scales the drawing and asks the host for room; the scale stays for the next
// opening; a double click on the handle returns to 600 x 190.
TEST_F(PlugViewOnX11, CornerHandleResizesThroughTheHost) {
  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);

  // From (590, 180) to (885, 270): both ratios 1.5.
  Drag(frame, 590, 180, 295, 90, 6);
  ASSERT_FALSE(frame.mResizeRequests.empty());
  const ViewRect last = frame.mResizeRequests.back();
  EXPECT_EQ(last.right - last.left, 900);
  EXPECT_EQ(last.bottom - last.top, 285);
  ViewRect size{};
  View(mView).getSize(mView, &size);
  EXPECT_EQ(size.right, 900);
  EXPECT_EQ(size.bottom, 285);
  mWindow.MoveTo(300, 10);  // off the handle, which shows its rest colour again
  frame.Run(50ms);
  const Image big = mWindow.Screenshot();
  ASSERT_EQ(big.width, 900);
  const Image want = RenderHeadless([](IPlug& plug) { plug.mLastWidth = kWidth, plug.mLastHeight = kHeight, plug.mLastScale = 1.5f; });
  ExpectSame(big, want);

  // Closed and opened again: the size of the last closing.
  CloseView();
  mWindow.Resize(kWidth, kHeight);
  void* view = CreateView();
  ASSERT_NE(view, nullptr);
  View(view).getSize(view, &size);
  EXPECT_EQ(size.right, 900);
  EXPECT_EQ(size.bottom, 285);
  Release(view);
  mView = OpenView(frame);
  mWindow.Resize(900, 285);
  frame.Run(50ms);

  // Double click on the handle, now at (875 … 897, 260 … 282) in pixels.
  frame.mResizeRequests.clear();
  DoubleClick(frame, 890, 278);
  ASSERT_FALSE(frame.mResizeRequests.empty());
  EXPECT_EQ(frame.mResizeRequests.back().right, kWidth);
  EXPECT_EQ(frame.mResizeRequests.back().bottom, kHeight);
}

// The wheel turns a knob by a hundredth of its range per notch, each notch one gesture.
TEST_F(PlugViewOnX11, WheelTurnsAKnob) {
  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);
  const double before = Normalized(kTune);  // "Tune" (38, 70, 88, 120)
  mWindow.MoveTo(63, 95);
  frame.Run(30ms);
  Calls().clear();
  for (int notch = 0; notch < 2; ++notch) {
    mWindow.Press(4);
    mWindow.Release(4);
  }
  frame.Run(60ms);
  EXPECT_NEAR(Normalized(kTune), before + 0.02, 1e-9);
  const ComponentHandler::Kind kinds[] = {ComponentHandler::Kind::kBegin, ComponentHandler::Kind::kPerform,
                                          ComponentHandler::Kind::kEnd};
  ASSERT_EQ(Calls().size(), 6u);
  for (size_t i = 0; i < Calls().size(); ++i) {
    EXPECT_EQ(Calls()[i].kind, kinds[i % 3]) << "call " << i;
    EXPECT_EQ(Calls()[i].id, static_cast<ParamID>(kTune));
  }
  mWindow.Press(5);
  mWindow.Release(5);
  frame.Run(60ms);
  EXPECT_NEAR(Normalized(kTune), before + 0.01, 1e-9);
}

// The cursor follows the controls: the arrow over the background, the pointing hand over the
// logo's link and the About hot zone, the corner cursor over the handle.
TEST_F(PlugViewOnX11, CursorFollowsTheControls) {
  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);
  auto cursorAt = [&](int x, int y) {
    mWindow.MoveTo(x, y);
    frame.Run(40ms);
    return mWindow.CursorSerial();
  };
  const unsigned long arrow = cursorAt(300, 10);
  const unsigned long hand = cursorAt(99, 37);
  EXPECT_NE(hand, arrow);
  EXPECT_EQ(cursorAt(300, 10), arrow);
  EXPECT_EQ(cursorAt(510, 35), hand);
  const unsigned long corner = cursorAt(590, 180);
  EXPECT_NE(corner, arrow);
  EXPECT_NE(corner, hand);
  EXPECT_EQ(cursorAt(300, 180), arrow);
}

// A host's content scale (HiDPI) scales the editor: the double-resolution pictures, twice the
// pixels, and a resize request when it changes while open.
TEST_F(PlugViewOnX11, ContentScaleFactorScalesTheEditor) {
  PlugFrame& frame = MakeFrame(true);
  mView = CreateView();
  ASSERT_NE(mView, nullptr);
  void* scaling = nullptr;
  ASSERT_EQ(View(mView).queryInterface(mView, kIPlugViewContentScaleSupportIID.bytes, &scaling), kResultOk);
  const IPlugViewContentScaleSupportVtbl& scale = Vtbl<IPlugViewContentScaleSupportVtbl>(scaling);
  for (float bad : {0.f, -1.f, std::nanf(""), 100.f}) EXPECT_EQ(scale.setContentScaleFactor(scaling, bad), kInvalidArgument);
  EXPECT_EQ(scale.setContentScaleFactor(scaling, 2.f), kResultTrue);
  ViewRect size{};
  View(mView).getSize(mView, &size);
  EXPECT_EQ(size.right, 2 * kWidth);
  EXPECT_EQ(size.bottom, 2 * kHeight);

  mWindow.Resize(2 * kWidth, 2 * kHeight);
  View(mView).setFrame(mView, frame.Interface());
  ASSERT_EQ(View(mView).attached(mView, mWindow.ParentForView(), "X11EmbedWindowID"), kResultOk);
  frame.Run(80ms);
  ExpectSame(mWindow.Screenshot(), RenderHeadless(nullptr, false, 2.f));

  EXPECT_EQ(scale.setContentScaleFactor(scaling, 1.f), kResultTrue);
  ASSERT_FALSE(frame.mResizeRequests.empty());
  EXPECT_EQ(frame.mResizeRequests.back().right, kWidth);
  EXPECT_EQ(frame.mResizeRequests.back().bottom, kHeight);
  Release(scaling);
}

// A host that destroys its window before it calls removed: the view notices, draws no more and
// closes without an X error (which would end this process).
TEST_F(PlugViewOnX11, SurvivesTheHostWindowGoingFirst) {
  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);
  mWindow.DestroyWindowNow();
  frame.Run(80ms);
  void* controller = mInstance->Controller();
  Vtbl<IEditControllerVtbl>(controller).setParamNormalized(controller, kCutoff, 1.0);  // a frame to draw
  frame.Run(80ms);
  CloseView();
}

// A host that destroys its window while the editor is open, and only then calls the view: every
// call that reaches the X server with the editor's window (a resize, a copy of the drawing, the
// cursor, the events) fails there. Those errors once went to Xlib's default handler, which ends
// the host. Each case runs under Xlib's default handler (this process would end) and under a
// handler that records what reaches it (nothing may). An exposure waits before each destruction:
// handled after it, it would copy the drawing into the destroyed window. The call comes once
// before the editor can have read the DestroyNotify and once after.
TEST_F(PlugViewOnX11, CallsAfterTheHostDestroyedItsWindowEndNothing) {
  using Call = std::function<void(void* view, PlugFrame& frame)>;
  struct Case { const char* name; bool runLoop; Call call; };
  const Case cases[] = {
    {"onSize, the size it has", true, [](void* view, PlugFrame&) {
       ViewRect rect{0, 0, kWidth, kHeight};
       View(view).onSize(view, &rect);
     }},
    {"onSize, a new size", true, [](void* view, PlugFrame&) {
       ViewRect rect{0, 0, 900, 285};
       View(view).onSize(view, &rect);
     }},
    {"onWheel", false, [](void* view, PlugFrame&) { View(view).onWheel(view, 1.f); }},
    {"getSize", false, [](void* view, PlugFrame&) {
       ViewRect size{};
       View(view).getSize(view, &size);
     }},
    {"onFocus", false, [](void* view, PlugFrame&) { View(view).onFocus(view, 1); }},
    {"a timer tick", true, [](void*, PlugFrame& frame) {
       ASSERT_EQ(frame.mTimers.size(), 1u);
       void* timer = frame.mTimers[0].handler;
       Vtbl<ITimerHandlerVtbl>(timer).onTimer(timer);
     }},
    {"the connection readable", true, [](void*, PlugFrame& frame) {
       ASSERT_EQ(frame.mEventHandlers.size(), 1u);
       void* handler = frame.mEventHandlers[0].handler;
       Vtbl<IEventHandlerVtbl>(handler).onFDIsSet(handler, frame.mEventHandlers[0].fd);
     }},
  };
  void* controller = mInstance->Controller();
  double cutoff = 0.0;
  for (HostErrorHandler::Kind kind : {HostErrorHandler::Kind::kXlibDefault, HostErrorHandler::Kind::kRecord}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (kind == HostErrorHandler::Kind::kRecord ? ", recorded" : ""));
      HostErrorHandler handler(kind);
      std::string error;
      ASSERT_TRUE(mWindow.Open(kWidth, kHeight, error)) << error;
      PlugFrame& frame = MakeFrame(c.runLoop);
      mView = OpenView(frame);
      ASSERT_NE(mView, nullptr);
      frame.Run(30ms);
      cutoff += 0.05;  // a change the next frame draws
      Vtbl<IEditControllerVtbl>(controller).setParamNormalized(controller, kCutoff, cutoff);
      mWindow.ExposeChild();
      mWindow.DestroyWindowNow();
      c.call(mView, frame);
      frame.Run(30ms);
      c.call(mView, frame);
      CloseView();
      EXPECT_EQ(handler.Count(), 0);
    }
  }
  // The module goes on working: a new window gets the editor (at its own size again: one case
  // scaled it).
  std::string error;
  ASSERT_TRUE(mWindow.Open(kWidth, kHeight, error)) << error;
  PlugFrame& frame = MakeFrame(true);
  mView = CreateView();
  ASSERT_NE(mView, nullptr);
  ViewRect own{0, 0, kWidth, kHeight};
  EXPECT_EQ(View(mView).onSize(mView, &own), kResultOk);
  View(mView).setFrame(mView, frame.Interface());
  ASSERT_EQ(View(mView).attached(mView, mWindow.ParentForView(), "X11EmbedWindowID"), kResultOk);
  frame.Run(50ms);
  ExpectSame(mWindow.Screenshot(),
             RenderHeadless([cutoff](IPlug& plug) { plug.SetParameterValueFromHost(kCutoff, cutoff); }));
}

// A host that refuses to resize: the editor's window takes the new size by itself (the host's
// window may cut it), so the drawing is never shown cut or stretched.
TEST_F(PlugViewOnX11, WithoutRoomFromTheHostTheWindowResizesItself) {
  PlugFrame& frame = MakeFrame(true);
  frame.mRefuseResize = true;
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);
  Drag(frame, 590, 180, 295, 90, 6);
  ASSERT_FALSE(frame.mResizeRequests.empty());
  int width = 0, height = 0;
  mWindow.ChildSize(width, height);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 285);
  EXPECT_EQ(mWindow.Width(), kWidth) << "the host's window kept its size";
}

// A host with no run loop: the view draws when it is attached and does its event and frame work
// in the host's calls.
TEST_F(PlugViewOnX11, WorksWithoutARunLoop) {
  PlugFrame& frame = MakeFrame(false);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  EXPECT_TRUE(frame.mEventHandlers.empty());
  ExpectSame(mWindow.Screenshot(), RenderHeadless());

  Calls().clear();
  mWindow.MoveTo(128, 95);
  mWindow.Press();
  mWindow.Release();
  ViewRect size{};
  for (int i = 0; i < 20 && Calls().size() < 3; ++i) {
    frame.Run(10ms);
    View(mView).getSize(mView, &size);  // a host call: pending events are handled in it
  }
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[1].id, static_cast<ParamID>(kWaveform));
  EXPECT_DOUBLE_EQ(Normalized(kWaveform), 1.0);
  View(mView).onFocus(mView, 1);
  const Image want = RenderHeadless([](IPlug& plug) { plug.SetParameterValueFromHost(kWaveform, 1.0); });
  ExpectSame(mWindow.Screenshot(), want);
}

// Bad parents never crash the host: attached refuses them, and the view opens fine afterwards.
TEST_F(PlugViewOnX11, RefusesAParentThatIsNoWindow) {
  PlugFrame& frame = MakeFrame(true);
  void* view = CreateView();
  ASSERT_NE(view, nullptr);
  View(view).setFrame(view, frame.Interface());
  EXPECT_EQ(View(view).attached(view, reinterpret_cast<void*>(uintptr_t{0x7ffff1}), "X11EmbedWindowID"), kResultFalse);
  EXPECT_EQ(View(view).attached(view, nullptr, "X11EmbedWindowID"), kInvalidArgument);
  EXPECT_EQ(View(view).removed(view), kResultFalse);
  EXPECT_TRUE(frame.mEventHandlers.empty());
  ASSERT_EQ(View(view).attached(view, mWindow.ParentForView(), "X11EmbedWindowID"), kResultOk);
  EXPECT_EQ(View(view).attached(view, mWindow.ParentForView(), "X11EmbedWindowID"), kResultFalse)
      << "attached twice";
  // Closed, the same view opens again.
  EXPECT_EQ(View(view).removed(view), kResultOk);
  EXPECT_EQ(mWindow.CountChildren(), 0);
  ASSERT_EQ(View(view).attached(view, mWindow.ParentForView(), "X11EmbedWindowID"), kResultOk);
  frame.Run(50ms);
  ExpectSame(mWindow.Screenshot(), RenderHeadless());
  mView = view;
}

// Every opening makes a new window, graphics context and connection; every closing gives them
// back: no child window, descriptor, run-loop registration or reference stays (and the
// sanitizer build's leak check sees no memory stay). The About panel starts hidden each time.
TEST_F(PlugViewOnX11, OpeningAndClosingFiftyTimesLeavesNothing) {
  PlugFrame& frame = MakeFrame(true);
  void* controller = mInstance->Controller();
  const uint32 controllerRefs = RefCount(controller);
  // One round first: libraries set up their process-wide state once.
  void* view = OpenView(frame);
  frame.Run(10ms);
  CloseView(view);
  const int descriptors = OpenFileDescriptors();

  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    view = OpenView(frame);
    ASSERT_NE(view, nullptr);
    if (round % 10 == 0) {
      Click(frame, 510, 35);  // show the About panel; the next opening hides it again
      EXPECT_GT(CountColour(mWindow.Screenshot(), kAboutBlue, 15, 15, 585, 175), 0);
    } else {
      frame.Run(5ms);
    }
    CloseView(view);
    EXPECT_EQ(mWindow.CountChildren(), 0);
    EXPECT_TRUE(frame.mEventHandlers.empty());
    EXPECT_TRUE(frame.mTimers.empty());
  }
  EXPECT_EQ(OpenFileDescriptors(), descriptors);
  EXPECT_EQ(RefCount(frame.Interface()), 1u);
  EXPECT_EQ(RefCount(controller), controllerRefs);
  view = OpenView(frame);
  frame.Run(50ms);
  EXPECT_EQ(CountColour(mWindow.Screenshot(), kAboutBlue, 15, 15, 585, 175), 0);
  mView = view;
}

// The logo's link and the About panel's two links open the browser from inside the host:
// xdg-open is started with the address (a stand-in on PATH records it).
TEST_F(PlugViewOnX11, LinksOpenTheBrowser) {
  // Where the panel's links lie, from the panel itself.
  IRECT link1, link2;
  {
    std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
    IEditorSession session(*plug);
    auto* about = dynamic_cast<AboutControl*>(session.GetGraphics()->GetControlWithTag(0));
    ASSERT_NE(about, nullptr);
    link1 = about->GetLink1Rect();
    link2 = about->GetLink2Rect();
  }
  const std::string dir = ::testing::TempDir() + "vst3view-xdg-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string record = dir + "/opened";
  {
    std::ofstream script(dir + "/xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
  }
  std::filesystem::permissions(dir + "/xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (dir + ":" + path).c_str(), 1);

  PlugFrame& frame = MakeFrame(true);
  mView = OpenView(frame);
  ASSERT_NE(mView, nullptr);
  frame.Run(50ms);
  // The addresses opened so far, once the stand-in has written the expected number of lines.
  auto opened = [&](size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 50 && lines.size() < count; ++i) {
      frame.Run(20ms);
      lines.clear();
      std::ifstream in(record);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
  };
  Click(frame, 99, 37);  // the logo (49, 30, 149, 45)
  EXPECT_EQ(opened(1), std::vector<std::string>({kMakerWebSite}));
  Click(frame, 510, 35);  // the hot zone: the panel and its links
  Click(frame, static_cast<int>(link1.MW()), static_cast<int>(link1.MH()));
  frame.Run(450ms);  // no double click with the next
  Click(frame, static_cast<int>(link2.MW()), static_cast<int>(link2.MH()));
  EXPECT_EQ(opened(3), std::vector<std::string>({kMakerWebSite, kMakerWebSite, kProductPage}));
  EXPECT_GT(CountColour(mWindow.Screenshot(), kAboutBlue, 15, 15, 585, 175), 0) << "the links leave the panel shown";
  ::setenv("PATH", path.c_str(), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace viewtest
