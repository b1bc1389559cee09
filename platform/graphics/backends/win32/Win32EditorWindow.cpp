// Win32EditorWindow.cpp — the Win32 child window of an editor: window class, painting from the
// GDI+ surface, the frame timer, pointer messages, cursors and links.
#include "Win32EditorWindow.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <mutex>
#include <string>

#include "IGraphicsEditor.h"
#include "IGraphicsGdiPlus.h"
#include "IPlugBase.h"

namespace {

constexpr wchar_t kClassName[] = L"VeskEditorWindow";
constexpr UINT_PTR kFrameTimer = 1;
constexpr int kMaxWindowSide = 16384;  // larger sizes are a caller's mistake
constexpr int kDefaultFPS = 60;

// The module that holds this code: the window class belongs to it.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// The window class, registered once per module load. A class left registered by an earlier load
// of this module that was not given back (a host that skipped ExitDll) is replaced: its window
// procedure pointed into the code that went away.
std::mutex gClassLock;
bool gClassRegistered = false;  // under gClassLock

bool RegisterWindowClass(WNDPROC procedure) {
  std::lock_guard<std::mutex> guard(gClassLock);
  if (gClassRegistered) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_DBLCLKS;  // the double clicks come from Windows, with its timing
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = ThisModule();
  windowClass.hCursor = nullptr;         // WM_SETCURSOR chooses
  windowClass.hbrBackground = nullptr;   // WM_PAINT covers every pixel
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0) {
    if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS || !UnregisterClassW(kClassName, windowClass.hInstance) ||
        RegisterClassExW(&windowClass) == 0)
      return false;
  }
  gClassRegistered = true;
  return true;
}

LPCWSTR CursorResource(ECursor kind) {
  switch (kind) {
    case ECursor::IBEAM: return IDC_IBEAM;
    case ECursor::WAIT: return IDC_WAIT;
    case ECursor::CROSS: return IDC_CROSS;
    case ECursor::UPARROW: return IDC_UPARROW;
    case ECursor::SIZENWSE: return IDC_SIZENWSE;
    case ECursor::SIZENESW: return IDC_SIZENESW;
    case ECursor::SIZEWE: return IDC_SIZEWE;
    case ECursor::SIZENS: return IDC_SIZENS;
    case ECursor::SIZEALL: return IDC_SIZEALL;
    case ECursor::INO: return IDC_NO;
    case ECursor::HAND: return IDC_HAND;
    case ECursor::APPSTARTING: return IDC_APPSTARTING;
    case ECursor::HELP: return IDC_HELP;
    case ECursor::ARROW:
    default: return IDC_ARROW;
  }
}

IMouseMod ModFromKeys(WPARAM keys) {
  return IMouseMod((keys & MK_LBUTTON) != 0, (keys & MK_RBUTTON) != 0, (keys & MK_SHIFT) != 0,
                   (keys & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0);
}

bool IsWebAddress(const std::wstring& url) {
  auto startsWith = [&](const wchar_t* prefix) {
    size_t i = 0;
    for (; prefix[i] != L'\0'; ++i)
      if (i >= url.size() || std::towlower(url[i]) != prefix[i]) return false;
    return true;
  };
  return startsWith(L"http://") || startsWith(L"https://");
}

}  // namespace

const char* EditorWindowPlatformType() { return "HWND"; }

std::unique_ptr<IEditorWindow> MakeEditorWindow() { return std::make_unique<Win32EditorWindow>(); }

void ReleaseEditorWindowResources() {
  std::lock_guard<std::mutex> guard(gClassLock);
  // Refused while a window of the class still exists; the class then stays until the next exit.
  if (gClassRegistered && UnregisterClassW(kClassName, ThisModule())) gClassRegistered = false;
}

