// IEditorWindow.h — an editor of the drawing layer shown in a child window of a host's window, as
// a plug-in format's view (the VST 3 IPlugView) drives it. Each window system has its own
// (backends/x11, backends/win32); the build links one, and MakeEditorWindow returns it.
//
// The window opens a new graphics context through the delegate's graphics factory
// (OpenEditorGraphics: the layout runs, the size and scale of the last closing come back), shows
// it at the drawing's pixel size and turns the window system's pointer events into the drawing
// layer's mouse calls. When the drawing changes size by itself (the corner handle, a new content
// scale), the owner hears it through mOnResizeRequest and answers with SetWindowSize, or the
// window resizes itself when nobody listens.
//
// Thread: one thread only, the host's main (UI) thread.
#pragma once

#include <functional>
#include <memory>

class IGraphics;
class IGEditorDelegate;

class IEditorWindow {
public:
  virtual ~IEditorWindow() = default;

  // Opens the editor inside parent (X11: a window id; Windows: an HWND) at (0, 0), drawn once.
  // False when any step fails (no display, no graphics factory, a parent that is not a window);
  // nothing stays open then. False when already open.
  virtual bool Open(IGEditorDelegate& delegate, void* parent, float screenScale) = 0;
  // Stores the editor's size and scale in the delegate, destroys the graphics context and then the
  // window. Safe when the host destroyed its window (and ours with it) first. Does nothing when
  // closed.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual IGraphics* GetGraphics() const = 0;
  // The window's size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Resizes the window (pixels); the drawing keeps its scale.
  virtual void SetWindowSize(int width, int height) = 0;
  // Resizes the window and scales the drawing to the largest size that fits it, keeping the
  // editor's proportions and the scale range. No resize request follows.
  virtual void ScaleToFit(int width, int height) = 0;
  // The host's content scale (HiDPI); the drawing's size changes with it and a resize request
  // follows.
  virtual void SetScreenScale(float scale) = 0;

  // What the window needs of the host's run loop: a file descriptor to watch (-1 for none), whose
  // readiness ProcessEvents answers, and a timer at the drawing's frame rate calling OnTimer
  // (false when the window keeps a timer of its own).
  virtual int EventFd() const { return -1; }
  virtual void ProcessEvents() {}
  virtual bool NeedsHostTimer() const { return true; }
  // One frame: pending events, the host's parameter changes into the controls, the dirty
  // controls redrawn and shown.
  virtual void OnTimer() = 0;

  // The drawing changed size by itself: (width, height) in pixels.
  std::function<void(int width, int height)> mOnResizeRequest;
};

// The IPlugView platform type of this build's window system ("X11EmbedWindowID", "HWND").
const char* EditorWindowPlatformType();

// A closed editor window of this build's window system.
std::unique_ptr<IEditorWindow> MakeEditorWindow();

// What the window system keeps for the module as a whole (the window class on Windows) is given
// back; the module is about to be unloaded and no editor is open. The next window sets it up again.
void ReleaseEditorWindowResources();
