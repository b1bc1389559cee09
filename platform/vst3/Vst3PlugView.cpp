// Vst3PlugView.cpp — the editor view in framework terms: window life cycle, the host's run loop,
// sizes.
#include "Vst3PlugView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "IEditorWindow.h"
#include "IGraphics.h"
#include "IPlugVST3.h"

namespace vst3 {

// The tables live with the glue.
extern const IPlugViewVtbl kPlugViewVtbl;
extern const IPlugViewContentScaleSupportVtbl kContentScaleSupportVtbl;
extern const IEventHandlerVtbl kEventHandlerVtbl;
extern const ITimerHandlerVtbl kTimerHandlerVtbl;

namespace {

constexpr int kMaxSide = 16384;  // pixels; larger rectangles are a host's mistake
constexpr int kDefaultFPS = 60;

uint32 AddRefOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).addRef(unknown); }
uint32 ReleaseOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }

// A host's rectangle may span the whole 32-bit range: its sides are measured in 64 bits.
int64_t RectWidth(const ViewRect& r) { return int64_t{r.right} - r.left; }
int64_t RectHeight(const ViewRect& r) { return int64_t{r.bottom} - r.top; }

int Pixels(int units, float scale) {
  return std::clamp(static_cast<int>(std::lround(static_cast<double>(units) * scale)), 1, kMaxSide);
}

}  // namespace

void* CreatePlugView(IPlugVST3& controller) {
  IPlug& plug = controller.Plug();
  if (!plug.HasUI() || !plug.mMakeGraphicsFunc) return nullptr;
  Vst3PlugView* view = new Vst3PlugView(controller);
  return view->ViewInterface();
}

void ReleasePlugViewResources() { ReleaseEditorWindowResources(); }

Vst3PlugView::Vst3PlugView(IPlugVST3& controller)
  : mView{&kPlugViewVtbl, this},
    mScaleSupport{&kContentScaleSupportVtbl, this},
    mEventHandler{&kEventHandlerVtbl, this},
    mTimerHandler{&kTimerHandlerVtbl, this},
    mController(controller) {
  mController.AddRef();
}

// The controller goes last: the editor's graphics context works on its plug-in until it closes.
Vst3PlugView::~Vst3PlugView() {
  if (IsAttached()) Removed();
  DisconnectRunLoop();
  if (mFrame != nullptr) ReleaseOf(mFrame);
  mFrame = nullptr;
  mController.Release();
}

// ---- FUnknown -------------------------------------------------------------------------------

tresult Vst3PlugView::QueryInterface(const void* iid, void** obj) {
  if (iid == nullptr) {
    *obj = nullptr;
    return kInvalidArgument;
  }
  void* found = nullptr;
  if (SameIID(iid, kFUnknownIID) || SameIID(iid, kIPlugViewIID))
    found = &mView;
  else if (SameIID(iid, kIPlugViewContentScaleSupportIID))
    found = &mScaleSupport;
  else if (SameIID(iid, kIEventHandlerIID))
    found = &mEventHandler;
  else if (SameIID(iid, kITimerHandlerIID))
    found = &mTimerHandler;
  *obj = found;
  if (found == nullptr) return kNoInterface;
  AddRef();
  return kResultOk;
}

uint32 Vst3PlugView::AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 Vst3PlugView::Release() {
  const uint32 count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) delete this;
  return count;
}

// ---- Opening and closing --------------------------------------------------------------------

bool Vst3PlugView::IsAttached() const { return mWindow != nullptr && mWindow->IsOpen(); }

tresult Vst3PlugView::IsPlatformTypeSupported(const char* type) const {
  return std::strcmp(type, EditorWindowPlatformType()) == 0 ? kResultTrue : kResultFalse;
}

