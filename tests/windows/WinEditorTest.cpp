// WinEditorTest.cpp — VeskNimbo's editor in the Windows module as a Windows host shows it, run under
// Wine with a display: the module is loaded through our own VST 3 host code, its view is attached
// to a top-level window with "HWND", the client area is captured with BitBlt and compared with the
// Linux drawing layer's picture of the same state, and real input (SendInput) drives the knobs,
// the About hot zone, the wheel, double clicks and the corner handle.
//
//   vesk_win_editor_tests.exe --bundle=<VeskNimbo.vst3> --references=<folder> [--captures=<folder>]
//                             [--browser-record=<file>] [gtest options]
//
// --references holds the Linux pictures (vesk_editor_references); --captures receives the window's
// pictures (PPM) of the main states, and of every failed comparison; --browser-record is the file
// a stand-in for the desktop's browser launcher writes the addresses it is given to (Wine passes
// ShellExecute's web addresses on to xdg-open).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Vst3Host.h"

namespace {

using namespace vst3;
using host::ComponentHandler;
using host::Vst3Instance;
using host::PluginModule;

std::string gBundle;
std::string gReferences;
std::string gCaptures;
std::string gBrowserRecord;

constexpr int kWidth = 600;
constexpr int kHeight = 190;
constexpr uint32_t kAboutBlue = 0x2B7CB3;
// Two drawing libraries rasterise alike but not to the bit: a pixel agrees when no channel differs
// by more than 8, and 95% of the pixels must agree.
constexpr int kChannelTolerance = 8;
constexpr double kAgreeingShare = 0.95;
// Where the host window's client area sits on the screen: room above it for a drag that leaves
// the window, and room beside it for the corner handle.
constexpr int kClientLeft = 200;
constexpr int kClientTop = 500;

// ---- Pictures ------------------------------------------------------------------------------

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

bool ReadPPM(const std::string& path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> image.width >> image.height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  in.get();
  image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (uint32_t& p : image.rgb) {
    unsigned char c[3];
    if (!in.read(reinterpret_cast<char*>(c), 3)) return false;
    p = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  }
  return true;
}

void WritePPM(const std::string& path, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (uint32_t p : image.rgb) out << static_cast<char>(p >> 16) << static_cast<char>(p >> 8) << static_cast<char>(p);
}

void KeepCapture(const Image& image, const std::string& name) {
  if (!gCaptures.empty()) WritePPM(gCaptures + "/" + name + ".ppm", image);
}

Image Reference(const std::string& name) {
  Image image;
  EXPECT_TRUE(ReadPPM(gReferences + "/" + name + ".ppm", image)) << "no reference picture " << name;
  return image;
}

int ChannelDifference(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 24; shift += 8)
    largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)));
  return largest;
}

// The window's picture agrees with the Linux one: same size, 95% of the pixels within 8 per
// channel. On failure both are kept in the captures folder.
void ExpectAlike(const Image& shot, const Image& want, const std::string& name) {
  ASSERT_EQ(shot.width, want.width);
  ASSERT_EQ(shot.height, want.height);
  size_t agreeing = 0;
  for (size_t i = 0; i < shot.rgb.size(); ++i)
    if (ChannelDifference(shot.rgb[i], want.rgb[i]) <= kChannelTolerance) ++agreeing;
  const double share = static_cast<double>(agreeing) / static_cast<double>(shot.rgb.size());
  EXPECT_GE(share, kAgreeingShare) << name << ": " << share * 100.0 << "% of the pixels agree";
  if (share < kAgreeingShare) {
    KeepCapture(shot, name + "-window");
    KeepCapture(want, name + "-linux");
  }
}

int CountColour(const Image& image, uint32_t rgb, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
      if (image.At(x, y) == rgb) ++count;
  return count;
}

// ---- The host's side: a message loop, a top-level window, input -------------------------------

// Runs the thread's message loop for a while (the editor's timer and painting happen in it).
void Pump(int milliseconds) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// The framed top-level window of the whole run, its client area at (kClientLeft, kClientTop) and
// large enough for the editor at scale 2 and for the corner handle's drag.
HWND TopLevel() {
  static const HWND window = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = L"VeskTestHost";
    RegisterClassW(&windowClass);
    RECT frame{0, 0, 1300, 600};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND top = CreateWindowExW(0, L"VeskTestHost", L"Plug-in editor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               kClientLeft + frame.left, kClientTop + frame.top, frame.right - frame.left,
                               frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    Pump(100);
    return top;
  }();
  return window;
}

