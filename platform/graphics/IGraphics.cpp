// IGraphics.cpp — the graphics context: control list, mouse dispatch, resources, frames, the
// redrawing of dirty areas and opening links. The drawing itself is the backend's
// (IGraphicsCairo.cpp, IGraphicsGdiPlus.cpp).
#include "IGraphics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "IControls.h"
#include "IGraphicsResources.h"
#include "IPlugBase.h"

// Width and height are held to at least 1 unit, and a non-finite scale leaves the draw scale at 1.
// Any other scale is clamped to the range 0.5 to 4, so an IGraphics built with scale 10 draws at
// 4.
IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
: mDelegate(delegate), mWidth(std::max(width, 1)), mHeight(std::max(height, 1)), mFPS(fps) {
  if (std::isfinite(scale)) mDrawScale = std::clamp(scale, mMinScale, mMaxScale);
  CreateSurface();
}

// Controls go before the surface and the caches: they hold layers and pictures.
IGraphics::~IGraphics() {
  EndParamGestures();  // closed in the middle of a drag: the host still gets the gesture's end
  // The capture and hover pointers are cleared before the controls they point into are destroyed,
  // and the surface goes last because controls may still hold layers drawn from it.
  mMouseCapture = nullptr;
  mMouseOver = nullptr;
  mControls.clear();
  mBackground.reset();
  mCornerResizer.reset();
  mSurface.reset();
}

// ---------------------------------------------------------------------------------------------
// Size and scale

int IGraphics::GetRoundedScreenScale() const {
  // The small offset keeps float noise from rounding up: 2.00001 gives ceil(1.99991) = 2. A scale
  // of 1.25 gives 2, 0.5 gives 1, and 3.5 is clamped from 4 to 3.
  return std::clamp(static_cast<int>(std::ceil(mScreenScale - 1e-4f)), 1, 3);
}

int IGraphics::PixelWidth() const {
  // Rounded to the nearest pixel and never below 1. For example, 301 units at a total scale of
  // 1.25 is 376.25, which gives 376 pixels.
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(mWidth) * GetTotalScale())));
}

int IGraphics::PixelHeight() const {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(mHeight) * GetTotalScale())));
}

void IGraphics::Resize(int width, int height, float scale) {
  // A non-finite scale keeps the current draw scale. Sizes below 1 are raised to 1, and the change
  // test runs before the fields are overwritten.
  if (!std::isfinite(scale)) scale = mDrawScale;
  width = std::max(width, 1);
  height = std::max(height, 1);
  const bool sizeChanged = width != mWidth || height != mHeight;
  mWidth = width;
  mHeight = height;
  mDrawScale = std::clamp(scale, mMinScale, mMaxScale);
  // The order matters: controls rescale against the new surface, then everything is marked dirty,
  // and only then is the window told. The layout runs only when the size in units actually changed
  // and the corner handle was attached with layoutOnResize.
  CreateSurface();
  ForAllControls([](IControl& control) { control.OnRescale(); });
  SetAllControlsDirty();
  if (mPlatform != nullptr) mPlatform->PlatformResize();
  if (sizeChanged && mLayoutOnResize) mDelegate.LayoutUI(this);
}

void IGraphics::SetScreenScale(float scale) {
  // A non-finite or non-positive scale is ignored. Unlike Resize, a new screen scale never runs
  // the layout again, since the size in units stays the same.
  if (!std::isfinite(scale) || scale <= 0.f) return;
  mScreenScale = scale;
  CreateSurface();
  ForAllControls([](IControl& control) { control.OnRescale(); });
  SetAllControlsDirty();
  if (mPlatform != nullptr) mPlatform->PlatformResize();
}

// ---------------------------------------------------------------------------------------------
// Controls

IControl* IGraphics::AttachControl(IControl* control, int tag, const char* group) {
  if (control == nullptr) return nullptr;
  if (tag != kNoTag && GetControlWithTag(tag) != nullptr) {
    // The tag check covers only the list: the background and the corner handle are attached with
    // kNoTag and never collide.
    delete control;  // refused, and we own it from the call on: nothing leaks
    return nullptr;
  }
  mControls.emplace_back(control);
  control->SetAttached(this, tag, group);
  // OnAttached runs before OnRescale, so a control can load its pictures first and then pick their
  // scale.
  control->OnAttached();
  control->OnRescale();
  return control;
}

IControl* IGraphics::GetControlWithTag(int tag) const {
  if (tag == kNoTag) return nullptr;
  for (const auto& control : mControls)
    if (control->GetTag() == tag) return control.get();
  return nullptr;
}

