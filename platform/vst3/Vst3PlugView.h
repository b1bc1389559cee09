// Vst3PlugView.h — the plug-in's editor as a VST 3 view (IPlugView), on X11 or on Windows.
//
// The host gets one from IEditController::createView("editor"); the view holds a reference to
// its controller until it is destroyed. attached(parent, type) opens the editor in a child window
// of parent when type is the build's window system ("X11EmbedWindowID" on Linux, "HWND" on
// Windows; a new graphics context each time, see IEditorWindow); removed() closes it, and the
// editor's size and scale are kept in the plug-in for the next opening.
//
// Run loop (X11): the IRunLoop of the frame given in setFrame carries the connection's file
// descriptor (events) and a timer at the editor's frame rate (host parameter changes into the
// controls, dirty controls redrawn). Without a working run loop the view still draws at
// attached and does its event and frame work whenever the host calls it. On Windows the window
// gets its events from the host's message loop and keeps its own timer.
//
// Size: physical pixels, the editor's size in units times its scale. The corner handle scales
// the drawing and asks the host for room with IPlugFrame::resizeView; the host's onSize resizes
// the window (and scales the drawing to fit when the host chose another size).
// checkSizeConstraint keeps the editor's proportions and the scale range 0.5 to 4.
// canResize follows the configuration's "host may resize the editor".
//
// Interfaces: IPlugView (also FUnknown), IPlugViewContentScaleSupport, and the run loop's
// Linux::IEventHandler and Linux::ITimerHandler; one reference count for all. Main (UI) thread.
#pragma once

#include <atomic>
#include <memory>

#include "Vst3Util.h"

class IEditorWindow;

namespace vst3 {

class IPlugVST3;

// A new view with one reference for the host, or nullptr when the plug-in has no editor (no
// graphics factory, or a build without a window system).
void* CreatePlugView(IPlugVST3& controller);

// The module is being unloaded: what the window system keeps for the module's editor windows goes
// (the window class on Windows). Called by the last module exit.
void ReleasePlugViewResources();

class Vst3PlugView {
public:
  explicit Vst3PlugView(IPlugVST3& controller);  // adds a reference to the controller
  ~Vst3PlugView();
  Vst3PlugView(const Vst3PlugView&) = delete;
  Vst3PlugView& operator=(const Vst3PlugView&) = delete;

  static Vst3PlugView* FromInterface(void* self) { return OwnerOf<Vst3PlugView>(self); }
  void* ViewInterface() { return &mView; }

  // FUnknown
  tresult QueryInterface(const void* iid, void** obj);
  uint32 AddRef();
  uint32 Release();

  // IPlugView
  tresult IsPlatformTypeSupported(const char* type) const;
  tresult Attached(void* parent, const char* type);
  tresult Removed();
  tresult OnWheel(float distance);
  tresult OnKey();  // keys are not used: the host keeps them
  tresult GetSize(ViewRect& size);
  tresult OnSize(const ViewRect& newSize);
  tresult OnFocus(bool state);
  tresult SetFrame(void* frame);
  tresult CanResize() const;
  tresult CheckSizeConstraint(ViewRect& rect) const;

  // IPlugViewContentScaleSupport
  tresult SetContentScaleFactor(float factor);

  // Linux::IEventHandler, Linux::ITimerHandler (the host's run loop)
  void OnFDIsSet(int fd);
  void OnTimer();

  // The editor's scale range when no graphics context tells another (the framework's default).
  static constexpr float kMinScale = 0.5f;
  static constexpr float kMaxScale = 4.f;

private:
  bool IsAttached() const;
  // Size in units and scale of the editor: the open one's, else those it will open with.
  void EditorGeometry(int& widthUnits, int& heightUnits, float& totalScale, float& minScale, float& maxScale) const;
  void ConnectRunLoop();
  void DisconnectRunLoop();
  // Without a timer of the host's, the work of one frame is done in the host's calls.
  void ServiceWithoutRunLoop();
  void RequestResize(int width, int height);

  InterfaceSlot<Vst3PlugView> mView;
  InterfaceSlot<Vst3PlugView> mScaleSupport;
  InterfaceSlot<Vst3PlugView> mEventHandler;
  InterfaceSlot<Vst3PlugView> mTimerHandler;
  std::atomic<uint32> mRefCount{1};

  IPlugVST3& mController;
  void* mFrame = nullptr;    // IPlugFrame, with our reference
  void* mRunLoop = nullptr;  // Linux::IRunLoop queried from the frame, with our reference
  bool mEventHandlerRegistered = false;
  bool mTimerRegistered = false;
  float mContentScale = 1.f;
  int mPendingWidth = 0;  // a host's onSize before attached, applied when it opens
  int mPendingHeight = 0;
  std::unique_ptr<IEditorWindow> mWindow;
};

}  // namespace vst3