Win32EditorWindow::~Win32EditorWindow() { Close(); }

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool Win32EditorWindow::Open(IGEditorDelegate& delegate, void* parentHandle, float screenScale) {
  HWND parent = static_cast<HWND>(parentHandle);
  if (mGraphics != nullptr || parent == nullptr || !IsWindow(parent)) return false;
  if (!RegisterWindowClass(&Win32EditorWindow::WindowProc)) return false;

  mDelegate = &delegate;
  mGraphics = OpenEditorGraphics(delegate, screenScale);
  if (mGraphics == nullptr) {
    Close();
    return false;
  }
  mDrawingWidth = mWidth = std::clamp(mGraphics->PixelWidth(), 1, kMaxWindowSide);
  mDrawingHeight = mHeight = std::clamp(mGraphics->PixelHeight(), 1, kMaxWindowSide);
  mCursor = mGraphics->GetMouseCursor();
  mGraphics->DrawAll();

  mWindow = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, mWidth,
                            mHeight, parent, nullptr, ThisModule(), this);
  if (mWindow == nullptr) {
    Close();
    return false;
  }
  mGraphics->SetPlatform(this);
  const int fps = mGraphics->FPS() > 0 ? mGraphics->FPS() : kDefaultFPS;
  SetTimer(mWindow, kFrameTimer, static_cast<UINT>(std::max(1, 1000 / fps)), nullptr);
  InvalidateRect(mWindow, nullptr, FALSE);
  return true;
}