// The host's editor window: a container (a child window, as hosts embed plug-in views) inside one
// framed top-level window that lives as long as the program. With no window manager on the test's
// display, Wine waits two seconds for one whenever a framed top-level window goes; a container
// goes at once. The container's client area is where the view opens, at (kClientLeft, kClientTop)
// on the screen.
class HostWindow {
public:
  HostWindow() {
    mWindow = CreateWindowExW(0, L"VeskTestHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth, kHeight,
                              TopLevel(), nullptr, GetModuleHandleW(nullptr), nullptr);
    Pump(20);
  }
  ~HostWindow() { Destroy(); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return mWindow; }
  void* ParentForView() const { return mWindow; }

  void ResizeClient(int width, int height) {
    SetWindowPos(mWindow, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
  int ClientWidth() const {
    RECT r{};
    GetClientRect(mWindow, &r);
    return r.right;
  }
  int ClientHeight() const {
    RECT r{};
    GetClientRect(mWindow, &r);
    return r.bottom;
  }

  // The client area as the screen shows it, the editor's child window included.
  Image Capture() {
    Pump(60);  // the last frame painted
    Image image;
    image.width = ClientWidth();
    image.height = ClientHeight();
    HDC windowDC = GetDC(mWindow);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memoryDC, dib);
    BitBlt(memoryDC, 0, 0, image.width, image.height, windowDC, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    image.rgb.assign(pixels, pixels + static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (uint32_t& p : image.rgb) p &= 0xFFFFFFu;
    SelectObject(memoryDC, previous);
    DeleteObject(dib);
    DeleteDC(memoryDC);
    ReleaseDC(mWindow, windowDC);
    return image;
  }

  int CountChildren() const {
    int count = 0;
    for (HWND child = GetWindow(mWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) ++count;
    return count;
  }
  HWND Child() const { return GetWindow(mWindow, GW_CHILD); }

  void Destroy() {
    if (mWindow != nullptr) DestroyWindow(mWindow);
    mWindow = nullptr;
  }

private:
  HWND mWindow = nullptr;
};

// Real input through SendInput; positions in the host window's client coordinates.
void SendMouse(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(input));
}

void MoveTo(const HostWindow& host, int x, int y, int settleMs = 25) {
  POINT point{x, y};
  ClientToScreen(host.Handle(), &point);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // Absolute positions run from 0 to 65535 over the screen; rounding up lands on the pixel.
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (point.x * 65536 + width - 1) / width,
            (point.y * 65536 + height - 1) / height);
  Pump(settleMs);
}

void Press() { SendMouse(MOUSEEVENTF_LEFTDOWN); }
void Release() { SendMouse(MOUSEEVENTF_LEFTUP); }

void Click(const HostWindow& host, int x, int y) {
  MoveTo(host, x, y);
  Press();
  Pump(20);
  Release();
  Pump(60);
}

void DoubleClick(const HostWindow& host, int x, int y) {
  MoveTo(host, x, y);
  Press();
  Release();
  Pump(20);
  Press();
  Release();
  Pump(60);
}

void Drag(const HostWindow& host, int x, int y, int dx, int dy, int steps = 6) {
  MoveTo(host, x, y);
  Press();
  Pump(25);
  for (int i = 1; i <= steps; ++i) MoveTo(host, x + dx * i / steps, y + dy * i / steps, 20);
  Release();
  Pump(60);
}

// No double click out of two separate clicks at one place.
void WaitOutDoubleClickTime() { Pump(static_cast<int>(GetDoubleClickTime()) + 50); }

// IPlugFrame: resizeView resizes the host window and answers with the view's onSize, as hosts do.
class PlugFrame : public host::CountedObject {
public:
  explicit PlugFrame(HostWindow& window) : mWindow(window), mFrame{&kVtbl, this} {}
  void* Interface() { return &mFrame; }

  std::vector<ViewRect> mResizeRequests;

private:
  static PlugFrame* Self(void* self) { return OwnerOf<PlugFrame>(self); }
  static tresult QueryInterface(void* self, vst3::IID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!SameIID(iid, kFUnknownIID) && !SameIID(iid, kIPlugFrameIID)) return kNoInterface;
    *obj = self;
    Self(self)->CountedObject::AddRef();
    return kResultOk;
  }
  static uint32 AddRef(void* self) { return Self(self)->CountedObject::AddRef(); }
  static uint32 Release(void* self) { return Self(self)->CountedObject::Release(); }
  static tresult ResizeView(void* self, void* view, ViewRect* size) {
    if (view == nullptr || size == nullptr) return kInvalidArgument;
    PlugFrame& frame = *Self(self);
    frame.mResizeRequests.push_back(*size);
    frame.mWindow.ResizeClient(size->right - size->left, size->bottom - size->top);
    return Vtbl<IPlugViewVtbl>(view).onSize(view, size);
  }
  static const IPlugFrameVtbl kVtbl;

  HostWindow& mWindow;
  InterfaceSlot<PlugFrame> mFrame;
};

const IPlugFrameVtbl PlugFrame::kVtbl = {QueryInterface, AddRef, Release, ResizeView};

const IPlugViewVtbl& View(void* view) { return Vtbl<IPlugViewVtbl>(view); }
uint32 ReleaseOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }

