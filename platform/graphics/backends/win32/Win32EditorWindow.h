// Win32EditorWindow.h — an editor of the drawing layer shown in a Win32 child window.
//
// The window is a child of the host's window (an HWND), of a window class the module registers
// once when the first editor opens and gives back when the module exits
// (ReleaseEditorWindowResources). The graphics context comes from the editor delegate's graphics
// factory (OpenEditorGraphics); its GDI+ surface is the back buffer: a timer at the context's frame
// rate (about 60 Hz) takes the host's parameter changes into the controls and redraws the dirty
// controls into it, and WM_PAINT copies only the invalid part of it to the window. Pointer
// messages become the drawing layer's mouse calls, in units:
//
//   Win32                                drawing layer
//   WM_LBUTTONDOWN, WM_RBUTTONDOWN       OnMouseDown (the window captures the mouse until the last
//                                        button is up, so a drag may leave the window)
//   WM_LBUTTONDBLCLK                     OnMouseDblClick (the class asks Windows for double clicks)
//   WM_MOUSEMOVE, a button held          OnMouseDrag (distance since the last message)
//   WM_MOUSEMOVE, no button              OnMouseOver (and TrackMouseEvent asks for the leave)
//   WM_LBUTTONUP, WM_RBUTTONUP           OnMouseUp
//   WM_MOUSEWHEEL                        OnMouseWheel, one per notch of 120
//   WM_MOUSELEAVE, a release outside     OnMouseOut
//   WM_CAPTURECHANGED during a drag      OnMouseUp at the last position (another window took the
//                                        mouse), then OnMouseOut
//
// The window is the graphics context's platform (IGraphicsPlatform): the cursor kind the controls
// set is shown through WM_SETCURSOR (and at once when the pointer is over the window); a change of
// the drawing's size is handled once the message that caused it is done; links open through
// ShellExecuteW, for http and https addresses only. The window never takes the keyboard focus:
// keys stay with the host, whose shortcuts keep working over the editor.
//
// Thread: the host's UI thread, which owns the window and runs its message loop. A host that
// destroys its window first destroys ours with it; Close then only closes the graphics context.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> makes macros of LoadBitmap and DrawText; the drawing layer's methods keep the names.
#undef LoadBitmap
#undef DrawText

#include "IEditorWindow.h"
#include "IGraphics.h"

class Win32EditorWindow : public IEditorWindow, private IGraphicsPlatform {
public:
  Win32EditorWindow() = default;
  ~Win32EditorWindow() override;  // closes
  Win32EditorWindow(const Win32EditorWindow&) = delete;
  Win32EditorWindow& operator=(const Win32EditorWindow&) = delete;

  // Opens the editor inside parent (an HWND): graphics context, child window of the drawing's size
  // at (0, 0), drawn once, the frame timer started.
  bool Open(IGEditorDelegate& delegate, void* parent, float screenScale) override;
  void Close() override;
  bool IsOpen() const override { return mGraphics != nullptr; }

  IGraphics* GetGraphics() const override { return mGraphics; }
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }

  void SetWindowSize(int width, int height) override;
  void ScaleToFit(int width, int height) override;
  void SetScreenScale(float scale) override;

  // The window keeps its own timer (WM_TIMER): the host's run loop has nothing to do for it.
  bool NeedsHostTimer() const override { return false; }
  // One frame: the host's parameter changes into the controls, the dirty controls redrawn into the
  // surface, their area invalidated for WM_PAINT.
  void OnTimer() override;

private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void HandlePointer(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();

  // IGraphicsPlatform
  void PlatformSetCursor(ECursor cursor) override;
  void PlatformResize() override;
  bool PlatformOpenURL(const char* url) override;

  // The drawing's new size, once the message (or call) that changed it is done: drawn, then asked
  // of the owner or taken by the window itself.
  void ApplyDrawingSize();
  void ShowCursor();
  bool PointerIsOver() const;

  IGEditorDelegate* mDelegate = nullptr;
  IGraphics* mGraphics = nullptr;  // owned; closed with CloseEditorGraphics
  HWND mWindow = nullptr;          // null before Open, after Close, and once the host destroyed it
  int mWidth = 0;                  // window, pixels
  int mHeight = 0;
  int mDrawingWidth = 0;  // the drawing's size when last seen, pixels
  int mDrawingHeight = 0;

  bool mDispatching = false;
  bool mResizePending = false;  // the drawing changed size during a message
  bool mTrackingLeave = false;  // TrackMouseEvent asked for WM_MOUSELEAVE
  int mButtons = 0;             // MK_LBUTTON | MK_RBUTTON of the drag in progress (we hold the capture)
  int mLastX = 0;               // last pointer position, pixels
  int mLastY = 0;
  ECursor mCursor = ECursor::ARROW;
};
