// Rectangle hit tests and geometry helpers; finding resource files by scale and folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "GraphicsTestSupport.h"
#include "IGraphicsResources.h"

// Left and top edges belong to the rectangle, right and bottom edges do not.
TEST(IRECT, ContainsEdges) {
  struct Case { float x, y; bool inside; };
  const IRECT r(470.f, 20.f, 550.f, 50.f);
  constexpr Case kCases[] = {
    {470.f, 20.f, true},   {549.99f, 49.99f, true}, {500.f, 35.f, true},
    {550.f, 35.f, false},  {500.f, 50.f, false},    {469.99f, 35.f, false}, {500.f, 19.99f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(r.Contains(c.x, c.y), c.inside);
  }
}

TEST(IRECT, AllZeroContainsNothing) {
  EXPECT_FALSE(IRECT().Contains(0.f, 0.f));
  EXPECT_FALSE(IRECT(0.f, 0.f, 0.f, 0.f).Contains(0.f, 0.f));
  // A rectangle touching the origin with a size is not "all zero".
  EXPECT_TRUE(IRECT(0.f, 0.f, 1.f, 1.f).Contains(0.f, 0.f));
}

TEST(IRECT, Helpers) {
  const IRECT r(38.f, 70.f, 88.f, 120.f);
  EXPECT_FLOAT_EQ(r.W(), 50.f);
  EXPECT_FLOAT_EQ(r.H(), 50.f);
  EXPECT_FLOAT_EQ(r.MW(), 63.f);
  EXPECT_FLOAT_EQ(r.MH(), 95.f);
  EXPECT_EQ(r.GetCentredInside(30.f, 10.f), IRECT(48.f, 90.f, 78.f, 100.f));
  // The corner handle's square for a 600 × 190 editor.
  EXPECT_EQ(IRECT(0.f, 0.f, 600.f, 190.f).GetFromBRHC(20.f, 20.f).GetPadded(-1.f), IRECT(581.f, 171.f, 599.f, 189.f));
  EXPECT_EQ(r.Union(IRECT()), r);
  EXPECT_TRUE(r.Intersect(IRECT(0.f, 0.f, 10.f, 10.f)).Empty());
  EXPECT_EQ(r.Intersect(IRECT(80.f, 0.f, 200.f, 80.f)), IRECT(80.f, 70.f, 88.f, 80.f));
}

TEST(IBitmap, EmptyHandleIsSafeToMeasure) {
  const IBitmap empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.N(), 1);  // never zero: controls divide by it
  EXPECT_EQ(empty.FW(), 0);
  EXPECT_EQ(empty.FH(), 0);
}

TEST(IText, DefaultTextUsesRoboto) {
  EXPECT_STREQ(DEFAULT_TEXT.mFont, "Roboto-Regular");
  EXPECT_EQ(DEFAULT_TEXT.mAlign, EAlign::Center);
  EXPECT_EQ(DEFAULT_TEXT.mVAlign, EVAlign::Middle);
  EXPECT_EQ(static_cast<int>(ECursor::HAND), 11);
  EXPECT_EQ(COLOR_TRANSLUCENT, IColor(10, 0, 0, 0));
  EXPECT_EQ(COLOR_MID_GRAY, IColor(255, 200, 200, 200));
}

// ---------------------------------------------------------------------------------------------

TEST(Resources, ScaledNames) {
  EXPECT_EQ(ScaledResourceName("bg.png", 1), "bg.png");
  EXPECT_EQ(ScaledResourceName("bg.png", 2), "bg@2x.png");
  EXPECT_EQ(ScaledResourceName("knob70-1st.png", 3), "knob70-1st@3x.png");
  EXPECT_EQ(ScaledResourceName("dir.v1/noext", 2), "dir.v1/noext@2x");
}

TEST(Resources, ScaleOrder) {
  EXPECT_EQ(ResourceScaleOrder(1), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(ResourceScaleOrder(2), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(ResourceScaleOrder(3), (std::vector<int>{3, 2, 1}));
}

namespace {
std::vector<std::string> BaseNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());
  return names;
}
}  // namespace

