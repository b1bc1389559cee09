// X11EditorWindow.h — an editor of the drawing layer shown in an X11 child window.
//
// The window lives inside a window of the host (any X11 window id) and has its own connection to
// the X server named by DISPLAY, so the host's connection is never touched. The graphics context
// comes from the editor delegate's graphics factory (OpenEditorGraphics: the layout runs, the size
// and scale of the last closing come back); its off-screen surface is copied to the window with
// cairo-xlib. Pointer events become the drawing layer's mouse calls, in units:
//
//   X11                                   drawing layer
//   press, button 1 or 3                  OnMouseDown (a second press of button 1 within 400 ms and
//                                         4 pixels of the first: OnMouseDblClick)
//   motion with button 1 or 3 held        OnMouseDrag (distance since the last event)
//   motion with no button, pointer enters OnMouseOver
//   release, button 1 or 3                OnMouseUp
//   press, button 4 / 5                   OnMouseWheel +1 / -1
//   pointer leaves (no button held),      OnMouseOut
//   release outside the window
//
// The window is the graphics context's platform (IGraphicsPlatform): the cursor kind the controls
// set (arrow, pointing hand, ...) is shown with the X server's cursor font; a change of the
// drawing's size is handled when the event that caused it has been dispatched; links open in the
// system browser through xdg-open (X11OpenURL.h). X11 has no double click of its own, hence the
// time and distance rule. The window asks for no key events: keys go on to the host's window,
// whose shortcuts keep working over the editor.
//
// The owner drives it: ProcessEvents when the connection's file descriptor is readable, OnTimer at
// the graphics context's frame rate (or from whatever calls it gets when there is no timer). When
// the drawing changes size by itself (the corner handle), the owner hears it through
// mOnResizeRequest and answers with SetWindowSize, or the window resizes itself when nobody
// listens.
//
// A host may destroy its window, and ours inside it, before it closes the editor. Every X error of
// the editor's requests stays on its connection (a hook of that connection keeps it; the
// process-wide error handler, whose default ends the process, never hears of it), whatever handler
// the host installed. Once the DestroyNotify is read, nothing more is drawn, and the events that
// came before it are dropped.
//
// Thread: one thread only, the host's main thread; editors on other threads each have their own
// connection. Not reentrant: calls made while an event is being dispatched (a host calling back
// into its view) do no event work.
#pragma once

#include <functional>
#include <map>

#include "IEditorWindow.h"
#include "IGraphics.h"

typedef struct _XDisplay Display;
typedef struct _cairo_surface cairo_surface_t;

class X11EditorWindow : public IEditorWindow, private IGraphicsPlatform {
public:
  X11EditorWindow() = default;
  ~X11EditorWindow() override;  // closes
  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

  // Opens the editor inside parent (an X11 window id): connection, graphics context, child window
  // of the drawing's size at (0, 0), mapped, drawn once.
  bool Open(IGEditorDelegate& delegate, void* parent, float screenScale) override;
  // Stores the editor's size and scale in the delegate and destroys the graphics context, then
  // the window, the cursors and the connection. Does nothing when closed.
  void Close() override;
  bool IsOpen() const override { return mGraphics != nullptr; }

  IGraphics* GetGraphics() const override { return mGraphics; }
  // The connection's file descriptor, -1 when closed.
  int ConnectionFd() const;
  int EventFd() const override { return ConnectionFd(); }
  // The window's size in pixels.
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  // The server destroyed the window (with the host's); noticed when events are processed.
  bool WindowGone() const { return mWindowGone; }
  // X errors on the editor's connection since it opened, each kept there.
  unsigned long ErrorCount() const { return mErrorCount; }

  // Reads every event already received without blocking and dispatches it.
  void ProcessEvents() override;
  // One frame: pending events, the host's parameter changes into the controls, the dirty
  // controls redrawn and copied to the window.
  void OnTimer() override;

  // Resizes the window (pixels); the drawing keeps its scale and is copied again.
  void SetWindowSize(int width, int height) override;
  void ScaleToFit(int width, int height) override;
  void SetScreenScale(float scale) override;

private:
  // IGraphicsPlatform
  void PlatformSetCursor(ECursor cursor) override;
  void PlatformResize() override;
  bool PlatformOpenURL(const char* url) override;

  void HandleEvent(union _XEvent& event);
  // The drawing's new size, once the event (or call) that changed it is done: drawn, then asked
  // of the owner or taken by the window itself.
  void ApplyDrawingSize();
  void Present(int x, int y, int width, int height);
  void PresentAll() { Present(0, 0, mWidth, mHeight); }
  void ShowCursor(ECursor kind);
  void DestroyWindow();

  IGEditorDelegate* mDelegate = nullptr;
  IGraphics* mGraphics = nullptr;  // owned; closed with CloseEditorGraphics
  Display* mDisplay = nullptr;
  unsigned long mWindow = 0;
  bool mWindowGone = false;  // the server destroyed it with the host's window
  unsigned long mErrorCount = 0;  // counted by the connection's error hook, on this thread
  cairo_surface_t* mWindowSurface = nullptr;
  int mWidth = 0;  // window, pixels
  int mHeight = 0;
  int mDrawingWidth = 0;  // the drawing's size when last seen, pixels
  int mDrawingHeight = 0;

  bool mDispatching = false;
  bool mResizePending = false;  // the drawing changed size during a dispatch
  // Last pointer position (pixels) and the last press of button 1, for drags and double clicks.
  int mLastX = 0;
  int mLastY = 0;
  unsigned long mLastPressTime = 0;
  int mLastPressX = 0;
  int mLastPressY = 0;
  bool mHavePress = false;
  // Expose rectangles gathered until the last of a series.
  int mExposeX0 = 0, mExposeY0 = 0, mExposeX1 = 0, mExposeY1 = 0;
  bool mHaveExpose = false;

  int mShownCursor = -1;                       // ECursor value on the window, -1 for none yet
  std::map<unsigned int, unsigned long> mCursors;  // X cursor font shape -> Cursor
};