IControl* IGraphics::GetControl(int idx) const {
  if (idx < 0 || idx >= NControls()) return nullptr;
  return mControls[static_cast<size_t>(idx)].get();
}

void IGraphics::AttachBackground(const char* fileName) {
  const IBitmap bitmap = LoadBitmap(fileName, 1, false);
  mBackground = std::make_unique<IBitmapControl>(0.f, 0.f, bitmap, kNoParameter, EBlend::Default);
  // The background is not put in the list. It gets no tag and is reached only through
  // ForAllControls, IsDirty and GetBackgroundControl.
  mBackground->SetAttached(this, kNoTag, "");
}

void IGraphics::AttachCornerResizer(EUIResizerMode sizeMode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size) {
  mResizerMode = sizeMode;
  mLayoutOnResize = layoutOnResize;
  // The capture and hover pointers are cleared before the old handle is replaced. Otherwise they
  // would point at a destroyed control and the next drag or movement would call into it.
  if (mMouseCapture == mCornerResizer.get()) mMouseCapture = nullptr;
  if (mMouseOver == mCornerResizer.get()) mMouseOver = nullptr;
  mCornerResizer = std::make_unique<ICornerResizerControl>(GetBounds(), size, color, mouseOverColor, dragColor);
  mCornerResizer->SetAttached(this, kNoTag, "");
  mCornerResizer->OnRescale();
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& func) {
  // Background, then the list in attach order, then the handle: this is the drawing order that
  // Draw relies on.
  if (mBackground) func(*mBackground);
  for (const auto& control : mControls) func(*control);
  if (mCornerResizer) func(*mCornerResizer);
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool IGraphics::IsMouseTarget(const IControl& control) const {
  return !control.IsHidden() && !control.IsDisabled();
}

IControl* IGraphics::GetMouseControl(float x, float y) const {
  // The handle is tried before every control, and the list is walked from its end, so the control
  // attached last wins where controls overlap.
  if (mCornerResizer && IsMouseTarget(*mCornerResizer) && mCornerResizer->IsHit(x, y)) return mCornerResizer.get();
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    if (IsMouseTarget(**it) && (*it)->IsHit(x, y)) return it->get();
  return nullptr;
}

namespace {
// The parameters a gesture on a control touches.
std::vector<int> LinkedParams(const IControl& control) {
  std::vector<int> params;
  for (int i = 0; i < control.NVals(); ++i)
    if (control.GetParamIdx(i) > kNoParameter) params.push_back(control.GetParamIdx(i));
  return params;
}
}  // namespace

void IGraphics::BeginParamGestures(IControl& control) {
  // Ending any earlier gesture first keeps each begin sent to the host paired with exactly one
  // end.
  EndParamGestures();  // a press without a release before it: close that gesture first
  mOpenGestures = LinkedParams(control);
  for (int paramIdx : mOpenGestures) mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::EndParamGestures() {
  for (int paramIdx : mOpenGestures) mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
  mOpenGestures.clear();
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
  // The capture is cleared before the hit test, so a press on empty space leaves no control
  // capturing the drags that follow.
  mMouseCapture = nullptr;
  IControl* control = GetMouseControl(x, y);
  if (control == nullptr) return;
  mMouseCapture = control;
  // Gestures begin before the control's handler runs, so the host hears the begin before any value
  // change the press makes.
  BeginParamGestures(*control);
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
  IControl* control = mMouseCapture;
  // The capture is cleared before the handler, so a handler that starts a new press or releases
  // the capture sees a consistent state.
  mMouseCapture = nullptr;
  if (control != nullptr) control->OnMouseUp(x, y, mod);
  // Also when the control gave up the capture in its handler: its gestures still end here.
  EndParamGestures();
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
  IControl* control = mMouseCapture;
  // A capturing control that was hidden during the drag gets no further drags, though it still
  // gets the release.
  if (control == nullptr || control->IsHidden()) return;
  control->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  IControl* control = GetMouseControl(x, y);
  if (control == nullptr) return;
  // Routing through OnMouseDown takes the same path as a press: a new capture and new gestures.
  if (control->GetMouseDblAsSingleClick()) {
    OnMouseDown(x, y, mod);
    return;
  }
  mMouseCapture = control;
  BeginParamGestures(*control);
  control->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
  IControl* control = GetMouseControl(x, y);
  if (control == nullptr) return;
  const std::vector<int> params = LinkedParams(*control);
  // The wheel has no press or release, so each wheel event gets its own begin and end around the
  // control's change.
  for (int paramIdx : params) mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
  control->OnMouseWheel(x, y, mod, d);
  for (int paramIdx : params) mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod) {
  if (!mEnableMouseOver) return;
  IControl* control = GetMouseControl(x, y);
  // The previous control hears OnMouseOut before the pointer is handed to the new one. The control
  // under the pointer then gets OnMouseOver on every movement, not just on entry.
  if (control != mMouseOver) {
    if (mMouseOver != nullptr) mMouseOver->OnMouseOut();
    mMouseOver = control;
  }
  if (control != nullptr) control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
  if (mMouseOver != nullptr) mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
}

void IGraphics::ReleaseMouseCapture() { mMouseCapture = nullptr; }

ECursor IGraphics::SetMouseCursor(ECursor cursor) {
  const ECursor previous = mCursor;
  // The previous kind is returned so a caller, such as the corner handle on leaving, can restore
  // it.
  mCursor = cursor;
  if (mPlatform != nullptr) mPlatform->PlatformSetCursor(cursor);
  return previous;
}

// ---------------------------------------------------------------------------------------------
// Links

namespace {
bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

bool IsWebAddress(const char* url) {
  if (url == nullptr) return false;
  if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) return false;
  const size_t length = std::strlen(url);
  // Addresses over 4096 bytes are refused before each byte is scanned for control characters.
  if (length > 4096) return false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c == 0x7f) return false;  // no control characters, no new lines
  }
  return true;
}
}  // namespace

