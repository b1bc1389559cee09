// Parameter shapes, clamping, integer rounding and display text.
#include "IParam.h"

#include <cmath>
#include <iterator>

#include <gtest/gtest.h>

namespace {

// "Cutoff"-like: 0.02 … 0.5 on a power curve of exponent 2; "Decay"-like: 0.6 … 7.0.
// n = 0.5 gives min + range / 4: 0.02 + 0.48 * 0.25 = 0.14 and 0.6 + 6.4 * 0.25 = 2.2.
struct ShapeCase {
  // Label shown by SCOPED_TRACE when a row fails.
  const char* name;
  double min, max, exponent;  // exponent 0: linear
  // The pair each row expects to map onto each other, in both directions and through the stored
  // value.
  double normalized, plain;
};
// Rows traced: the offset range gives 0.9 + 1.1 × (0.57 / 1.1) = 1.47; the power default gives
// 0.02 + 0.48 × (1/12) = 0.06, since sqrt(1/12) squared is 1/12; the cubic row gives 8 × 0.5³ =
// 1.0.
constexpr ShapeCase kShapeCases[] = {
  { "linear low end", 0.0, 2.0, 0, 0.0, 0.0 },
  { "linear half", 0.0, 2.0, 0, 0.5, 1.0 },
  { "linear offset range", 0.9, 2.0, 0, 0.57 / 1.1, 1.47 },
  { "power half", 0.02, 0.5, 2.0, 0.5, 0.14 },
  { "power default", 0.02, 0.5, 2.0, 0.28867513459481287, 0.06 },  // sqrt(1/12)
  { "power top", 0.02, 0.5, 2.0, 1.0, 0.5 },
  { "power decay half", 0.6, 7.0, 2.0, 0.5, 2.2 },
  { "cubic", 0.0, 8.0, 3.0, 0.5, 1.0 },
};

// Exponent 0 picks the overload without a shape argument. Every case starts at its minimum with
// step 0.001.
void Init(IParam& p, const ShapeCase& c) {
  if (c.exponent == 0)
    p.InitDouble("p", c.min, c.min, c.max, 0.001);
  else
    p.InitDouble("p", c.min, c.min, c.max, 0.001, "", IParam::kFlagsNone, "", IParam::ShapePowCurve(c.exponent));
}

TEST(IParam, ShapesMapBothWays) {
  for (const ShapeCase& c : kShapeCases) {
    SCOPED_TRACE(c.name);
    IParam p;
    Init(p, c);
    // The 1e-12 tolerance allows only rounding error, so any shape formula other than min + range
    // × n^exponent fails here.
    EXPECT_NEAR(p.FromNormalized(c.normalized), c.plain, 1e-12);
    EXPECT_NEAR(p.ToNormalized(c.plain), c.normalized, 1e-12);
    ASSERT_TRUE(p.SetNormalized(c.normalized));
    EXPECT_NEAR(p.Value(), c.plain, 1e-12);
    EXPECT_NEAR(p.GetNormalized(), c.normalized, 1e-12);
  }
}

// The shape is copied: the caller's object may go away or be reused for another parameter.
TEST(IParam, KeepsItsOwnCopyOfTheShape) {
  IParam a, b;
  {
    IParam::ShapePowCurve shape(2.0);
    a.InitDouble("a", 0.06, 0.02, 0.5, 0.001, "", 0, "", shape);
    // Changing the shape after a was declared must not reach a: a still gives 0.14 at half, and b
    // gives 8 × 0.5³ = 1.0.
    shape.mShape = 3.0;
    b.InitDouble("b", 0.0, 0.0, 8.0, 0.001, "", 0, "", shape);
  }
  EXPECT_NEAR(a.FromNormalized(0.5), 0.14, 1e-12);
  EXPECT_NEAR(b.FromNormalized(0.5), 1.0, 1e-12);
}

// Values that reach the parameter from outside are clamped, or refused when NaN.
TEST(IParam, ClampsOrRefusesOutOfRangeValues) {
  IParam p;
  p.InitDouble("Resonance", 1.47, 0.9, 2.0, 0.001);
  struct Row { double in; bool accepted; double value; };
  // The rows run in order on one parameter, so the NaN row expects 0.9 because the -INFINITY row
  // before it left that value.
  const Row rows[] = {
    { 1.0, true, 1.0 },       { 5.0, true, 2.0 },  { -1.0, true, 0.9 },
    { INFINITY, true, 2.0 },  { -INFINITY, true, 0.9 },
    { NAN, false, 0.9 },      // refused: the previous value stays
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(p.Set(r.in), r.accepted);
    EXPECT_DOUBLE_EQ(p.Value(), r.value);
  }
  // Normalised positions beyond 0…1 land on the range ends; NaN is refused.
  EXPECT_TRUE(p.SetNormalized(1.5));
  EXPECT_DOUBLE_EQ(p.Value(), 2.0);
  EXPECT_TRUE(p.SetNormalized(-0.5));
  EXPECT_DOUBLE_EQ(p.Value(), 0.9);
  EXPECT_FALSE(p.SetNormalized(NAN));
  EXPECT_DOUBLE_EQ(p.Value(), 0.9);
  // An infinite position is clamped like any out-of-range one, unlike NaN.
  EXPECT_TRUE(p.SetNormalized(INFINITY));
  EXPECT_DOUBLE_EQ(p.Value(), 2.0);
  // Converting NaN yields 0 normalised and the minimum as a plain value.
  EXPECT_DOUBLE_EQ(p.ToNormalized(NAN), 0.0);
  EXPECT_DOUBLE_EQ(p.FromNormalized(NAN), 0.9);
}

TEST(IParam, DoubleDeclarationKeepsItsFields) {
  IParam p;
  p.InitDouble("Decay", 0.6, 0.6, 7.0, 0.001, "s", IParam::kFlagsNone, "Filter", IParam::ShapePowCurve(2.0));
  EXPECT_STREQ(p.GetName(), "Decay");
  EXPECT_STREQ(p.GetLabel(), "s");
  EXPECT_STREQ(p.GetGroup(), "Filter");
  EXPECT_EQ(p.Type(), IParam::kTypeDouble);
  EXPECT_EQ(p.Unit(), IParam::kUnitDefault);
  // Pins the enum's integer value as well as its name.
  EXPECT_EQ(static_cast<int>(p.Unit()), 21);
  EXPECT_TRUE(p.GetCanAutomate());
  EXPECT_FALSE(p.GetStepped());
  EXPECT_EQ(p.GetNumSteps(), 0);
  EXPECT_DOUBLE_EQ(p.GetDefault(), 0.6);
  // The default equals the minimum, so its normalised position is 0.
  EXPECT_DOUBLE_EQ(p.GetDefault(true), 0.0);
  EXPECT_DOUBLE_EQ(p.Value(), 0.6);
  // Three decimals follow from the step 0.001.
  EXPECT_EQ(p.GetDisplayPrecision(), 3);
}

// An integer parameter is stepped and rounds every value to a whole number.
TEST(IParam, IntegerParameterRounds) {
  IParam p;
  p.InitInt("Waveform", 1, 1, 2);
  EXPECT_EQ(p.Type(), IParam::kTypeInt);
  EXPECT_TRUE(p.GetStepped());
  EXPECT_DOUBLE_EQ(p.GetStep(), 1.0);
  // Range 1…2 with step 1 leaves one step between the ends.
  EXPECT_EQ(p.GetNumSteps(), 1);
  EXPECT_DOUBLE_EQ(p.GetDefault(true), 0.0);
  struct Row { double normalized; int value; };
  // Position 0.5 maps to 1.5, which rounds up to 2; 0.49 maps to 1.49, which rounds to 1.
  const Row rows[] = { { 0.0, 1 }, { 0.49, 1 }, { 0.5, 2 }, { 0.51, 2 }, { 1.0, 2 } };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.normalized);
    ASSERT_TRUE(p.SetNormalized(r.normalized));
    EXPECT_EQ(p.Int(), r.value);
    EXPECT_DOUBLE_EQ(p.Value(), r.value);
  }
  EXPECT_TRUE(p.Set(1.4));
  EXPECT_DOUBLE_EQ(p.Value(), 1.0);
  // 7.0 lies above the range and comes back as the top, 2.
  EXPECT_DOUBLE_EQ(p.Constrain(7.0), 2.0);
}

