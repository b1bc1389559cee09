// X11EditorWindow.cpp — the X11 child window of an editor: connection, window, presenting the
// drawing with cairo-xlib, pointer events and cursors.
#include "X11EditorWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "IGraphics.h"
#include "IGraphicsCairo.h"
#include "IGraphicsEditor.h"
#include "IPlugBase.h"
#include "X11OpenURL.h"

// Xlib defines short macros (None, Status, CursorShape, ...): it comes after the project's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <cairo-xlib.h>
#include <cairo.h>
// The connection's error hook (XESetWireToError) is declared for extension writers, beside
// function-like min and max macros that std::min and std::max cannot live with.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

constexpr unsigned long kDoubleClickMs = 400;  // GTK's and most desktops' default
constexpr int kDoubleClickPixels = 4;
constexpr int kMaxWindowSide = 16384;          // larger sizes are a caller's mistake

// Xlib hands each protocol error of a connection to that connection's wire-to-error hook first, and
// on to the process-wide error handler (whose default ends the process) only when the hook lets
// it. The editor's connection is its own, so a hook on it that keeps every error catches all the
// errors of the editor's requests, whenever Xlib reads them, and nothing of the host's: a host
// may destroy its window, and ours inside it, at any moment before it tells us, and a resize, a
// copy to the window or a cursor change then fails. No process-wide handler is replaced, so the
// catching holds whatever handler the host installed and whatever its other threads do.
//
// The hook has no argument of its own: a list maps each editor connection to its window's error
// counter. Connections of editors on other threads come and go at the same time, hence the lock.
std::mutex gErrorCountersMutex;
std::vector<std::pair<Display*, unsigned long*>> gErrorCounters;

Bool KeepError(Display* display, XErrorEvent*, xError*) {
  std::lock_guard<std::mutex> lock(gErrorCountersMutex);
  for (const auto& [connection, counter] : gErrorCounters)
    if (connection == display) ++*counter;
  return False;  // no error handler hears of it
}

void CatchErrors(Display* display, unsigned long* counter) {
  {
    std::lock_guard<std::mutex> lock(gErrorCountersMutex);
    gErrorCounters.emplace_back(display, counter);
  }
  for (int code = 1; code < 256; ++code) XESetWireToError(display, code, KeepError);
}

// After the connection closed (its last errors were counted while it closed). By counter, not by
// connection: another thread's new connection may already have the closed one's address.
void ForgetErrors(unsigned long* counter) {
  std::lock_guard<std::mutex> lock(gErrorCountersMutex);
  gErrorCounters.erase(std::remove_if(gErrorCounters.begin(), gErrorCounters.end(),
                                      [counter](const auto& entry) { return entry.second == counter; }),
                       gErrorCounters.end());
}

unsigned int FontCursorShape(ECursor kind) {
  switch (kind) {
    case ECursor::HAND: return XC_hand2;
    case ECursor::IBEAM: return XC_xterm;
    case ECursor::WAIT:
    case ECursor::APPSTARTING: return XC_watch;
    case ECursor::CROSS: return XC_crosshair;
    case ECursor::UPARROW: return XC_sb_up_arrow;
    case ECursor::SIZENWSE: return XC_bottom_right_corner;
    case ECursor::SIZENESW: return XC_bottom_left_corner;
    case ECursor::SIZEWE: return XC_sb_h_double_arrow;
    case ECursor::SIZENS: return XC_sb_v_double_arrow;
    case ECursor::SIZEALL: return XC_fleur;
    case ECursor::INO: return XC_X_cursor;
    case ECursor::HELP: return XC_question_arrow;
    case ECursor::ARROW:
    default: return XC_left_ptr;
  }
}