bool IGraphics::OpenURL(const char* url, const char*, const char*, const char*) {
  if (!IsWebAddress(url) || mPlatform == nullptr) return false;
  return mPlatform->PlatformOpenURL(url);
}

// ---------------------------------------------------------------------------------------------
// Resources

void IGraphics::SetResourcePath(const char* path) {
  mResourcePaths.clear();
  AddResourcePath(path);
}

void IGraphics::AddResourcePath(const char* path) {
  if (path != nullptr && path[0] != '\0') mResourcePaths.emplace_back(path);
}

std::vector<std::string> IGraphics::GetResourcePaths() const {
  std::vector<std::string> paths;
  // The environment folder comes first, then the added folders. Only the default folders are
  // checked against those already listed, so a default that was also added appears once, in its
  // earlier place.
  if (const char* env = std::getenv("VESK_RESOURCES"); env != nullptr && env[0] != '\0') paths.emplace_back(env);
  paths.insert(paths.end(), mResourcePaths.begin(), mResourcePaths.end());
  for (std::string& path : DefaultResourcePaths())
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
  return paths;
}

std::string IGraphics::FindResource(const char* name) const {
  if (name == nullptr) return {};
  return FindResourceFile(GetResourcePaths(), name);
}

IBitmap IGraphics::GetScaledBitmap(const IBitmap& bitmap) {
  const int target = GetRoundedScreenScale();
  // The same handle is returned when the picture is empty or already at the target scale. It is
  // also returned when reloading at the target scale fails, so the caller always gets something
  // drawable.
  if (!bitmap.IsValid() || bitmap.GetScale() == target) return bitmap;
  IBitmap rescaled = LoadBitmap(bitmap.GetResourceName(), bitmap.N(), bitmap.GetFramesAreHorizontal(), target);
  return rescaled.IsValid() ? rescaled : bitmap;
}

bool IGraphics::HasFont(const char* fontID) const { return FindFont(fontID) != nullptr; }