// Handles the process holds, of GDI and of USER. Wine's GetGuiResources answers 0: there the live
// GDI objects are counted in the handle table (a handle with no generation bits finds its entry
// whatever generation it has) and the USER objects are this process's windows, which is what the
// editor makes of them.
int LiveGdiObjects() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported != 0) return static_cast<int>(reported);
  int count = 0;
  for (ULONG_PTR index = 1; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++count;
  return count;
}

int LiveUserObjects() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (reported != 0) return static_cast<int>(reported);
  struct Counter {
    int windows = 0;
    static BOOL CALLBACK Child(HWND, LPARAM data) {
      ++reinterpret_cast<Counter*>(data)->windows;
      return TRUE;
    }
    static BOOL CALLBACK TopLevel(HWND window, LPARAM data) {
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      if (process != GetCurrentProcessId()) return TRUE;
      ++reinterpret_cast<Counter*>(data)->windows;
      EnumChildWindows(window, Child, data);  // every descendant
      return TRUE;
    }
  } counter;
  EnumWindows(Counter::TopLevel, reinterpret_cast<LPARAM>(&counter));
  for (HWND message = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); message != nullptr;
       message = FindWindowExW(HWND_MESSAGE, message, nullptr, nullptr))
    Counter::TopLevel(message, reinterpret_cast<LPARAM>(&counter));
  return counter.windows;
}

// ---- The fixture: the module, one instance, a host window --------------------------------------

class WinEditor : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    mModule = PluginModule::Load(gBundle, error);
    ASSERT_NE(mModule, nullptr) << error;
    mInstance = Vst3Instance::Create(*mModule, mModule->FindAudioModuleClass(), error);
    ASSERT_NE(mInstance, nullptr) << error;
    mHost = std::make_unique<HostWindow>();
    ASSERT_NE(mHost->Handle(), nullptr);
    mFrame = std::make_unique<PlugFrame>(*mHost);
  }
  void TearDown() override {
    CloseView(mView);
    mFrame.reset();
    mHost.reset();
    mInstance.reset();
    mModule.reset();
    MoveAway();
  }

  void* CreateView() {
    void* controller = mInstance->Controller();
    return Vtbl<IEditControllerVtbl>(controller).createView(controller, "editor");
  }
  // createView, setFrame, attached to the host window.
  void* OpenView() {
    void* view = CreateView();
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return nullptr;
    EXPECT_EQ(View(view).setFrame(view, mFrame->Interface()), kResultOk);
    EXPECT_EQ(View(view).attached(view, mHost->ParentForView(), "HWND"), kResultOk);
    Pump(50);
    return view;
  }
  static void CloseView(void*& view) {
    if (view == nullptr) return;
    View(view).removed(view);
    View(view).setFrame(view, nullptr);
    EXPECT_EQ(ReleaseOf(view), 0u);
    view = nullptr;
  }
  // The pointer far from every window of the test.
  void MoveAway() { SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 65535, 0); }

  ParamID Param(const char* name) { return mInstance->FindParameter(name); }
  double Normalized(ParamID id) {
    void* controller = mInstance->Controller();
    return Vtbl<IEditControllerVtbl>(controller).getParamNormalized(controller, id);
  }
  void SetFromHost(ParamID id, double value) {
    void* controller = mInstance->Controller();
    Vtbl<IEditControllerVtbl>(controller).setParamNormalized(controller, id, value);
  }
  std::vector<ComponentHandler::Call>& Calls() { return mInstance->Handler().mCalls; }

  std::unique_ptr<PluginModule> mModule;
  std::unique_ptr<Vst3Instance> mInstance;
  std::unique_ptr<HostWindow> mHost;
  std::unique_ptr<PlugFrame> mFrame;
  void* mView = nullptr;
};

