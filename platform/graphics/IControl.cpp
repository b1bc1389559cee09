// IControl.cpp — the control base, the bitmap mix-in and knob dragging.
#include "IControl.h"

#include <cmath>

#include "IGraphics.h"
#include "IPlugBase.h"

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
: mRECT(bounds), mActionFunc(std::move(actionFunc)) {
  // A control made for one parameter always has exactly one value slot, even when it is unlinked
  // (kNoParameter).
  mVals.push_back({paramIdx, 0.0});
}

IControl::IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction actionFunc)
: mRECT(bounds), mActionFunc(std::move(actionFunc)) {
  for (int paramIdx : params) mVals.push_back({paramIdx, 0.0});
  // An empty list still gives one unlinked value, so NVals() is at least 1 and value 0 always
  // exists.
  if (mVals.empty()) mVals.push_back({kNoParameter, 0.0});
}

void IControl::SetAttached(IGraphics* graphics, int tag, const char* group) {
  mGraphics = graphics;
  mTag = tag;
  // A null group is stored as empty text, so GetGroup never returns null.
  mGroup = group ? group : "";
  // Start from the plug-in's current values.
  for (int i = 0; i < NVals(); ++i)
    if (const IParam* param = GetParam(i)) mVals[static_cast<size_t>(i)].value = param->GetNormalized();
  // Dirty after attaching, so the first draw shows the values just read from the plug-in.
  mDirty = true;
}

IGEditorDelegate* IControl::GetDelegate() const { return mGraphics ? &mGraphics->GetDelegate() : nullptr; }

double IControl::GetValue(int valIdx) const {
  if (valIdx < 0 || valIdx >= NVals()) return 0.0;
  return mVals[static_cast<size_t>(valIdx)].value;
}

void IControl::SetValue(double value, int valIdx) {
  if (valIdx < 0 || valIdx >= NVals() || std::isnan(value)) return;
  mVals[static_cast<size_t>(valIdx)].value = std::clamp(value, 0.0, 1.0);
}

void IControl::SetValueFromDelegate(double value, int valIdx) {
  if (valIdx < 0 || valIdx >= NVals() || std::isnan(value)) return;
  // The value is compared before clamping, so a change is only seen when it differs from the
  // stored value. SetDirty(false) redraws without sending the value back to the plug-in, where it
  // came from.
  if (GetValue(valIdx) != value) {
    SetValue(value, valIdx);
    SetDirty(false);
  }
}

void IControl::SetValueToDefault(int valIdx) {
  for (int i = 0; i < NVals(); ++i) {
    if (valIdx != kNoValIdx && i != valIdx) continue;
    // Only linked values are reset; GetDefault(true) gives the normalised default, so 0…1 like
    // every value.
    if (const IParam* param = GetParam(i)) SetValue(param->GetDefault(true), i);
  }
  // Sends the reset values to their parameters and runs the action, just like a user edit.
  SetDirty(true, valIdx);
}

int IControl::GetParamIdx(int valIdx) const {
  if (valIdx < 0 || valIdx >= NVals()) return kNoParameter;
  return mVals[static_cast<size_t>(valIdx)].paramIdx;
}

