// IParam.h — one host-automatable parameter: name, range, shape, and its current value.
//
// The value is the plain value (within min…max). Hosts and editor controls speak normalised
// positions 0…1; the shape maps between the two:
//   linear:     plain = min + (max - min) * n
//   power (e):  plain = min + (max - min) * n^e,   n = ((plain - min) / (max - min))^(1/e)
// Integer parameters round to the nearest whole value and carry the stepped flag.
//
// Thread contract: the value is stored atomically; any thread may read or set it. Everything
// else is set once by InitDouble/InitInt while the plug-in is constructed and then only read.
// A reader that takes the value more than once (the framework, then the plug-in's OnParamChange)
// can tell whether a store from another thread fell in between: StoreStamp before and after,
// compared with NoStoreBetween.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "wdl/WDL_String.h"

class IParam {
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  enum EParamUnit {
    kUnitPercentage, kUnitSeconds, kUnitMilliseconds, kUnitSamples, kUnitDB, kUnitLinearGain,
    kUnitPan, kUnitPhase, kUnitDegrees, kUnitMeters, kUnitRate, kUnitRatio, kUnitFrequency,
    kUnitOctaves, kUnitCents, kUnitAbsCents, kUnitSemitones, kUnitMIDINote, kUnitMIDICC,
    kUnitCustom, kUnitNone, kUnitDefault /* 21: the framework's default unit */
  };

  enum EFlags {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
    kFlagNegateDisplay = 0x4,
    kFlagSignDisplay = 0x8,
    kFlagMeta = 0x10,
  };

  using DisplayFunc = std::function<void(double, WDL_String&)>;

  // Maps normalised positions to plain values and back. A parameter keeps its own copy.
  struct Shape {
    virtual ~Shape() = default;
    virtual Shape* Clone() const = 0;
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  struct ShapeLinear : Shape {
    Shape* Clone() const override { return new ShapeLinear(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  struct ShapePowCurve : Shape {
    explicit ShapePowCurve(double shape) : mShape(shape) {}
    Shape* Clone() const override { return new ShapePowCurve(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    double mShape;  // the exponent
  };

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = kFlagsNone, const char* group = "",
                  const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitDefault,
                  DisplayFunc displayFunc = nullptr);
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
               int flags = kFlagsNone, const char* group = "");

  // Current value; any thread.
  double Value() const { return mValue.load(std::memory_order_acquire); }
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }

  // The stores' stamp: every store changes it while it runs. Take it before the first read of the
  // value (Value, which acquires) and after the last; NoStoreBetween says whether every read saw
  // the same stored value (no other thread's store began or was still running in between).
  uint64_t StoreStamp() const { return mStores.load(std::memory_order_acquire); }
  static bool NoStoreBetween(uint64_t before, uint64_t after) {
    return (before & kStoresRunning) == 0 && before == after;
  }

  // Store a value; any thread. Out-of-range values are clamped; NaN is refused (returns false
  // and keeps the previous value). Infinities clamp to the range ends.
  bool Set(double plainValue);
  bool SetNormalized(double normalizedValue);

  // Conversions; both clamp. FromNormalized rounds integer parameters to whole values.
  double ToNormalized(double plainValue) const;
  double FromNormalized(double normalizedValue) const;
  // The range-clamped (and, for integer parameters, rounded) form of a plain value; NaN gives min.
  double Constrain(double plainValue) const;

  // Display text of the current value, or of a given plain value: the display function if one was
  // given, else the number with as many decimals as the step has (0.001 gives "1.470"; integers
  // give "2").
  void GetDisplay(WDL_String& display) const { GetDisplay(Value(), display); }
  void GetDisplay(double plainValue, WDL_String& display) const;
  // Parses a display text back into a plain value (clamped). False when the text is no number.
  bool StringToValue(const char* text, double& plainValue) const;

  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  EParamType Type() const { return mType; }
  // Whether the parameter takes whole values only (bool, int and enum parameters): Constrain
  // rounds to them.
  bool TakesWholeValues() const { return mType == kTypeBool || mType == kTypeInt || mType == kTypeEnum; }
  EParamUnit Unit() const { return mUnit; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  // Number of discrete steps a host should offer: max - min for integer parameters, 0 otherwise.
  int GetNumSteps() const;

private:
  // Stores the value, marking the store begun before and ended after it (mStores).
  void StoreValue(double value);

  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitDefault;
  int mFlags = kFlagsNone;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 0.001;
  double mDefault = 0.0;
  int mDisplayPrecision = 3;
  std::atomic<double> mValue{0.0};
  // Stores begun (upper 32 bits) and stores running (lower 32 bits).
  static constexpr uint64_t kStoreBegun = uint64_t{1} << 32 | 1;
  static constexpr uint64_t kStoresRunning = 0xFFFFFFFFu;
  std::atomic<uint64_t> mStores{0};
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunc;
  std::string mName;
  std::string mLabel;
  std::string mGroup;
};