// ---- The view and the picture ------------------------------------------------------------------

TEST_F(WinEditor, OffersAnEditorForAnHWNDOnly) {
  void* view = CreateView();
  ASSERT_NE(view, nullptr) << "the Windows module has an editor";
  EXPECT_EQ(View(view).isPlatformTypeSupported(view, "HWND"), kResultTrue);
  EXPECT_EQ(View(view).isPlatformTypeSupported(view, "X11EmbedWindowID"), kResultFalse);
  EXPECT_EQ(View(view).isPlatformTypeSupported(view, "NSView"), kResultFalse);
  EXPECT_EQ(View(view).attached(view, mHost->ParentForView(), "X11EmbedWindowID"), kResultFalse);
  // A parent that is no window is refused, and nothing is left behind.
  EXPECT_EQ(View(view).attached(view, reinterpret_cast<void*>(uintptr_t{0x7ffff1}), "HWND"), kResultFalse);
  EXPECT_EQ(View(view).removed(view), kResultFalse);
  EXPECT_EQ(ReleaseOf(view), 0u);
}

TEST_F(WinEditor, DrawsWhatTheLinuxEditorDrawsAtScaleOne) {
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  EXPECT_EQ(mHost->CountChildren(), 1);
  ViewRect size{};
  View(mView).getSize(mView, &size);
  EXPECT_EQ(size.right - size.left, kWidth);
  EXPECT_EQ(size.bottom - size.top, kHeight);
  const Image shot = mHost->Capture();
  KeepCapture(shot, "editor@1");
  ExpectAlike(shot, Reference("default@1"), "default@1");
  EXPECT_EQ(CountColour(shot, kAboutBlue, 15, 15, 585, 175), 0) << "the About panel opens hidden";
}

TEST_F(WinEditor, DrawsWhatTheLinuxEditorDrawsAtContentScaleTwo) {
  void* view = CreateView();
  ASSERT_NE(view, nullptr);
  void* scaling = nullptr;
  ASSERT_EQ(View(view).queryInterface(view, kIPlugViewContentScaleSupportIID.bytes, &scaling), kResultOk);
  EXPECT_EQ(Vtbl<IPlugViewContentScaleSupportVtbl>(scaling).setContentScaleFactor(scaling, 2.f), kResultTrue);
  ReleaseOf(scaling);
  ViewRect size{};
  View(view).getSize(view, &size);
  ASSERT_EQ(size.right, 2 * kWidth);
  ASSERT_EQ(size.bottom, 2 * kHeight);
  mHost->ResizeClient(2 * kWidth, 2 * kHeight);
  View(view).setFrame(view, mFrame->Interface());
  ASSERT_EQ(View(view).attached(view, mHost->ParentForView(), "HWND"), kResultOk);
  mView = view;
  const Image shot = mHost->Capture();
  KeepCapture(shot, "editor@2");
  ExpectAlike(shot, Reference("default@2"), "default@2");

  // A new content scale while open: the drawing follows and the host is asked for its size.
  ASSERT_EQ(View(view).queryInterface(view, kIPlugViewContentScaleSupportIID.bytes, &scaling), kResultOk);
  EXPECT_EQ(Vtbl<IPlugViewContentScaleSupportVtbl>(scaling).setContentScaleFactor(scaling, 1.f), kResultTrue);
  ReleaseOf(scaling);
  ASSERT_FALSE(mFrame->mResizeRequests.empty());
  EXPECT_EQ(mFrame->mResizeRequests.back().right, kWidth);
  EXPECT_EQ(mFrame->mResizeRequests.back().bottom, kHeight);
  ExpectAlike(mHost->Capture(), Reference("default@1"), "default@2-then-1");
}

// ---- Input -------------------------------------------------------------------------------------

