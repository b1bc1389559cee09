// IControl.h — the base of every control of the editor, and the mix-ins the stock controls share.
//
// A control has bounds, one or more normalised values (0…1), each optionally linked to a
// parameter of the plug-in, a tag and a group, a hidden and a disabled state and a dirty flag.
// Once attached, the graphics context owns it and calls its mouse handlers and Draw on the
// editor's thread (the host's main thread).
//
// Edits reach the plug-in through the editor delegate: the graphics context begins a gesture for
// the linked parameters at mouse down and ends it at mouse up; SetDirty(true) in between sends
// the control's values. Host changes come back through SetValueFromDelegate.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "IGraphicsStructs.h"
#include "IPlugConstants.h"

class IGraphics;
class IGEditorDelegate;
class IParam;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

class IControl {
public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction actionFunc = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // --- mouse (coordinates in units). The defaults do what the framework's controls do:
  // a right click does nothing, a double click of a linked control returns it to its default.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDrag(float /*x*/, float /*y*/, float /*dX*/, float /*dY*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float /*x*/, float /*y*/, const IMouseMod& /*mod*/, float /*d*/) {}
  // Pointer movement over the control (only while the graphics context tracks it): keeps the
  // pointer-over state and asks for a redraw when it changes.
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();

  // --- drawing
  virtual void Draw(IGraphics& g) = 0;
  // The display scale changed (pictures may be reloaded for it) or the editor was resized.
  virtual void OnRescale() {}
  // Called once right after the control is attached; GetUI() is set.
  virtual void OnAttached() {}
  // Hit test in units; the default is the control's rectangle.
  virtual bool IsHit(float x, float y) const { return mRECT.Contains(x, y); }

  // --- values
  int NVals() const { return static_cast<int>(mVals.size()); }
  double GetValue(int valIdx = 0) const;
  // Stores a value clamped to 0…1; NaN is refused and keeps the previous value.
  virtual void SetValue(double value, int valIdx = 0);
  // A change coming from the plug-in: sets the value and asks for a redraw, sends nothing back.
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  // Sets the linked parameter's default (normalised) and sends it as an edit.
  virtual void SetValueToDefault(int valIdx = kNoValIdx);
  int GetParamIdx(int valIdx = 0) const;
  // The linked parameter, or nullptr when there is none or the control is not attached.
  const IParam* GetParam(int valIdx = 0) const;
  // Which value a point edits; controls with one value always answer 0.
  virtual int GetValIdxForPos(float /*x*/, float /*y*/) const { return NVals() > 1 ? kNoValIdx : 0; }

  // Marks the control for redrawing. With triggerAction, the values (all of them, or valIdx) are
  // sent to the linked parameters and the action function runs.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  bool IsDirty() const { return mDirty; }
  void ClearDirty() { mDirty = false; }

  // --- state
  virtual void Hide(bool hide);
  bool IsHidden() const { return mHide; }
  // A disabled control is drawn at blend weight 0.25 and gets no mouse events.
  virtual void SetDisabled(bool disable);
  bool IsDisabled() const { return mDisabled; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  // A double click is handled as a second single click (switches, buttons).
  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }

  const IRECT& GetRECT() const { return mRECT; }
  const IBlend& GetBlend() const { return mBlend; }

  int GetTag() const { return mTag; }
  const char* GetGroup() const { return mGroup.c_str(); }

  // The graphics context the control is attached to; nullptr before it is attached.
  IGraphics* GetUI() const { return mGraphics; }
  // The editor delegate of that graphics context; nullptr before it is attached.
  IGEditorDelegate* GetDelegate() const;

  // Used by IGraphics when it attaches the control; not for controls themselves.
  void SetAttached(IGraphics* graphics, int tag, const char* group);
  // What the control painted when it was last drawn: its bounds, and more where its text runs past
  // them. Kept by IGraphics, so that redrawing or hiding the control covers all of it.
  const IRECT& GetPaintedRECT() const { return mPaintedRECT; }
  void SetPaintedRECT(const IRECT& area) { mPaintedRECT = area; }

protected:
  struct ValInfo {
    int paramIdx = kNoParameter;
    double value = 0.0;
  };

  IRECT mRECT;
  IRECT mPaintedRECT;
  IBlend mBlend;
  std::vector<ValInfo> mVals;
  IActionFunction mActionFunc;
  int mTag = kNoTag;
  std::string mGroup;
  bool mHide = false;
  bool mDisabled = false;
  bool mMouseIsOver = false;
  bool mDblAsSingleClick = false;
  bool mDirty = true;  // a new control needs drawing

private:
  IGraphics* mGraphics = nullptr;
};

// The picture of a bitmap control; reloaded for the new display scale on OnRescale.
class IBitmapBase {
public:
  explicit IBitmapBase(const IBitmap& bitmap) : mBitmap(bitmap) {}
  virtual ~IBitmapBase() = default;

  // Reloads the picture by its name for the graphics context's current screen scale.
  void RescaleBitmap(IGraphics& g);
  // The frame (1…N) for a normalised value: the nearest of N equally spaced positions.
  int FrameForValue(double value) const;

protected:
  IBitmap mBitmap;
};

// Dragging and wheel behaviour of knobs. Vertical: the value changes by the upward pointer
// movement divided by (drag height × gearing), so a drag of gearing × height sweeps the range.
// Shift or control gives fine adjustment (ten times the gearing).
class IKnobControlBase : public IControl {
public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                   EDirection direction = EDirection::Vertical, double gearing = 4.0);

  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

  EDirection GetDirection() const { return mDirection; }
  double GetGearing() const { return mGearing; }
  // The rectangle whose height (or width) the drag is measured against.
  virtual IRECT GetKnobDragBounds() const { return mRECT; }

protected:
  EDirection mDirection;
  double mGearing;
};