// A declaration replaces the previous one, kind included.
TEST(IParam, RedeclarationChangesTheKind) {
  IParam p;
  p.InitDouble("x", 0.5, 0.0, 1.0, 0.001);
  p.InitInt("x", 1, 0, 3);
  EXPECT_EQ(p.Type(), IParam::kTypeInt);
  EXPECT_EQ(p.GetDisplayPrecision(), 0);
  // Now an integer parameter, so 1.6 rounds to 2.
  EXPECT_TRUE(p.Set(1.6));
  EXPECT_DOUBLE_EQ(p.Value(), 2.0);
  // The step 0.01 gives two display decimals, and the earlier integer declaration leaves no
  // stepping behind.
  p.InitDouble("x", 0.5, 0.0, 1.0, 0.01);
  EXPECT_EQ(p.Type(), IParam::kTypeDouble);
  EXPECT_EQ(p.GetDisplayPrecision(), 2);
  EXPECT_FALSE(p.GetStepped());
}

TEST(IParam, DisplayTextFollowsTheStep) {
  IParam d, i, custom;
  d.InitDouble("Resonance", 1.47, 0.9, 2.0, 0.001);
  i.InitInt("Waveform", 2, 1, 2);
  custom.InitDouble("Tune", 1.0, 0.0, 2.0, 0.001, "", 0, "", IParam::ShapeLinear(), IParam::kUnitDefault,
                    [](double v, WDL_String& s) { s.SetFormatted(16, "x%.1f", v); });
  WDL_String text;
  d.GetDisplay(text);
  EXPECT_STREQ(text.Get(), "1.470");
  // The same string is reused, and the expected text shows that each call replaces its contents.
  i.GetDisplay(text);
  EXPECT_STREQ(text.Get(), "2");
  // The custom function formats the value passed in (0.25 with one decimal), not the current value
  // of 1.0.
  custom.GetDisplay(0.25, text);
  EXPECT_STREQ(text.Get(), "x0.2");
}

TEST(IParam, ParsesDisplayText) {
  IParam p;
  p.InitDouble("Resonance", 1.47, 0.9, 2.0, 0.001);
  double v = -1.0;
  EXPECT_TRUE(p.StringToValue("1.5", v));
  EXPECT_DOUBLE_EQ(v, 1.5);
  EXPECT_TRUE(p.StringToValue("9", v));  // clamped
  EXPECT_DOUBLE_EQ(v, 2.0);
  // v is reset so each bad input can be seen to leave it untouched.
  v = -1.0;
  for (const char* bad : { "", "abc", "nan", " " }) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(p.StringToValue(bad, v));
    EXPECT_DOUBLE_EQ(v, -1.0);
  }
  EXPECT_FALSE(p.StringToValue(nullptr, v));
}

}  // namespace