// "Cutoff" (170, 60, 240, 130), a 70-unit knob, from its minimum: a drag up by four of its heights
// (and on, out of the window: the window holds the mouse) sweeps it to the maximum in one gesture.
TEST_F(WinEditor, KnobDragSendsOneGestureFromMinimumToMaximum) {
  const ParamID cutoff = Param("Cutoff");
  ASSERT_NE(cutoff, kNoParamId);
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  SetFromHost(cutoff, 0.0);
  Pump(60);  // the knob follows at the next frame
  Calls().clear();

  Drag(*mHost, 205, 95, 0, -320, 8);
  ASSERT_GE(Calls().size(), 3u);
  EXPECT_EQ(Calls().front().kind, ComponentHandler::Kind::kBegin);
  EXPECT_EQ(Calls().front().id, cutoff);
  EXPECT_EQ(Calls().back().kind, ComponentHandler::Kind::kEnd);
  EXPECT_EQ(Calls().back().id, cutoff);
  std::vector<double> performed;
  for (const ComponentHandler::Call& call : Calls()) {
    EXPECT_NE(call.kind, ComponentHandler::Kind::kRestart);
    if (call.kind == ComponentHandler::Kind::kPerform) {
      EXPECT_EQ(call.id, cutoff);
      performed.push_back(call.value);
    }
  }
  ASSERT_GE(performed.size(), 4u);
  EXPECT_GT(performed.front(), 0.0);
  EXPECT_LT(performed.front(), 0.25);
  EXPECT_TRUE(std::is_sorted(performed.begin(), performed.end())) << "an upward drag only raises the value";
  EXPECT_DOUBLE_EQ(performed.back(), 1.0);
  EXPECT_DOUBLE_EQ(Normalized(cutoff), 1.0);
  EXPECT_NE(GetFocus(), mHost->Child()) << "the editor leaves the keyboard to the host";
}

TEST_F(WinEditor, TitleClickShowsTheAboutPanelAndAClickElsewhereHidesIt) {
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  Calls().clear();
  Click(*mHost, 510, 35);  // the hot zone over the title (470, 20, 550, 50)
  EXPECT_TRUE(Calls().empty()) << "the hot zone edits nothing";
  const Image shown = mHost->Capture();
  KeepCapture(shown, "about@1");
  EXPECT_GT(CountColour(shown, kAboutBlue, 15, 15, 585, 175), (570 * 160) / 2);
  EXPECT_EQ(CountColour(shown, kAboutBlue, 0, 0, kWidth, 15), 0) << "the panel stays inside its bounds";
  EXPECT_EQ(CountColour(shown, kAboutBlue, 0, 175, kWidth, kHeight), 0);
  ExpectAlike(shown, Reference("about@1"), "about@1");

  Click(*mHost, 300, 160);  // on the panel, outside both links
  EXPECT_EQ(CountColour(mHost->Capture(), kAboutBlue, 15, 15, 585, 175), 0);
}

// The cursor follows the controls: the hand over the hot zone and the logo's link, the corner
// cursor over the handle, the arrow elsewhere.
TEST_F(WinEditor, CursorIsTheHandOverTheHotZoneAndTheLogo) {
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  const HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  const HCURSOR hand = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
  const HCURSOR corner = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZENWSE));
  auto cursorAt = [&](int x, int y) {
    MoveTo(*mHost, x, y, 40);
    return GetCursor();
  };
  EXPECT_EQ(cursorAt(300, 10), arrow);
  EXPECT_EQ(cursorAt(510, 35), hand);
  EXPECT_EQ(cursorAt(300, 100), arrow);
  EXPECT_EQ(cursorAt(99, 37), hand);
  EXPECT_EQ(cursorAt(590, 180), corner);
  EXPECT_EQ(cursorAt(300, 180), arrow);
}

// The pointer leaving the window (no movement inside it tells) ends the hover: the corner handle,
// dark under the pointer, goes back to its faint colour.
TEST_F(WinEditor, PointerLeavingTheWindowEndsTheHover) {
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  const uint32_t rest = mHost->Capture().At(596, 186);
  MoveTo(*mHost, 590, 180, 60);
  EXPECT_EQ(mHost->Capture().At(596, 186), 0x000000u) << "black under the pointer";
  MoveAway();
  // Windows checks for the leave on a timer of its own (Wine's fires after the hover time).
  uint32_t now = 0;
  for (int i = 0; i < 30 && (now = mHost->Capture().At(596, 186)) != rest; ++i) Pump(40);
  EXPECT_EQ(now, rest);
}