tresult Vst3PlugView::Attached(void* parent, const char* type) {
  if (IsPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
  if (IsAttached()) return kResultFalse;
  std::unique_ptr<IEditorWindow> window = MakeEditorWindow();
  window->mOnResizeRequest = [this](int width, int height) { RequestResize(width, height); };
  if (!window->Open(mController.Plug(), parent, mContentScale)) return kResultFalse;
  mWindow = std::move(window);
  if (mPendingWidth > 0 && mPendingHeight > 0) mWindow->ScaleToFit(mPendingWidth, mPendingHeight);
  mPendingWidth = mPendingHeight = 0;
  ConnectRunLoop();
  return kResultOk;
}

// The run loop lets go of us before the window and its connection close.
tresult Vst3PlugView::Removed() {
  if (!IsAttached()) return kResultFalse;
  DisconnectRunLoop();
  mWindow->Close();
  mWindow.reset();
  return kResultOk;
}

// ---- The host's run loop --------------------------------------------------------------------

void Vst3PlugView::ConnectRunLoop() {
  if (mFrame == nullptr || !IsAttached() || mRunLoop != nullptr) return;
  void* loop = nullptr;
  if (Vtbl<FUnknownVtbl>(mFrame).queryInterface(mFrame, kIRunLoopIID.bytes, &loop) != kResultOk || loop == nullptr)
    return;
  mRunLoop = loop;
  const IRunLoopVtbl& runLoop = Vtbl<IRunLoopVtbl>(mRunLoop);
  if (mWindow->EventFd() >= 0)
    mEventHandlerRegistered = runLoop.registerEventHandler(mRunLoop, &mEventHandler, mWindow->EventFd()) == kResultOk;
  if (mWindow->NeedsHostTimer()) {
    const int fps = mWindow->GetGraphics()->FPS() > 0 ? mWindow->GetGraphics()->FPS() : kDefaultFPS;
    const uint64 milliseconds = static_cast<uint64>(std::max(1, 1000 / fps));
    mTimerRegistered = runLoop.registerTimer(mRunLoop, &mTimerHandler, milliseconds) == kResultOk;
  }
}

void Vst3PlugView::DisconnectRunLoop() {
  if (mRunLoop == nullptr) return;
  const IRunLoopVtbl& runLoop = Vtbl<IRunLoopVtbl>(mRunLoop);
  if (mTimerRegistered) runLoop.unregisterTimer(mRunLoop, &mTimerHandler);
  if (mEventHandlerRegistered) runLoop.unregisterEventHandler(mRunLoop, &mEventHandler);
  mTimerRegistered = mEventHandlerRegistered = false;
  ReleaseOf(mRunLoop);
  mRunLoop = nullptr;
}

void Vst3PlugView::OnFDIsSet(int /*fd*/) {
  if (IsAttached()) mWindow->ProcessEvents();
}

void Vst3PlugView::OnTimer() {
  if (IsAttached()) mWindow->OnTimer();
}

void Vst3PlugView::ServiceWithoutRunLoop() {
  if (IsAttached() && !mTimerRegistered && mWindow->NeedsHostTimer()) mWindow->OnTimer();
}

tresult Vst3PlugView::SetFrame(void* frame) {
  if (frame == mFrame) return kResultOk;
  DisconnectRunLoop();  // the loop came from the frame that goes
  if (frame != nullptr) AddRefOf(frame);
  if (mFrame != nullptr) ReleaseOf(mFrame);
  mFrame = frame;
  ConnectRunLoop();
  return kResultOk;
}

// ---- Sizes ----------------------------------------------------------------------------------

void Vst3PlugView::EditorGeometry(int& widthUnits, int& heightUnits, float& totalScale, float& minScale,
                                  float& maxScale) const {
  if (IsAttached()) {
    const IGraphics& graphics = *mWindow->GetGraphics();
    widthUnits = graphics.Width();
    heightUnits = graphics.Height();
    totalScale = graphics.GetTotalScale();
    minScale = graphics.GetMinScale() * graphics.GetScreenScale();
    maxScale = graphics.GetMaxScale() * graphics.GetScreenScale();
    return;
  }
  // Not open: the size and scale of the last closing, else the configuration's size at scale 1.
  const IPlug& plug = mController.Plug();
  const Config& config = plug.GetConfig();
  const bool stored = plug.mLastWidth > 0 && plug.mLastHeight > 0 && plug.mLastScale > 0.f;
  widthUnits = stored ? plug.mLastWidth : std::max(config.plugWidth, 1);
  heightUnits = stored ? plug.mLastHeight : std::max(config.plugHeight, 1);
  totalScale = (stored ? plug.mLastScale : 1.f) * mContentScale;
  minScale = kMinScale * mContentScale;
  maxScale = kMaxScale * mContentScale;
}

tresult Vst3PlugView::GetSize(ViewRect& size) {
  ServiceWithoutRunLoop();
  size = ViewRect{};
  if (IsAttached()) {
    size.right = mWindow->Width();
    size.bottom = mWindow->Height();
  } else if (mPendingWidth > 0 && mPendingHeight > 0) {
    size.right = mPendingWidth;
    size.bottom = mPendingHeight;
  } else {
    int width = 0, height = 0;
    float scale = 1.f, minScale = 1.f, maxScale = 1.f;
    EditorGeometry(width, height, scale, minScale, maxScale);
    size.right = Pixels(width, scale);
    size.bottom = Pixels(height, scale);
  }
  return kResultOk;
}

// The host's size, in pixels. The size the drawing already has (the answer to our own resize
// request) only resizes the window; any other size scales the drawing to fit.
tresult Vst3PlugView::OnSize(const ViewRect& newSize) {
  const int64_t width64 = RectWidth(newSize);
  const int64_t height64 = RectHeight(newSize);
  if (width64 <= 0 || height64 <= 0 || width64 > kMaxSide || height64 > kMaxSide) return kInvalidArgument;
  const int width = static_cast<int>(width64);
  const int height = static_cast<int>(height64);
  if (!IsAttached()) {
    mPendingWidth = width;
    mPendingHeight = height;
    return kResultOk;
  }
  const IGraphics& graphics = *mWindow->GetGraphics();
  if (width == graphics.PixelWidth() && height == graphics.PixelHeight())
    mWindow->SetWindowSize(width, height);
  else
    mWindow->ScaleToFit(width, height);
  ServiceWithoutRunLoop();
  return kResultOk;
}

tresult Vst3PlugView::CanResize() const {
  return mController.Plug().GetConfig().plugHostResize ? kResultTrue : kResultFalse;
}

// The nearest size the editor can take: its proportions at a scale within the range, the
// rectangle's top-left corner kept. A corner so far right or down that the size would pass the
// largest coordinate moves back so that the rectangle ends there.
tresult Vst3PlugView::CheckSizeConstraint(ViewRect& rect) const {
  int width = 0, height = 0;
  float scale = 1.f, minScale = kMinScale, maxScale = kMaxScale;
  EditorGeometry(width, height, scale, minScale, maxScale);
  const double wanted = std::min(static_cast<double>(std::max<int64_t>(RectWidth(rect), 1)) / width,
                                 static_cast<double>(std::max<int64_t>(RectHeight(rect), 1)) / height);
  const float fitted = std::clamp(static_cast<float>(wanted), minScale, maxScale);
  const int32 fittedWidth = Pixels(width, fitted);
  const int32 fittedHeight = Pixels(height, fitted);
  constexpr int32 kLargest = std::numeric_limits<int32>::max();
  rect.left = std::min(rect.left, kLargest - fittedWidth);
  rect.top = std::min(rect.top, kLargest - fittedHeight);
  rect.right = rect.left + fittedWidth;
  rect.bottom = rect.top + fittedHeight;
  return kResultTrue;
}

// The corner handle changed the drawing's size: the host makes room and answers with onSize.
// When it cannot, the window takes the size by itself (the host's window may cut it).
void Vst3PlugView::RequestResize(int width, int height) {
  if (mFrame != nullptr) {
    ViewRect rect{0, 0, width, height};
    if (Vtbl<IPlugFrameVtbl>(mFrame).resizeView(mFrame, &mView, &rect) == kResultOk) return;
  }
  if (IsAttached()) mWindow->SetWindowSize(width, height);
}

tresult Vst3PlugView::SetContentScaleFactor(float factor) {
  if (!std::isfinite(factor) || factor <= 0.f || factor > 8.f) return kInvalidArgument;
  mContentScale = factor;
  if (IsAttached()) mWindow->SetScreenScale(factor);
  return kResultTrue;
}

// ---- Input the host forwards ----------------------------------------------------------------

// The window receives its own wheel events; a host's forwarded one has no position.
tresult Vst3PlugView::OnWheel(float /*distance*/) {
  ServiceWithoutRunLoop();
  return kResultFalse;
}

tresult Vst3PlugView::OnKey() {
  ServiceWithoutRunLoop();
  return kResultFalse;
}

tresult Vst3PlugView::OnFocus(bool /*state*/) {
  ServiceWithoutRunLoop();
  return kResultOk;
}

}  // namespace vst3