IMouseMod ModFromState(unsigned int state) {
  return IMouseMod((state & Button1Mask) != 0, (state & Button3Mask) != 0, (state & ShiftMask) != 0,
                   (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask;

}  // namespace

const char* EditorWindowPlatformType() { return "X11EmbedWindowID"; }

std::unique_ptr<IEditorWindow> MakeEditorWindow() { return std::make_unique<X11EditorWindow>(); }

void ReleaseEditorWindowResources() {}

X11EditorWindow::~X11EditorWindow() { Close(); }

bool X11EditorWindow::Open(IGEditorDelegate& delegate, void* parentHandle, float screenScale) {
  const unsigned long parent = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parentHandle));
  if (mDisplay != nullptr || parent == 0) return false;
  mDisplay = XOpenDisplay(nullptr);
  if (mDisplay == nullptr) return false;
  // cairo sets up its data for a connection with the first surface on it, and tries MIT-SHM then
  // by watching for an error (an X server on another machine refuses it). That error must reach
  // cairo, so the set-up runs before our hook, on the root window, which cannot fail.
  cairo_surface_destroy(cairo_xlib_surface_create(mDisplay, DefaultRootWindow(mDisplay),
                                                  DefaultVisual(mDisplay, DefaultScreen(mDisplay)), 1, 1));
  mErrorCount = 0;
  CatchErrors(mDisplay, &mErrorCount);

  // A parent that is no window fails the request (a zero status).
  XWindowAttributes parentAttributes{};
  if (XGetWindowAttributes(mDisplay, parent, &parentAttributes) == 0 || parentAttributes.c_class != InputOutput) {
    Close();
    return false;
  }

  mDelegate = &delegate;
  mGraphics = OpenEditorGraphics(delegate, screenScale);
  if (mGraphics == nullptr) {
    Close();
    return false;
  }
  mGraphics->SetPlatform(this);
  mDrawingWidth = mWidth = std::clamp(mGraphics->PixelWidth(), 1, kMaxWindowSide);
  mDrawingHeight = mHeight = std::clamp(mGraphics->PixelHeight(), 1, kMaxWindowSide);

  // No background: the window is never cleared by the server, every exposed pixel is copied from
  // the drawing, so resizing and exposing do not flicker.
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = kEventMask;
  const unsigned long errorsBefore = mErrorCount;
  mWindow = XCreateWindow(mDisplay, parent, 0, 0, static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight), 0,
                          parentAttributes.depth, InputOutput, parentAttributes.visual,
                          CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask, &attributes);
  XSync(mDisplay, False);  // the parent may have gone since we looked at it
  if (mErrorCount != errorsBefore) mWindow = 0;
  if (mWindow == 0) {
    Close();
    return false;
  }

  // XEmbed: protocol version 0, mapped.
  const Atom xembedInfo = XInternAtom(mDisplay, "_XEMBED_INFO", False);
  const long info[2] = {0, 1};
  XChangeProperty(mDisplay, mWindow, xembedInfo, xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  XStoreName(mDisplay, mWindow, "Plug-in editor");  // for tools that list windows
  ShowCursor(mGraphics->GetMouseCursor());
  XMapWindow(mDisplay, mWindow);

  mWindowSurface = cairo_xlib_surface_create(mDisplay, mWindow, parentAttributes.visual, mWidth, mHeight);
  mGraphics->DrawAll();
  PresentAll();  // an unmapped parent drops it; its Expose brings the picture later
  return true;
}

void X11EditorWindow::Close() {
  if (mGraphics != nullptr) {
    IGraphics* graphics = mGraphics;
    mGraphics = nullptr;
    graphics->SetPlatform(nullptr);
    CloseEditorGraphics(*mDelegate, graphics);
  }
  mDelegate = nullptr;
  if (mDisplay != nullptr) {
    DestroyWindow();
    XCloseDisplay(mDisplay);  // also releases cairo's data for this connection
    mDisplay = nullptr;
    ForgetErrors(&mErrorCount);
  }
  mWindow = 0;
  mWindowGone = false;
  mWidth = mHeight = mDrawingWidth = mDrawingHeight = 0;
  mShownCursor = -1;
  mResizePending = false;
  mHavePress = false;
  mHaveExpose = false;
}

// The window's cairo surface, the window and the cursors. A host may have destroyed its own window,
// and with it ours and what refers to it, before it told us: the errors stay on our connection.
void X11EditorWindow::DestroyWindow() {
  if (mWindowSurface != nullptr) {
    // cairo keeps the shared-memory buffers of copies that the server may still be reading in a
    // list, which it empties of the finished ones only when it makes its next such buffer, and
    // forgets (leaks) when the connection closes. Once the server has caught up, one more buffer
    // (an image like the window's, large enough for shared memory) empties the list.
    XSync(mDisplay, False);
    cairo_surface_destroy(cairo_surface_create_similar_image(mWindowSurface, CAIRO_FORMAT_ARGB32, 64, 64));
    cairo_surface_destroy(mWindowSurface);
    mWindowSurface = nullptr;
  }
  if (mWindow != 0 && !mWindowGone) XDestroyWindow(mDisplay, mWindow);
  for (const auto& [shape, cursor] : mCursors) XFreeCursor(mDisplay, cursor);
  mCursors.clear();
  mWindow = 0;
}

int X11EditorWindow::ConnectionFd() const { return mDisplay != nullptr ? ConnectionNumber(mDisplay) : -1; }

