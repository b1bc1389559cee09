// IControls.h — the stock controls of the drawing layer: bitmap, bitmap knob, bitmap switch,
// SVG picture, invisible URL link and the corner resize handle.
#pragma once

#include "IControl.h"
#include "wdl/WDL_String.h"

// A picture whose frame follows the value (frame 1 for 0, frame N for 1); with no parameter it
// shows frame 1. The background of the editor is one of these.
class IBitmapControl : public IControl, public IBitmapBase {
public:
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter,
                 EBlend blend = EBlend::Default);
  IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter,
                 EBlend blend = EBlend::Default);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
};

// A film-strip knob: one frame at (x, y) (or a frame centred in the given bounds), the frame for
// the value drawn; dragging and the wheel as IKnobControlBase.
class IBKnobControl : public IKnobControlBase, public IBitmapBase {
public:
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter,
                EDirection direction = EDirection::Vertical, double gearing = 4.0);
  IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter,
                EDirection direction = EDirection::Vertical, double gearing = 4.0);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
};

// A film-strip switch: each click moves to the next frame and from the last back to the first;
// the value is frame / (N - 1) with frames counted from 0. A double click counts as a click.
class IBSwitchControl : public IControl, public IBitmapBase {
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);
  IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;
  void OnRescale() override;
};

// An SVG drawn to fit its bounds. With useLayer the document is rendered once into an off-screen
// layer at the current scale, and later frames draw that layer until the scale changes.
class ISVGControl : public IControl {
public:
  ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer = false);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
  // How many times the document itself has been rendered (the layer makes this 1 per scale).
  int NRenders() const { return mNRenders; }

private:
  ISVG mSVG;
  bool mUseLayer;
  std::shared_ptr<class ILayer> mLayer;
  int mNRenders = 0;
};

// A link: draws its background and, when it has a label, the label (in the mouse-over colour while
// the pointer is over it, in the clicked colour after a click) underlined while hovered. While the
// pointer is over it the cursor is the pointing hand; leaving sets the arrow. A click opens the
// address through IGraphics::OpenURL.
class IURLControl : public IControl {
public:
  IURLControl(const IRECT& bounds, const char* label, const char* url, const IText& text = DEFAULT_TEXT,
              const IColor& BGColor = DEFAULT_BGCOLOR, const IColor& MOColor = COLOR_WHITE,
              const IColor& CLColor = COLOR_BLUE);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;

  const char* GetURL() const { return mURLStr.Get(); }

private:
  WDL_String mStr;
  WDL_String mURLStr;
  IText mText;
  IColor mBGColor;
  IColor mOriginalColor;
  IColor mMOColor;
  IColor mCLColor;
  bool mClicked = false;
};

// The corner handle, attached with IGraphics::AttachCornerResizer and kept apart from the control
// list: placed size × size in from the lower-right corner, padded by one unit; drawn after every
// control as the filled lower-right triangle of its square (colour at rest, with the pointer over
// it, or while dragging); offered every mouse event before any control.
// Scale mode: dragging scales the drawing by the smaller of the horizontal and vertical ratios of
// the pointer's distance from the editor's top-left corner to that of the point where the drag
// began, within the graphics context's scale range. A double click returns to the size the editor
// had when the handle was attached, at scale 1.
class ICornerResizerControl : public IControl {
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = COLOR_TRANSLUCENT,
                        const IColor& mouseOverColor = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;

private:
  float mSize;
  IColor mColor;
  IColor mMouseOverColor;
  IColor mDragColor;
  IRECT mInitialGraphicsBounds;
  ECursor mPrevCursorType = ECursor::ARROW;
  bool mMouseOverCursorSet = false;
  bool mDragging = false;
  float mDragStartPixelX = 0.f;  // pointer at the drag's start, pixels from the top-left corner
  float mDragStartPixelY = 0.f;
  float mDragStartScale = 1.f;
};