// The window goes first, so that no message of its own destruction reaches a closed drawing.
void Win32EditorWindow::Close() {
  if (mWindow != nullptr) {
    HWND window = mWindow;
    mWindow = nullptr;
    mButtons = 0;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    KillTimer(window, kFrameTimer);
    if (GetCapture() == window) ReleaseCapture();
    DestroyWindow(window);
  }
  if (mGraphics != nullptr) {
    IGraphics* graphics = mGraphics;
    mGraphics = nullptr;
    graphics->SetPlatform(nullptr);
    CloseEditorGraphics(*mDelegate, graphics);
  }
  mDelegate = nullptr;
  mWidth = mHeight = mDrawingWidth = mDrawingHeight = 0;
  mDispatching = mResizePending = mTrackingLeave = false;
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CALLBACK Win32EditorWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->mGraphics == nullptr) {
    if (message == WM_PAINT) {  // nothing to show: validate, or Windows asks again and again
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (self->mWindow == nullptr) self->mWindow = window;  // messages of CreateWindowEx itself
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT Win32EditorWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = mWindow;

  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers everything: no flicker of a cleared background
    case WM_TIMER:
      if (wParam != kFrameTimer) break;
      OnTimer();
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      SetCursor(LoadCursorW(nullptr, CursorResource(mCursor)));
      return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
    case WM_CAPTURECHANGED:
      mDispatching = true;
      HandlePointer(message, wParam, lParam);
      mDispatching = false;
      if (mGraphics != nullptr) ApplyDrawingSize();
      return message == WM_MOUSEWHEEL ? 0 : DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      // The host destroyed its window, and ours with it: the drawing stays until Close.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      mWindow = nullptr;
      mButtons = 0;
      mTrackingLeave = false;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Win32EditorWindow::HandlePointer(UINT message, WPARAM wParam, LPARAM lParam) {
  IGraphics& g = *mGraphics;
  const float scale = g.GetTotalScale();
  auto units = [scale](int pixels) { return static_cast<float>(pixels) / scale; };
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  IMouseMod mod = ModFromKeys(GET_KEYSTATE_WPARAM(wParam));

  switch (message) {
    case WM_MOUSEMOVE: {
      if (!mTrackingLeave) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, mWindow, 0};
        mTrackingLeave = TrackMouseEvent(&track) != FALSE;
      }
      if (mButtons != 0)
        g.OnMouseDrag(units(x), units(y), units(x - mLastX), units(y - mLastY), mod);
      else
        g.OnMouseOver(units(x), units(y), mod);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
      if (mButtons == 0) SetCapture(mWindow);
      mButtons |= left ? MK_LBUTTON : MK_RBUTTON;
      mod.L = left;
      mod.R = !left;
      if (message == WM_LBUTTONDBLCLK)
        g.OnMouseDblClick(units(x), units(y), mod);
      else
        g.OnMouseDown(units(x), units(y), mod);
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const int button = message == WM_LBUTTONUP ? MK_LBUTTON : MK_RBUTTON;
      if ((mButtons & button) == 0) break;  // pressed elsewhere
      mButtons &= ~button;
      mod.L = button == MK_LBUTTON;
      mod.R = button == MK_RBUTTON;
      g.OnMouseUp(units(x), units(y), mod);
      if (mButtons == 0 && GetCapture() == mWindow) ReleaseCapture();
      // A drag that ends outside has left the window: no leave message of its own follows.
      if (mGraphics != nullptr && (x < 0 || y < 0 || x >= mWidth || y >= mHeight)) mGraphics->OnMouseOut();
      break;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse in the middle of a drag: the drag ends where it was.
      if (mButtons != 0 && reinterpret_cast<HWND>(lParam) != mWindow) {
        const bool left = (mButtons & MK_LBUTTON) != 0;
        mButtons = 0;
        g.OnMouseUp(units(mLastX), units(mLastY), IMouseMod(left, !left));
        if (mGraphics != nullptr) mGraphics->OnMouseOut();
      }
      return;
    case WM_MOUSEWHEEL: {
      POINT point{x, y};  // the wheel's position is on the screen
      ScreenToClient(mWindow, &point);
      x = point.x, y = point.y;
      const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
      if (notches != 0.f) g.OnMouseWheel(units(x), units(y), mod, notches);
      return;  // the last position is the pointer's, not the wheel's
    }
    case WM_MOUSELEAVE:
      mTrackingLeave = false;
      // While a button is held the pointer belongs to us (capture); the drag goes on.
      if (mButtons == 0) g.OnMouseOut();
      return;
    default:
      return;
  }
  mLastX = x, mLastY = y;
}

// Copies the invalid part of the window from the surface; what lies beyond the drawing is black.
void Win32EditorWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(mWindow, &paint);
  if (dc == nullptr) return;
  const RECT& r = paint.rcPaint;
  const IDrawSurface* surface = mGraphics->GetSurface();
  const int drawnW = surface != nullptr && surface->IsValid() ? surface->Width() : 0;
  const int drawnH = surface != nullptr && surface->IsValid() ? surface->Height() : 0;
  if (drawnW > 0) {
    const int right = std::min<int>(r.right, drawnW), bottom = std::min<int>(r.bottom, drawnH);
    if (right > r.left && bottom > r.top)
      BitBlt(dc, r.left, r.top, right - r.left, bottom - r.top, surface->DC(), r.left, r.top, SRCCOPY);
  }
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  if (r.right > drawnW) {
    const RECT beyond{std::max<LONG>(r.left, drawnW), r.top, r.right, r.bottom};
    FillRect(dc, &beyond, black);
  }
  if (r.bottom > drawnH) {
    const RECT beyond{r.left, std::max<LONG>(r.top, drawnH), std::min<LONG>(r.right, drawnW), r.bottom};
    if (beyond.right > beyond.left) FillRect(dc, &beyond, black);
  }
  EndPaint(mWindow, &paint);
}

void Win32EditorWindow::OnTimer() {
  if (mGraphics == nullptr || mWindow == nullptr || mDispatching) return;
  mGraphics->UpdateControlsFromDelegate();
  const IRECT area = mGraphics->Draw();  // into the surface: the back buffer
  if (area.Empty()) return;
  const float scale = mGraphics->GetTotalScale();
  const RECT dirty{static_cast<LONG>(std::floor(area.L * scale)), static_cast<LONG>(std::floor(area.T * scale)),
                   static_cast<LONG>(std::ceil(area.R * scale)), static_cast<LONG>(std::ceil(area.B * scale))};
  InvalidateRect(mWindow, &dirty, FALSE);  // WM_PAINT copies just that
}