// ---------------------------------------------------------------------------------------------
// Events

void X11EditorWindow::ProcessEvents() {
  if (mDisplay == nullptr || mDispatching) return;
  mDispatching = true;
  // The server destroys our window with the host's and says so after the events it sent before
  // (exposures, pointer events): those are stale, and none of them may draw into a window that is
  // no more. XCheckTypedWindowEvent reads what the socket holds without waiting and takes only
  // the DestroyNotify out of the queue.
  XEvent event;
  if (!mWindowGone && XCheckTypedWindowEvent(mDisplay, mWindow, DestroyNotify, &event)) mWindowGone = true;
  // XPending reads what the socket holds without waiting; events that an earlier call read into
  // Xlib's queue are handled too, though the descriptor no longer shows them. Once the window is
  // gone they are read and dropped, so that the descriptor does not stay readable.
  while (mDisplay != nullptr && mGraphics != nullptr && XPending(mDisplay) > 0) {
    XNextEvent(mDisplay, &event);
    if (!mWindowGone) HandleEvent(event);
  }
  mDispatching = false;
  if (mGraphics != nullptr) ApplyDrawingSize();
}

void X11EditorWindow::OnTimer() {
  if (mGraphics == nullptr || mDispatching) return;
  ProcessEvents();
  if (mGraphics == nullptr) return;
  ReapBrowserChildren();
  if (mWindowGone) return;
  if (mGraphics->OnFrame()) Present(0, 0, mDrawingWidth, mDrawingHeight);
}