// The wheel turns a knob by a hundredth of its range per notch, each notch one gesture.
TEST_F(WinEditor, WheelTurnsAKnob) {
  const ParamID tune = Param("Tune");
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  const double before = Normalized(tune);
  MoveTo(*mHost, 63, 95);  // "Tune" (38, 70, 88, 120)
  Calls().clear();
  SendMouse(MOUSEEVENTF_WHEEL, 0, 0, WHEEL_DELTA);
  SendMouse(MOUSEEVENTF_WHEEL, 0, 0, WHEEL_DELTA);
  Pump(60);
  EXPECT_NEAR(Normalized(tune), before + 0.02, 1e-9);
  const ComponentHandler::Kind kinds[] = {ComponentHandler::Kind::kBegin, ComponentHandler::Kind::kPerform,
                                          ComponentHandler::Kind::kEnd};
  ASSERT_EQ(Calls().size(), 6u);
  for (size_t i = 0; i < Calls().size(); ++i) {
    EXPECT_EQ(Calls()[i].kind, kinds[i % 3]) << "call " << i;
    EXPECT_EQ(Calls()[i].id, tune);
  }
  SendMouse(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(-WHEEL_DELTA));
  Pump(60);
  EXPECT_NEAR(Normalized(tune), before + 0.01, 1e-9);
}

// Windows' own double click (the class asks for it) returns a knob to its default.
TEST_F(WinEditor, DoubleClickReturnsAKnobToItsDefault) {
  const ParamID accent = Param("Accent");
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  const double accentDefault = Normalized(accent);
  Drag(*mHost, 537, 95, 0, -100);  // "Accent" (512, 70, 562, 120)
  ASSERT_GT(Normalized(accent), accentDefault + 0.4);
  WaitOutDoubleClickTime();
  const double raised = Normalized(accent);
  Click(*mHost, 537, 95);
  WaitOutDoubleClickTime();
  Click(*mHost, 537, 95);
  EXPECT_DOUBLE_EQ(Normalized(accent), raised) << "two slow clicks are no double click";
  WaitOutDoubleClickTime();
  DoubleClick(*mHost, 537, 95);
  EXPECT_DOUBLE_EQ(Normalized(accent), accentDefault);
}

// The corner handle scales the drawing and asks the host for room through IPlugFrame::resizeView;
// a double click on it returns to 600 x 190.
TEST_F(WinEditor, CornerHandleAsksTheHostToResize) {
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  Drag(*mHost, 590, 180, 295, 90, 6);  // both ratios 1.5
  ASSERT_FALSE(mFrame->mResizeRequests.empty());
  const ViewRect last = mFrame->mResizeRequests.back();
  EXPECT_EQ(last.right - last.left, 900);
  EXPECT_EQ(last.bottom - last.top, 285);
  ViewRect size{};
  View(mView).getSize(mView, &size);
  EXPECT_EQ(size.right, 900);
  EXPECT_EQ(size.bottom, 285);
  RECT child{};
  GetClientRect(mHost->Child(), &child);
  EXPECT_EQ(child.right, 900);
  EXPECT_EQ(child.bottom, 285);

  WaitOutDoubleClickTime();
  mFrame->mResizeRequests.clear();
  DoubleClick(*mHost, 890, 278);  // the handle, now at (875 … 897, 260 … 282)
  ASSERT_FALSE(mFrame->mResizeRequests.empty());
  EXPECT_EQ(mFrame->mResizeRequests.back().right, kWidth);
  EXPECT_EQ(mFrame->mResizeRequests.back().bottom, kHeight);
}

// The logo's link opens the maker's site through ShellExecuteW (Wine hands web addresses on to the
// desktop's xdg-open, a stand-in here).
TEST_F(WinEditor, LogoOpensTheMakersSite) {
  if (gBrowserRecord.empty()) GTEST_SKIP() << "no --browser-record: nothing stands in for the browser";
  std::remove(gBrowserRecord.c_str());
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  Click(*mHost, 99, 37);  // the logo (49, 30, 149, 45)
  std::string line;
  for (int i = 0; i < 100 && line.empty(); ++i) {
    Pump(50);
    std::ifstream record(gBrowserRecord);
    std::getline(record, line);
  }
  EXPECT_EQ(line.rfind("https://", 0), 0u) << "opened: '" << line << "'";
  EXPECT_NE(line.find("veskmusic"), std::string::npos) << line;
}

// ---- Life cycle ----------------------------------------------------------------------------