const IFontData* IGraphics::FindFont(const char* fontID) const {
  if (fontID == nullptr) return nullptr;
  auto it = mFonts.find(fontID);
  return it == mFonts.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Pictures

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int bmpState, const IBlend* blend) {
  if (!bitmap.IsValid()) return;
  // bmpState is clamped and then made 0-based. For example, with 4 vertical frames in a
  // 400-unit-tall strip, bmpState 3 gives frame 2 and srcY = 2 × 400 / 4 = 200.
  const int frame = std::clamp(bmpState, 1, bitmap.N()) - 1;
  float srcX = 0.f, srcY = 0.f;
  if (bitmap.GetFramesAreHorizontal())
    srcX = static_cast<float>(frame) * static_cast<float>(bitmap.W()) / static_cast<float>(bitmap.N());
  else
    srcY = static_cast<float>(frame) * static_cast<float>(bitmap.H()) / static_cast<float>(bitmap.N());
  // Only this frame: a rectangle larger than the frame shows nothing of the neighbouring ones.
  const IRECT frameRect = bounds.GetFromTLHC(static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
  // The clip is the smaller of the bounds and a frame-sized rectangle from their top-left corner.
  // Empty bounds draw nothing.
  const IRECT clip(bounds.L, bounds.T, std::min(bounds.R, frameRect.R), std::min(bounds.B, frameRect.B));
  if (clip.W() <= 0.f || clip.H() <= 0.f) return;
  DrawBitmap(bitmap, clip, srcX, srcY, blend);
}

// ---------------------------------------------------------------------------------------------
// Frames

bool IGraphics::IsDirty() const {
  // The background and the handle are checked as well as the list, so a hover colour change on the
  // handle alone still asks for a frame.
  if (mBackground && mBackground->IsDirty()) return true;
  if (mCornerResizer && mCornerResizer->IsDirty()) return true;
  for (const auto& control : mControls)
    if (control->IsDirty()) return true;
  return false;
}

void IGraphics::SetAllControlsDirty() {
  ForAllControls([](IControl& control) { control.SetDirty(false); });
}

void IGraphics::UpdateControlsFromDelegate() {
  uint64_t changed = mDelegate.TakeParamsChangedForUI();
  // Bit i of the mask stands for parameter i, so only parameters 0 to 63 can be reported. The loop
  // stops once no bits remain: a mask of 0b101 visits parameters 0 and 2 and then ends.
  for (int paramIdx = 0; changed != 0 && paramIdx < 64; ++paramIdx, changed >>= 1) {
    if ((changed & 1u) == 0) continue;
    const IParam* param = mDelegate.GetParam(paramIdx);
    if (param == nullptr) continue;
    const double value = param->GetNormalized();
    // Only listed controls are updated. Each slot linked to the parameter gets the value, so a
    // control linked twice is set twice.
    for (const auto& control : mControls)
      for (int valIdx = 0; valIdx < control->NVals(); ++valIdx)
        if (control->GetParamIdx(valIdx) == paramIdx) control->SetValueFromDelegate(value, valIdx);
  }
}

bool IGraphics::OnFrame() {
  UpdateControlsFromDelegate();
  // True only when Draw repainted a non-empty area, which tells the window there is something to
  // present.
  return !Draw().Empty();
}

namespace {
// The area in units widened to whole pixels.
IRECT PixelAlignedArea(const IRECT& area, double scale) {
  // The edges move outward to whole pixels and back to units. At scale 1.5, L = 10.3 becomes
  // floor(15.45) = 15, which is 10. R = 20.1 becomes ceil(30.15) = 31, which is about 20.667.
  return IRECT(static_cast<float>(std::floor(area.L * scale) / scale), static_cast<float>(std::floor(area.T * scale) / scale),
               static_cast<float>(std::ceil(area.R * scale) / scale), static_cast<float>(std::ceil(area.B * scale) / scale));
}
}  // namespace

IRECT IGraphics::Draw() {
  IRECT area;
  bool anyDirty = false;
  ForAllControls([&](IControl& control) {
    if (!control.IsDirty()) return;
    anyDirty = true;
    // Hidden ones too: what they covered must be redrawn.
    area = area.Union(control.GetRECT()).Union(control.GetPaintedRECT());
  });
  // When nothing is dirty, no flag is touched and nothing is flushed.
  if (!anyDirty) return IRECT();
  area = area.Intersect(GetBounds());
  // Dirty controls lying wholly outside the editor lose their flags here. Otherwise they would ask
  // for a frame forever.
  if (area.Empty()) {
    ForAllControls([](IControl& control) { control.ClearDirty(); });
    return IRECT();
  }
  area = PixelAlignedArea(area, GetTotalScale());

  // Flags are cleared first, so a control that asks for a redraw while drawing gets the next frame.
  ForAllControls([](IControl& control) { control.ClearDirty(); });
  PaintArea(area);
  // A control whose text reached past the area (shown for the first time, say) is painted whole.
  IRECT painted = area;
  ForAllControls([&](IControl& control) {
    // A control is treated as overflowing when its painted area differs from its bounds. Only
    // shown controls that meet the area widen the repaint.
    const bool overflows = !(control.GetPaintedRECT() == control.GetRECT());
    if (overflows && !control.IsHidden() && control.GetRECT().Intersects(area))
      painted = painted.Union(control.GetPaintedRECT());
  });
  painted = PixelAlignedArea(painted.Intersect(GetBounds()), GetTotalScale());
  // The second paint runs only when the area grew, so a frame without overflowing text paints
  // once.
  if (!(painted == area)) {
    area = painted;
    PaintArea(area);
  }
  FlushSurface();
  return area;
}

void IGraphics::DrawAll() {
  // The surface is cleared to black before every control is marked, so nothing from earlier frames
  // survives outside what the controls paint.
  ClearSurface();
  SetAllControlsDirty();
  Draw();
  FlushSurface();
}