void X11EditorWindow::HandleEvent(XEvent& event) {
  if (event.xany.window != mWindow) return;
  IGraphics& g = *mGraphics;
  const float scale = g.GetTotalScale();
  auto units = [scale](int pixels) { return static_cast<float>(pixels) / scale; };

  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      const int x1 = e.x + e.width, y1 = e.y + e.height;
      if (!mHaveExpose) {
        mExposeX0 = e.x, mExposeY0 = e.y, mExposeX1 = x1, mExposeY1 = y1;
        mHaveExpose = true;
      } else {
        mExposeX0 = std::min(mExposeX0, e.x), mExposeY0 = std::min(mExposeY0, e.y);
        mExposeX1 = std::max(mExposeX1, x1), mExposeY1 = std::max(mExposeY1, y1);
      }
      if (e.count == 0) {
        mHaveExpose = false;
        Present(mExposeX0, mExposeY0, mExposeX1 - mExposeX0, mExposeY1 - mExposeY0);
      }
      break;
    }
    case ButtonPress: {
      const XButtonEvent& e = event.xbutton;
      IMouseMod mod = ModFromState(e.state);
      mLastX = e.x, mLastY = e.y;
      if (e.button == Button4 || e.button == Button5) {
        g.OnMouseWheel(units(e.x), units(e.y), mod, e.button == Button4 ? 1.f : -1.f);
      } else if (e.button == Button1) {
        mod.L = true;
        const bool twice = mHavePress && e.time - mLastPressTime <= kDoubleClickMs &&
                           std::abs(e.x - mLastPressX) <= kDoubleClickPixels &&
                           std::abs(e.y - mLastPressY) <= kDoubleClickPixels;
        if (twice) {
          mHavePress = false;  // a third press starts a new pair
          g.OnMouseDblClick(units(e.x), units(e.y), mod);
        } else {
          mHavePress = true;
          mLastPressTime = e.time, mLastPressX = e.x, mLastPressY = e.y;
          g.OnMouseDown(units(e.x), units(e.y), mod);
        }
      } else if (e.button == Button3) {
        mod.R = true;
        g.OnMouseDown(units(e.x), units(e.y), mod);
      }
      break;
    }
    case ButtonRelease: {
      const XButtonEvent& e = event.xbutton;
      if (e.button != Button1 && e.button != Button3) break;
      IMouseMod mod = ModFromState(e.state);
      mod.L = e.button == Button1;
      mod.R = e.button == Button3;
      mLastX = e.x, mLastY = e.y;
      g.OnMouseUp(units(e.x), units(e.y), mod);
      // A drag that ends outside has left the window: no leave event of its own follows.
      if (e.x < 0 || e.y < 0 || e.x >= mWidth || e.y >= mHeight) g.OnMouseOut();
      break;
    }
    case MotionNotify: {
      // Only the latest of a run of movements matters; a run ends at any other event.
      while (XEventsQueued(mDisplay, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(mDisplay, &next);
        if (next.type != MotionNotify || next.xany.window != mWindow) break;
        XNextEvent(mDisplay, &event);
      }
      const XMotionEvent& e = event.xmotion;
      const IMouseMod mod = ModFromState(e.state);
      if (mod.L || mod.R) {
        g.OnMouseDrag(units(e.x), units(e.y), units(e.x - mLastX), units(e.y - mLastY), mod);
      } else {
        g.OnMouseOver(units(e.x), units(e.y), mod);
      }
      mLastX = e.x, mLastY = e.y;
      break;
    }
    case EnterNotify: {
      const XCrossingEvent& e = event.xcrossing;
      const IMouseMod mod = ModFromState(e.state);
      if (!mod.L && !mod.R) g.OnMouseOver(units(e.x), units(e.y), mod);
      mLastX = e.x, mLastY = e.y;
      break;
    }
    case LeaveNotify: {
      // While a button is held the pointer belongs to us (implicit grab); the drag goes on.
      const XCrossingEvent& e = event.xcrossing;
      if (e.mode == NotifyNormal && (e.state & (Button1Mask | Button3Mask)) == 0) g.OnMouseOut();
      break;
    }
    case ConfigureNotify:
      mWidth = event.xconfigure.width;
      mHeight = event.xconfigure.height;
      if (mWindowSurface != nullptr) cairo_xlib_surface_set_size(mWindowSurface, mWidth, mHeight);
      break;
    case DestroyNotify:
      mWindowGone = true;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// The graphics context's platform hooks

void X11EditorWindow::PlatformSetCursor(ECursor cursor) { ShowCursor(cursor); }

void X11EditorWindow::PlatformResize() {
  mResizePending = true;
  if (!mDispatching) ApplyDrawingSize();
}

bool X11EditorWindow::PlatformOpenURL(const char* url) { return OpenURLInBrowser(url); }

void X11EditorWindow::ApplyDrawingSize() {
  if (!mResizePending || mGraphics == nullptr) return;
  mResizePending = false;
  if (mWindowGone) return;  // nothing to show it in, nothing to ask the host for
  const int width = std::clamp(mGraphics->PixelWidth(), 1, kMaxWindowSide);
  const int height = std::clamp(mGraphics->PixelHeight(), 1, kMaxWindowSide);
  if (width == mDrawingWidth && height == mDrawingHeight) return;
  mDrawingWidth = width;
  mDrawingHeight = height;
  mGraphics->Draw();  // the surface was rebuilt: draw it before it is shown at the new size
  // The owner's host may call back into the view while it answers: no event work in between.
  const bool dispatching = mDispatching;
  mDispatching = true;
  if (mOnResizeRequest) mOnResizeRequest(width, height);
  else SetWindowSize(width, height);
  mDispatching = dispatching;
}

// ---------------------------------------------------------------------------------------------
// Size and drawing

void X11EditorWindow::SetWindowSize(int width, int height) {
  if (mDisplay == nullptr || mWindow == 0 || mWindowGone) return;
  width = std::clamp(width, 1, kMaxWindowSide);
  height = std::clamp(height, 1, kMaxWindowSide);
  if (width != mWidth || height != mHeight) {
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    mWidth = width;
    mHeight = height;
    if (mWindowSurface != nullptr) cairo_xlib_surface_set_size(mWindowSurface, width, height);
  }
  PresentAll();
}

void X11EditorWindow::ScaleToFit(int width, int height) {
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

void X11EditorWindow::SetScreenScale(float scale) {
  if (mGraphics == nullptr || !std::isfinite(scale) || scale <= 0.f) return;
  mGraphics->SetScreenScale(scale);  // PlatformResize follows
}

// Copies a part of the drawing to the window. Pixels of the window beyond the drawing are black.
void X11EditorWindow::Present(int x, int y, int width, int height) {
  if (mWindowSurface == nullptr || mGraphics == nullptr || mWindowGone || width <= 0 || height <= 0) return;
  cairo_t* cr = cairo_create(mWindowSurface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, mGraphics->GetSurface()->Surface(), 0, 0);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mWindowSurface);
  XFlush(mDisplay);
}

void X11EditorWindow::ShowCursor(ECursor kind) {
  if (mDisplay == nullptr || mWindow == 0 || mWindowGone || static_cast<int>(kind) == mShownCursor) return;
  const unsigned int shape = FontCursorShape(kind);
  auto it = mCursors.find(shape);
  if (it == mCursors.end()) it = mCursors.emplace(shape, XCreateFontCursor(mDisplay, shape)).first;
  XDefineCursor(mDisplay, mWindow, it->second);
  XFlush(mDisplay);
  mShownCursor = static_cast<int>(kind);
}
