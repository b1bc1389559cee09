// IControls.cpp — the stock controls.
#include "IControls.h"

#include <cmath>

#include "IGraphics.h"

// ---------------------------------------------------------------------------------------------
// IBitmapControl

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
: IControl(IRECT(x, y, bitmap), paramIdx), IBitmapBase(bitmap) {
  // The caller's blend mode at full weight replaces the default blend.
  mBlend = IBlend(blend, 1.f);
}

IBitmapControl::IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EBlend blend)
: IControl(bounds, paramIdx), IBitmapBase(bitmap) {
  mBlend = IBlend(blend, 1.f);
}

void IBitmapControl::Draw(IGraphics& g) {
  // An unlinked bitmap control always shows frame 1, whatever its stored value.
  const int frame = GetParamIdx() > kNoParameter ? FrameForValue(GetValue()) : 1;
  g.DrawBitmap(mBitmap, mRECT, frame, &mBlend);
}

void IBitmapControl::OnRescale() {
  // Does nothing before the control is attached, since there is no graphics context to reload the
  // bitmap from.
  if (GetUI()) RescaleBitmap(*GetUI());
}

// ---------------------------------------------------------------------------------------------
// IBKnobControl

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
: IKnobControlBase(IRECT(x, y, bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap) {}

// The control's bounds become the bitmap's size, centred inside the given rectangle.
IBKnobControl::IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
: IKnobControlBase(bounds.GetCentredInside(bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap) {}

void IBKnobControl::Draw(IGraphics& g) {
  g.DrawBitmap(mBitmap, mRECT.GetCentredInside(mBitmap), FrameForValue(GetValue()), &mBlend);
}

void IBKnobControl::OnRescale() {
  if (GetUI()) RescaleBitmap(*GetUI());
}

// ---------------------------------------------------------------------------------------------
// IBSwitchControl

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
: IControl(IRECT(x, y, bitmap), paramIdx), IBitmapBase(bitmap) {
  // A double click steps the switch once more, instead of resetting it to the default.
  mDblAsSingleClick = true;
}

IBSwitchControl::IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx)
: IControl(bounds.GetCentredInside(bitmap), paramIdx), IBitmapBase(bitmap) {
  mDblAsSingleClick = true;
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&) {
  const int n = mBitmap.N();
  if (n > 1) {
    // Count in frames, not in value steps, so rounding never skips or repeats a frame.
    const int frame = FrameForValue(GetValue()) - 1;
    // Three frames and value 0.5 give frame 2 (index 1), then index 2, which is value 2 / 2 = 1.0.
    // The click after that wraps to index 0, which is value 0.
    const int next = (frame + 1) % n;
    SetValue(static_cast<double>(next) / static_cast<double>(n - 1));
  } else {
    // A single-frame bitmap has only one state, so the value is pinned at 0.
    SetValue(0.0);
  }
  // Sends the new value to the linked parameter and runs the action.
  SetDirty(true);
}

void IBSwitchControl::Draw(IGraphics& g) { g.DrawBitmap(mBitmap, mRECT, FrameForValue(GetValue()), &mBlend); }

void IBSwitchControl::OnRescale() {
  if (GetUI()) RescaleBitmap(*GetUI());
}

// ---------------------------------------------------------------------------------------------
// ISVGControl

ISVGControl::ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer)
: IControl(bounds), mSVG(svg), mUseLayer(useLayer) {}

void ISVGControl::Draw(IGraphics& g) {
  // An invalid picture draws nothing and is counted in no render.
  if (!mSVG.IsValid()) return;
  if (!mUseLayer) {
    g.DrawSVG(mSVG, mRECT, &mBlend);
    // mNRenders counts rasterisations; drawing straight to the context renders the picture on
    // every draw.
    ++mNRenders;
    return;
  }
  // The picture is rendered into the layer once and reused, and rendered again only when the layer
  // is no longer valid, for example after OnRescale drops it.
  if (!g.LayerIsValid(mLayer)) {
    mLayer = g.RenderSVGToLayer(mSVG, mRECT);
    ++mNRenders;
  }
  g.DrawLayer(mLayer, &mBlend);
}

// Dropping the layer makes the next draw render the picture again at the new scale.
void ISVGControl::OnRescale() { mLayer.reset(); }

// ---------------------------------------------------------------------------------------------
// IURLControl

IURLControl::IURLControl(const IRECT& bounds, const char* label, const char* url, const IText& text,
                         const IColor& BGColor, const IColor& MOColor, const IColor& CLColor)
: IControl(bounds), mStr(label), mURLStr(url), mText(text), mBGColor(BGColor), mOriginalColor(text.mFGColor),
  mMOColor(MOColor), mCLColor(CLColor) {}