// A folder with only the double-resolution picture: a scale-1 screen finds it after trying the
// plain name and the triple-resolution name.
TEST(Resources, ScaleOneFindsDoubleResolutionAfterOneAndThree) {
  TempFolder dir;
  WriteStripPNG(dir.File("bg@2x.png"), 8, 4, {COLOR_RED});
  std::vector<std::string> tried;
  int scale = 0;
  const std::string found = FindBitmapFile({dir.Path()}, "bg.png", 1, scale, &tried);
  EXPECT_EQ(found, dir.File("bg@2x.png"));
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(BaseNames(tried), (std::vector<std::string>{"bg.png", "bg@3x.png", "bg@2x.png"}));
}

TEST(Resources, TargetScaleComesFirstAndFoldersInOrder) {
  TempFolder first, second;
  WriteStripPNG(first.File("k.png"), 2, 2, {COLOR_RED});
  WriteStripPNG(second.File("k@3x.png"), 6, 6, {COLOR_RED});
  int scale = 0;
  // Target 3: scale 3 in any folder wins over scale 1.
  EXPECT_EQ(FindBitmapFile({first.Path(), second.Path()}, "k.png", 3, scale), second.File("k@3x.png"));
  EXPECT_EQ(scale, 3);
  // Target 1: the plain name first.
  EXPECT_EQ(FindBitmapFile({first.Path(), second.Path()}, "k.png", 1, scale), first.File("k.png"));
  EXPECT_EQ(scale, 1);
  // Nothing anywhere.
  EXPECT_EQ(FindBitmapFile({first.Path()}, "none.png", 2, scale), "");
}

TEST(Resources, BareNameIsNotLookedUpInTheWorkingFolderButAPathIs) {
  TempFolder dir;
  WriteStripPNG(dir.File("p.png"), 2, 2, {COLOR_RED});
  EXPECT_EQ(FindResourceFile({}, "p.png"), "");
  EXPECT_EQ(FindResourceFile({}, dir.File("p.png")), dir.File("p.png"));
  EXPECT_EQ(FindResourceFile({dir.Path()}, ""), "");
}

// The picture's size in units is its pixel size divided by the scale it was found at, truncated.
TEST(Resources, LoadBitmapKeepsTheScaleItWasFoundAt) {
  TempFolder dir;
  WriteStripPNG(dir.File("knob@2x.png"), 101, 51, {COLOR_RED, COLOR_GREEN});  // 101 × 102 pixels
  FakeDelegate delegate;
  IGraphics g(delegate, 600, 190);
  g.SetResourcePath(dir.Path().c_str());
  const IBitmap bitmap = g.LoadBitmap("knob.png", 2);
  ASSERT_TRUE(bitmap.IsValid());
  EXPECT_EQ(bitmap.GetScale(), 2);
  EXPECT_EQ(bitmap.W(), 50);
  EXPECT_EQ(bitmap.H(), 51);
  EXPECT_EQ(bitmap.N(), 2);
  EXPECT_EQ(bitmap.FW(), 50);
  EXPECT_EQ(bitmap.FH(), 25);
  EXPECT_STREQ(bitmap.GetResourceName(), "knob.png");
  // The same file is decoded once and shared.
  EXPECT_EQ(g.LoadBitmap("knob.png", 2).GetAPIBitmap(), bitmap.GetAPIBitmap());
}

TEST(Resources, EnvironmentFolderComesFirst) {
  TempFolder envDir, setDir;
  WriteStripPNG(envDir.File("x.png"), 3, 3, {COLOR_RED});
  WriteStripPNG(setDir.File("x.png"), 5, 5, {COLOR_RED});
  ::setenv("VESK_RESOURCES", envDir.Path().c_str(), 1);
  FakeDelegate delegate;
  IGraphics g(delegate, 10, 10);
  g.SetResourcePath(setDir.Path().c_str());
  const IBitmap bitmap = g.LoadBitmap("x.png");
  ::unsetenv("VESK_RESOURCES");
  EXPECT_EQ(bitmap.W(), 3);
}