TEST_F(WinEditor, OpensAgainAfterRemoved) {
  void* view = OpenView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(View(view).attached(view, mHost->ParentForView(), "HWND"), kResultFalse) << "attached twice";
  EXPECT_EQ(View(view).removed(view), kResultOk);
  Pump(30);
  EXPECT_EQ(mHost->CountChildren(), 0);
  ASSERT_EQ(View(view).attached(view, mHost->ParentForView(), "HWND"), kResultOk);
  mView = view;
  EXPECT_EQ(mHost->CountChildren(), 1);
  ExpectAlike(mHost->Capture(), Reference("default@1"), "reopened");
}

// A host that destroys its window before it calls removed: the editor's window goes with it, the
// view draws no more, and removed and release still work; a new window opens fine afterwards.
TEST_F(WinEditor, SurvivesTheHostWindowGoingFirst) {
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  MoveTo(*mHost, 205, 95);
  Press();  // in the middle of a drag
  Pump(30);
  mHost->Destroy();
  Release();
  Pump(60);
  SetFromHost(Param("Cutoff"), 1.0);  // a frame to draw, were there still a window
  Pump(60);
  EXPECT_EQ(View(mView).removed(mView), kResultOk);
  View(mView).setFrame(mView, nullptr);
  EXPECT_EQ(ReleaseOf(mView), 0u);
  mView = nullptr;

  mHost = std::make_unique<HostWindow>();
  mFrame = std::make_unique<PlugFrame>(*mHost);
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  EXPECT_EQ(mHost->CountChildren(), 1);
}

// The editor's window class is the module's own: registered while editors open, gone once the host
// has exited the module (a class left behind would point into code that is unloaded).
TEST_F(WinEditor, TheWindowClassGoesAtModuleExit) {
  mView = OpenView();
  ASSERT_NE(mView, nullptr);
  const HWND editor = mHost->Child();
  ASSERT_NE(editor, nullptr);
  wchar_t className[64] = {};
  ASSERT_GT(GetClassNameW(editor, className, 64), 0);
  const auto dll = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(editor, GWLP_HINSTANCE));
  CloseView(mView);
  // Our own reference keeps the library mapped after the host lets it go.
  HMODULE kept = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(dll), &kept));
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  EXPECT_TRUE(GetClassInfoExW(dll, className, &info)) << "registered once for the module's editors";
  mInstance.reset();
  mModule.reset();  // ExitDll, FreeLibrary
  EXPECT_FALSE(GetClassInfoExW(dll, className, &info));
  FreeLibrary(kept);
}

// Every opening makes a window, a surface and its pictures; every closing gives them back. After
// a first round (GDI+ and the system set up what they keep), fifty more leave no GDI or USER
// handle behind. The About panel starts hidden each time.
TEST_F(WinEditor, FiftyOpeningsLeaveNoHandlesBehind) {
  void* view = OpenView();
  Click(*mHost, 510, 35);
  CloseView(view);
  Pump(30);
  const int gdi = LiveGdiObjects();
  const int user = LiveUserObjects();
  ASSERT_GT(gdi, 0);
  ASSERT_GT(user, 0);

  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    view = OpenView();
    ASSERT_NE(view, nullptr);
    if (round % 10 == 0) {
      EXPECT_EQ(CountColour(mHost->Capture(), kAboutBlue, 15, 15, 585, 175), 0);
      Click(*mHost, 510 + round / 10, 35);  // shown now; the next opening hides it again
      EXPECT_GT(CountColour(mHost->Capture(), kAboutBlue, 15, 15, 585, 175), 0);
    }
    CloseView(view);
    EXPECT_EQ(mHost->CountChildren(), 0);
  }
  Pump(30);
  EXPECT_EQ(LiveGdiObjects(), gdi);
  EXPECT_EQ(LiveUserObjects(), user);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--bundle=", 0) == 0) gBundle = arg.substr(9);
    else if (arg.rfind("--references=", 0) == 0) gReferences = arg.substr(13);
    else if (arg.rfind("--captures=", 0) == 0) gCaptures = arg.substr(11);
    else if (arg.rfind("--browser-record=", 0) == 0) gBrowserRecord = arg.substr(17);
  }
  if (gBundle.empty() || gReferences.empty()) {
    std::fprintf(stderr,
                 "usage: %s --bundle=<VeskNimbo.vst3> --references=<folder> [--captures=<folder>] "
                 "[--browser-record=<file>]\n",
                 argv[0]);
    return 2;
  }
  if (!gCaptures.empty()) CreateDirectoryA(gCaptures.c_str(), nullptr);
  return RUN_ALL_TESTS();
}