void IURLControl::Draw(IGraphics& g) {
  g.FillRect(mBGColor, mRECT, &mBlend);
  if (mStr.GetLength() == 0) return;
  // The hover colour wins over the clicked colour. The clicked colour stays after a click, since
  // nothing here clears mClicked.
  if (GetMouseIsOver())
    mText.mFGColor = mMOColor;
  else if (mClicked)
    mText.mFGColor = mCLColor;
  else
    mText.mFGColor = mOriginalColor;
  g.DrawText(mText, mStr.Get(), mRECT, &mBlend);
  // Underlines the label along the bottom edge while the pointer is over it.
  if (GetMouseIsOver()) g.DrawLine(mText.mFGColor, mRECT.L, mRECT.B, mRECT.R, mRECT.B, &mBlend);
}

void IURLControl::OnMouseDown(float, float, const IMouseMod&) {
  if (IGraphics* ui = GetUI()) {
    ui->OpenURL(mURLStr.Get());
    // Gives up the mouse capture straight away after opening the link.
    ui->ReleaseMouseCapture();
  }
  mClicked = true;
  // Redraws the link in its clicked colour; SetDirty(false) sends nothing, as there is no linked
  // parameter.
  SetDirty(false);
}

void IURLControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  // Shows the hand cursor while the pointer is over the link; OnMouseOut puts the arrow back.
  if (IGraphics* ui = GetUI()) ui->SetMouseCursor(ECursor::HAND);
  IControl::OnMouseOver(x, y, mod);
}

void IURLControl::OnMouseOut() {
  if (IGraphics* ui = GetUI()) ui->SetMouseCursor(ECursor::ARROW);
  IControl::OnMouseOut();
}

// ---------------------------------------------------------------------------------------------
// ICornerResizerControl

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
: IControl(graphicsBounds.GetFromBRHC(size, size).GetPadded(-1.f)), mSize(size), mColor(color),
  mMouseOverColor(mouseOverColor), mDragColor(dragColor), mInitialGraphicsBounds(graphicsBounds) {}

void ICornerResizerControl::Draw(IGraphics& g) {
  const IColor& color = mDragging ? mDragColor : (GetMouseIsOver() ? mMouseOverColor : mColor);
  // Fills the bottom-right half of the handle: bottom-left, top-right and bottom-right corners.
  // While dragging the drag colour wins, then the hover colour.
  g.FillTriangle(color, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B, &mBlend);
}

void ICornerResizerControl::OnRescale() {
  if (IGraphics* ui = GetUI()) {
    // Keeps the handle in the bottom-right corner of the new bounds, inset by one unit on each
    // side.
    mRECT = ui->GetBounds().GetFromBRHC(mSize, mSize).GetPadded(-1.f);
  }
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod&) {
  IGraphics* ui = GetUI();
  if (ui == nullptr) return;
  // Pixels from the top-left corner at the current scale; the drag's ratios are taken against them.
  mDragStartScale = ui->GetDrawScale();
  // The pointer position is in units, so multiplying by the draw scale gives pixels from the
  // top-left corner.
  mDragStartPixelX = x * mDragStartScale;
  mDragStartPixelY = y * mDragStartScale;
  mDragging = true;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&) {
  IGraphics* ui = GetUI();
  if (ui == nullptr || !mDragging) return;
  if (ui->GetResizerMode() == EUIResizerMode::Scale) {
    // A start point on the left or top edge would divide by zero, so such a drag is ignored.
    if (mDragStartPixelX <= 0.f || mDragStartPixelY <= 0.f) return;
    const float scale = ui->GetDrawScale();
    const float ratioX = x * scale / mDragStartPixelX;
    const float ratioY = y * scale / mDragStartPixelY;
    // The scale follows the smaller of the two pixel ratios, and the size in units stays the same.
    // A start at (400, 300) pixels and a pointer now at (500, 330) pixels give ratios 1.25 and
    // 1.1, so the start scale times 1.1.
    ui->Resize(ui->Width(), ui->Height(), mDragStartScale * std::min(ratioX, ratioY));
  } else {
    // In size mode the pointer's position in units becomes the new width and height, at least 1
    // each, and the scale is kept.
    const int width = std::max(1, static_cast<int>(std::lround(x)));
    const int height = std::max(1, static_cast<int>(std::lround(y)));
    ui->Resize(width, height, ui->GetDrawScale());
  }
  SetDirty(false);
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&) {
  mDragging = false;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&) {
  mDragging = false;
  if (IGraphics* ui = GetUI())
    ui->Resize(static_cast<int>(mInitialGraphicsBounds.W()), static_cast<int>(mInitialGraphicsBounds.H()), 1.f);
  SetDirty(false);
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  if (!mMouseOverCursorSet) {
    // The previous cursor is saved only once per hover, so repeated over events do not overwrite
    // it with the resize cursor, and OnMouseOut can restore it.
    if (IGraphics* ui = GetUI()) mPrevCursorType = ui->SetMouseCursor(ECursor::SIZENWSE);
    mMouseOverCursorSet = true;
  }
  IControl::OnMouseOver(x, y, mod);
}

void ICornerResizerControl::OnMouseOut() {
  if (mMouseOverCursorSet) {
    if (IGraphics* ui = GetUI()) ui->SetMouseCursor(mPrevCursorType);
    mMouseOverCursorSet = false;
  }
  IControl::OnMouseOut();
}
