// EditorWindowBase.cpp — the window-system-neutral part of an editor window: its graphics context
// and the drawing's changes of size.
#include "EditorWindowBase.h"

#include <algorithm>
#include <cmath>

#include "IGraphicsEditor.h"

bool EditorWindowBase::OpenGraphics(IGEditorDelegate& delegate, float screenScale) {
  mDelegate = &delegate;
  mGraphics = OpenEditorGraphics(delegate, screenScale);
  if (mGraphics == nullptr) return false;
  mDrawingWidth = mWidth = std::clamp(mGraphics->PixelWidth(), 1, kMaxWindowSide);
  mDrawingHeight = mHeight = std::clamp(mGraphics->PixelHeight(), 1, kMaxWindowSide);
  return true;
}

void EditorWindowBase::CloseGraphics() {
  if (mGraphics != nullptr) {
    IGraphics* graphics = mGraphics;
    mGraphics = nullptr;
    graphics->SetPlatform(nullptr);
    CloseEditorGraphics(*mDelegate, graphics);
  }
  mDelegate = nullptr;
  mWidth = mHeight = mDrawingWidth = mDrawingHeight = 0;
  mResizePending = false;
}

void EditorWindowBase::PlatformResize() {
  mResizePending = true;
  if (!mDispatching) ApplyDrawingSize();
}

void EditorWindowBase::ApplyDrawingSize() {
  if (!mResizePending || mGraphics == nullptr) return;
  mResizePending = false;
  if (WindowGone()) return;  // nothing to show it in, nothing to ask the host for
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

void EditorWindowBase::ScaleToFit(int width, int height) {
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

void EditorWindowBase::SetScreenScale(float scale) {
  if (mGraphics == nullptr || !std::isfinite(scale) || scale <= 0.f) return;
  mGraphics->SetScreenScale(scale);  // PlatformResize follows
}