// ---------------------------------------------------------------------------------------------
// The graphics context's platform hooks

bool Win32EditorWindow::PointerIsOver() const {
  if (mWindow == nullptr) return false;
  if (GetCapture() == mWindow) return true;
  POINT point{};
  return GetCursorPos(&point) && WindowFromPoint(point) == mWindow;
}

void Win32EditorWindow::ShowCursor() {
  if (PointerIsOver()) SetCursor(LoadCursorW(nullptr, CursorResource(mCursor)));
}

void Win32EditorWindow::PlatformSetCursor(ECursor cursor) {
  mCursor = cursor;
  ShowCursor();
}

void Win32EditorWindow::PlatformResize() {
  mResizePending = true;
  if (!mDispatching) ApplyDrawingSize();
}

bool Win32EditorWindow::PlatformOpenURL(const char* url) {
  if (url == nullptr) return false;
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url, -1, nullptr, 0);
  if (n <= 1) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url, -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n) - 1);
  // ShellExecuteW runs whatever it is given: only web addresses reach it.
  if (!IsWebAddress(wide)) return false;
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void Win32EditorWindow::ApplyDrawingSize() {
  if (!mResizePending || mGraphics == nullptr) return;
  mResizePending = false;
  const int width = std::clamp(mGraphics->PixelWidth(), 1, kMaxWindowSide);
  const int height = std::clamp(mGraphics->PixelHeight(), 1, kMaxWindowSide);
  if (width == mDrawingWidth && height == mDrawingHeight) return;
  mDrawingWidth = width;
  mDrawingHeight = height;
  mGraphics->Draw();  // the surface was rebuilt: draw it before it is shown at the new size
  // The owner's host may call back into the view while it answers: no pointer work in between.
  const bool dispatching = mDispatching;
  mDispatching = true;
  if (mOnResizeRequest) mOnResizeRequest(width, height);
  else SetWindowSize(width, height);
  mDispatching = dispatching;
}

// ---------------------------------------------------------------------------------------------
// Sizes

void Win32EditorWindow::SetWindowSize(int width, int height) {
  if (mWindow == nullptr) return;
  width = std::clamp(width, 1, kMaxWindowSide);
  height = std::clamp(height, 1, kMaxWindowSide);
  if (width != mWidth || height != mHeight) {
    SetWindowPos(mWindow, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    mWidth = width;
    mHeight = height;
  }
  InvalidateRect(mWindow, nullptr, FALSE);
}

void Win32EditorWindow::ScaleToFit(int width, int height) {
  if (mGraphics == nullptr) return;
  width = std::clamp(width, 1, kMaxWindowSide);
  height = std::clamp(height, 1, kMaxWindowSide);
  if (width != mGraphics->PixelWidth() || height != mGraphics->PixelHeight()) {
    const float screen = mGraphics->GetScreenScale();
    const float scale = std::min(static_cast<float>(width) / (static_cast<float>(mGraphics->Width()) * screen),
                                 static_cast<float>(height) / (static_cast<float>(mGraphics->Height()) * screen));
    // The host chose this size: no request goes back to it.
    const bool dispatching = mDispatching;
    mDispatching = true;
    mGraphics->SetScale(scale);  // clamped to the scale range
    mDispatching = dispatching;
    mResizePending = false;
    mGraphics->Draw();
  }
  mDrawingWidth = mGraphics->PixelWidth();
  mDrawingHeight = mGraphics->PixelHeight();
  SetWindowSize(width, height);
}

void Win32EditorWindow::SetScreenScale(float scale) {
  if (mGraphics == nullptr || !std::isfinite(scale) || scale <= 0.f) return;
  mGraphics->SetScreenScale(scale);  // PlatformResize follows
}
