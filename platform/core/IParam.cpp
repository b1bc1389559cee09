// IParam.cpp — parameter ranges, shapes, clamping and display text.
#include "IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Decimals needed to show a step: 0.001 gives 3, 1 gives 0. Capped at 10.
int PrecisionOfStep(double step) {
  // A step that is zero, negative, NaN or infinite gets three decimals.
  if (!(step > 0.0) || !std::isfinite(step)) return 3;
  int precision = 0;
  double scaled = step;
  // Multiplies by ten until the scaled step is whole within a relative tolerance that absorbs
  // rounding error; for 0.25 it goes 2.5, then 25, giving 2.
  while (precision < 10 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled)) {
    scaled *= 10.0;
    ++precision;
  }
  return precision;
}

double Clamp01(double n) { return std::clamp(n, 0.0, 1.0); }
}  // namespace

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const {
  // Maps linearly: with min 20 and max 100, normalised 0.5 gives 20 + 80 × 0.5 = 60.
  return param.GetMin() + param.GetRange() * normalized;
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const {
  // Divides by the range, so a zero range is caught by ToNormalized before it gets here.
  return (value - param.GetMin()) / param.GetRange();
}

// The exponent 2 is the common case; it takes the exact square and square root.
double IParam::ShapePowCurve::NormalizedToValue(double normalized, const IParam& param) const {
  // With min 0, max 100 and exponent 2, normalised 0.5 gives 100 × 0.25 = 25.
  const double curved = mShape == 2.0 ? normalized * normalized : std::pow(normalized, mShape);
  return param.GetMin() + param.GetRange() * curved;
}

double IParam::ShapePowCurve::ValueToNormalized(double value, const IParam& param) const {
  const double linear = (value - param.GetMin()) / param.GetRange();
  // The inverse of the curve: 25 gives a linear 0.25, and its square root is 0.5 again;
  // ToNormalized constrains the value first, so the linear share is never negative.
  return mShape == 2.0 ? std::sqrt(linear) : std::pow(linear, 1.0 / mShape);
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape,
                        EParamUnit unit, DisplayFunc displayFunc) {
  mType = kTypeDouble;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mFlags = flags;
  mUnit = unit;
  // Bounds passed in reverse order are swapped, so min never exceeds max.
  mMin = std::min(minVal, maxVal);
  mMax = std::max(minVal, maxVal);
  mStep = step;
  // The parameter keeps its own clone, so the caller's shape may be a temporary.
  mShape.reset(shape.Clone());
  mDisplayFunc = std::move(displayFunc);
  mDisplayPrecision = PrecisionOfStep(step);
  // Runs after the bounds and flags are set, because Constrain reads them.
  mDefault = Constrain(defaultVal);
  StoreValue(mDefault);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label,
                     int flags, const char* group) {
  // InitDouble has already stored a default before mType is set, so the default is constrained and
  // stored again below.
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group);
  mType = kTypeInt;
  mDisplayPrecision = 0;
  mDefault = Constrain(mDefault);  // whole numbers from here on
  StoreValue(mDefault);
}

double IParam::Constrain(double plainValue) const {
  // NaN falls to the minimum.
  if (std::isnan(plainValue)) return mMin;
  double value = std::clamp(plainValue, mMin, mMax);
  // The second clamp covers bounds that are not whole: with max 2.6, a value of 2.6 rounds to 3
  // and is clamped back to 2.6.
  if (TakesWholeValues()) value = std::clamp(std::round(value), mMin, mMax);
  return value;
}

// The begin mark is ordered before the value by the value's release store, the end mark after it
// by its own release: a reader that saw the value sees the store begun, and one that sees the
// store ended sees the value.
void IParam::StoreValue(double value) {
  mStores.fetch_add(kStoreBegun, std::memory_order_relaxed);
  mValue.store(value, std::memory_order_release);
  mStores.fetch_sub(1, std::memory_order_release);
}

bool IParam::Set(double plainValue) {
  // A NaN leaves the value as it was; false lets the caller report the refusal.
  if (std::isnan(plainValue)) return false;
  StoreValue(Constrain(plainValue));
  return true;
}

bool IParam::SetNormalized(double normalizedValue) {
  if (std::isnan(normalizedValue)) return false;
  StoreValue(FromNormalized(normalizedValue));
  return true;
}

double IParam::ToNormalized(double plainValue) const {
  // A zero range, where min equals max, gives 0 instead of a division by zero.
  if (!(GetRange() > 0.0)) return 0.0;
  return Clamp01(mShape->ValueToNormalized(Constrain(plainValue), *this));
}

double IParam::FromNormalized(double normalizedValue) const {
  // NaN is read as 0, the minimum, and values outside 0 … 1 are clamped.
  const double n = std::isnan(normalizedValue) ? 0.0 : Clamp01(normalizedValue);
  return Constrain(mShape->NormalizedToValue(n, *this));
}

void IParam::GetDisplay(double plainValue, WDL_String& display) const {
  if (mDisplayFunc) {
    mDisplayFunc(plainValue, display);
    return;
  }
  // Uses the step's decimals: with step 0.25, the value 3 shows as "3.00".
  display.SetFormatted(64, "%.*f", mDisplayPrecision, plainValue);
}

bool IParam::StringToValue(const char* text, double& plainValue) const {
  if (text == nullptr) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text, &end);
  // Text after the number is not checked, so "12 dB" reads as 12; text with no leading number is
  // refused.
  if (end == text || std::isnan(parsed)) return false;
  plainValue = Constrain(parsed);
  return true;
}

int IParam::GetNumSteps() const {
  if (!TakesWholeValues()) return 0;
  // A whole-valued range 0 … 4 gives 4.
  return static_cast<int>(mMax - mMin);
}
