// EditorWindowBase.h — the part of an editor window that is the same on every window system: the
// graphics context it opens and closes, the window's and the drawing's pixel sizes, and the
// drawing's changes of size (the corner handle, a new content scale, the host's ScaleToFit).
//
// A change of the drawing's size that a window-system event caused (a drag of the corner handle)
// is handled once that event is done: the window sets mDispatching around its dispatch and calls
// ApplyDrawingSize after it. The new size is drawn first, then asked of the owner
// (mOnResizeRequest) or taken by the window itself (SetWindowSize); while the owner answers,
// mDispatching stays set, so a host calling back into its view does no event work in between.
//
// A window system's window derives from it and supplies the window itself: Open and Close (with
// OpenGraphics and CloseGraphics), SetWindowSize, OnTimer, the cursor and the links.
//
// Thread: the host's main (UI) thread only.
#pragma once

#include "IEditorWindow.h"
#include "IGraphics.h"

class EditorWindowBase : public IEditorWindow, protected IGraphicsPlatform {
public:
  bool IsOpen() const override { return mGraphics != nullptr; }
  IGraphics* GetGraphics() const override { return mGraphics; }
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }

  void ScaleToFit(int width, int height) override;
  void SetScreenScale(float scale) override;

protected:
  static constexpr int kMaxWindowSide = 16384;  // pixels; larger sizes are a caller's mistake

  EditorWindowBase() = default;
  ~EditorWindowBase() override = default;
  EditorWindowBase(const EditorWindowBase&) = delete;
  EditorWindowBase& operator=(const EditorWindowBase&) = delete;

  // Opens the delegate's graphics context (OpenEditorGraphics); the window's and the drawing's
  // sizes become its pixel size. False when the delegate makes none. Does not set the platform.
  bool OpenGraphics(IGEditorDelegate& delegate, float screenScale);
  // Stores the editor's size and scale in the delegate and closes the graphics context (when
  // open); the sizes go back to 0 and no change of size is pending.
  void CloseGraphics();

  // IGraphicsPlatform: the drawing changed size; handled now, or after the event in dispatch.
  void PlatformResize() override;
  // The drawing's new size, if it changed since last seen: drawn, then asked of the owner or
  // taken by the window itself.
  void ApplyDrawingSize();
  // True when the window is known to be destroyed with the host's and nothing more is drawn
  // (X11 reads a DestroyNotify): a new drawing size is then neither drawn nor asked for. By
  // default false: the owner hears of every new size while the graphics context is open.
  virtual bool WindowGone() const { return false; }

  IGEditorDelegate* mDelegate = nullptr;
  IGraphics* mGraphics = nullptr;  // owned; closed with CloseEditorGraphics
  int mWidth = 0;                  // window, pixels
  int mHeight = 0;
  int mDrawingWidth = 0;  // the drawing's size when last seen, pixels
  int mDrawingHeight = 0;

  bool mDispatching = false;    // a window-system event (or the owner's answer) is being handled
  bool mResizePending = false;  // the drawing changed size during a dispatch
};