const IParam* IControl::GetParam(int valIdx) const {
  const int paramIdx = GetParamIdx(valIdx);
  IGEditorDelegate* delegate = GetDelegate();
  // An unlinked value or a control not yet attached has no parameter.
  if (paramIdx < 0 || delegate == nullptr) return nullptr;
  return delegate->GetParam(paramIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
  mDirty = true;
  if (!triggerAction) return;
  if (IGEditorDelegate* delegate = GetDelegate()) {
    for (int i = 0; i < NVals(); ++i) {
      if (valIdx != kNoValIdx && i != valIdx) continue;
      const int paramIdx = GetParamIdx(i);
      // Unlinked values are skipped; each linked one goes to the plug-in as its current normalised
      // value.
      if (paramIdx > kNoParameter) delegate->SendParameterValueFromUI(paramIdx, GetValue(i));
    }
  }
  // The action function runs even without a delegate, for instance before the control is attached.
  if (mActionFunc) mActionFunc(this);
}

void IControl::Hide(bool hide) {
  mHide = hide;
  SetDirty(false);
}

void IControl::SetDisabled(bool disable) {
  mDisabled = disable;
  mBlend.mWeight = disable ? kGrayedAlpha : 1.f;
  SetDirty(false);
}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod&) {
  const int valIdx = GetValIdxForPos(x, y);
  // When the point picks no single value (kNoValIdx), the first value's link decides, and then
  // every linked value is reset.
  if (GetParamIdx(valIdx == kNoValIdx ? 0 : valIdx) > kNoParameter) SetValueToDefault(valIdx);
}

void IControl::OnMouseOver(float, float, const IMouseMod&) {
  const bool was = mMouseIsOver;
  mMouseIsOver = true;
  // A redraw is asked for only when the pointer enters, not for each movement over the control.
  if (!was) SetDirty(false);
}

void IControl::OnMouseOut() {
  const bool was = mMouseIsOver;
  mMouseIsOver = false;
  if (was) SetDirty(false);
}

// ---------------------------------------------------------------------------------------------

void IBitmapBase::RescaleBitmap(IGraphics& g) { mBitmap = g.GetScaledBitmap(mBitmap); }

int IBitmapBase::FrameForValue(double value) const {
  const int n = mBitmap.N();
  // With fewer than two frames, or a NaN value, frame 1 is the only answer.
  if (n <= 1 || std::isnan(value)) return 1;
  // Rounds half up: with 5 frames, value 0.6 gives 0.5 + 2.4 = 2.9, truncated to 2, so frame 3;
  // value 0.625 gives exactly 3.0, so frame 4.
  const int frame = 1 + static_cast<int>(0.5 + std::clamp(value, 0.0, 1.0) * static_cast<double>(n - 1));
  return std::clamp(frame, 1, n);
}

// ---------------------------------------------------------------------------------------------

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
: IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing) {}

void IKnobControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
  // Shift or control multiplies the gearing by ten, so the same pointer movement changes the value
  // ten times less.
  const double gearing = (mod.S || mod.C) ? mGearing * 10.0 : mGearing;
  const IRECT drag = GetKnobDragBounds();
  double change = 0.0;
  if (mDirection == EDirection::Vertical) {
    // Empty drag bounds or a non-positive gearing would divide by zero or flip the direction, so
    // the drag is ignored.
    if (drag.H() <= 0.f || gearing <= 0.0) return;
    // Screen y grows downward, hence the minus sign. With a height of 100, gearing 4 and dY = -50,
    // the change is 50 / 100 / 4 = 0.125.
    change = -static_cast<double>(dY) / static_cast<double>(drag.H()) / gearing;  // up increases
  } else {
    if (drag.W() <= 0.f || gearing <= 0.0) return;
    change = static_cast<double>(dX) / static_cast<double>(drag.W()) / gearing;
  }
  // SetValue clamps the sum, so dragging past either end stays at 0 or 1.
  SetValue(GetValue() + change);
  SetDirty();
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
  const IParam* param = GetParam();
  double newValue;
  // For a stepped parameter, range / step is the number of steps, so each notch moves one step.
  // Range 10 and step 1 give d / 10, which is 0.1 per notch.
  if (param != nullptr && param->GetStepped() && param->GetStep() > 0.0 && param->GetRange() > 0.0)
    newValue = GetValue() + d / (param->GetRange() / param->GetStep());  // one step per notch
  else
    newValue = GetValue() + ((mod.S || mod.C) ? 0.001 : 0.01) * d;
  // Otherwise a notch moves 0.01, or 0.001 with shift or control; the result is clamped to 0…1.
  SetValue(newValue);
  SetDirty();
}
