// Pixels of the rendered surface: order, hiding, scale, blends, film-strip frames, text, SVG,
// dirty areas, the corner handle, and missing or broken assets drawing nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "GraphicsTestSupport.h"

namespace {

class Drawing : public ::testing::Test {
protected:
  void SetUp() override { g.SetResourcePath(dir.Path().c_str()); }

  // The colour at a point given in units.
  IColor At(float x, float y) const {
    const float s = g.GetTotalScale();
    return g.ReadPixel(static_cast<int>(x * s), static_cast<int>(y * s));
  }

  TempFolder dir;
  FakeDelegate delegate;
  IGraphics g{delegate, 100, 60};
};

const IColor kOpaqueBlack(255, 0, 0, 0);

}  // namespace

TEST_F(Drawing, ControlsInAttachOrderHiddenOnesSkipped) {
  g.AttachControl(new FillControl(IRECT(0, 0, 100, 60), COLOR_WHITE));
  g.AttachControl(new FillControl(IRECT(10, 10, 30, 30), COLOR_RED));
  g.AttachControl(new FillControl(IRECT(20, 20, 40, 40), COLOR_BLUE));
  g.AttachControl(new FillControl(IRECT(0, 0, 100, 60), COLOR_GREEN))->Hide(true);
  g.DrawAll();
  EXPECT_TRUE(ColorNear(At(15, 15), COLOR_RED));
  EXPECT_TRUE(ColorNear(At(25, 25), COLOR_BLUE));  // the later one on top
  EXPECT_TRUE(ColorNear(At(35, 35), COLOR_BLUE));
  EXPECT_TRUE(ColorNear(At(50, 50), COLOR_WHITE));
}

TEST_F(Drawing, SurfaceIsUnitsTimesScale) {
  g.AttachControl(new FillControl(IRECT(0, 0, 100, 60), COLOR_WHITE));
  g.AttachControl(new FillControl(IRECT(10, 10, 30, 30), COLOR_RED));
  g.SetScale(2.f);
  g.DrawAll();
  EXPECT_EQ(g.PixelWidth(), 200);
  EXPECT_EQ(g.PixelHeight(), 120);
  EXPECT_TRUE(ColorNear(g.ReadPixel(20, 20), COLOR_RED));    // unit (10, 10)
  EXPECT_TRUE(ColorNear(g.ReadPixel(59, 59), COLOR_RED));    // unit (29.5, 29.5)
  EXPECT_TRUE(ColorNear(g.ReadPixel(60, 60), COLOR_WHITE));  // unit (30, 30): right and bottom edges excluded
  EXPECT_TRUE(ColorNear(g.ReadPixel(19, 19), COLOR_WHITE));
  EXPECT_EQ(g.ReadPixel(200, 0), IColor(0, 0, 0, 0));        // outside the surface
}

TEST_F(Drawing, DisabledControlDrawsAtAQuarterWeight) {
  g.AttachControl(new FillControl(IRECT(0, 0, 100, 60), COLOR_WHITE));
  g.AttachControl(new FillControl(IRECT(0, 0, 50, 60), COLOR_RED))->SetDisabled(true);
  g.DrawAll();
  // A quarter red over white: green and blue keep three quarters of 255.
  EXPECT_TRUE(ColorNear(At(10, 10), IColor(255, 255, 191, 191)));
}

// Frames are numbered from 1 and clamped to 1…N, for stacked and side-by-side strips and for a
// strip found at double resolution.
TEST_F(Drawing, BitmapFramesAreClamped) {
  const std::vector<IColor> colors{COLOR_RED, COLOR_GREEN, COLOR_BLUE};
  WriteStripPNG(dir.File("v.png"), 10, 10, colors, false);
  WriteStripPNG(dir.File("h.png"), 10, 10, colors, true);
  WriteStripPNG(dir.File("d@2x.png"), 20, 20, colors, false);
  struct Case { int state; IColor color; };
  const Case kCases[] = {{-5, COLOR_RED}, {0, COLOR_RED}, {1, COLOR_RED}, {2, COLOR_GREEN},
                         {3, COLOR_BLUE}, {4, COLOR_BLUE}, {1000, COLOR_BLUE}};
  struct Strip { const char* name; bool horizontal; };
  const Strip kStrips[] = {{"v.png", false}, {"h.png", true}, {"d.png", false}};
  for (const Strip& strip : kStrips) {
    const IBitmap bitmap = g.LoadBitmap(strip.name, 3, strip.horizontal);
    ASSERT_TRUE(bitmap.IsValid()) << strip.name;
    EXPECT_EQ(bitmap.FW(), 10);
    EXPECT_EQ(bitmap.FH(), 10);
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << strip.name << " frame " << c.state);
      g.DrawAll();
      g.DrawBitmap(bitmap, IRECT(40, 20, 50, 30), c.state);
      EXPECT_TRUE(ColorNear(At(41, 21), c.color));
      EXPECT_TRUE(ColorNear(At(49, 29), c.color));
    }
  }
}

TEST_F(Drawing, BitmapRectangleLargerThanAFrameShowsOnlyThatFrame) {
  WriteStripPNG(dir.File("v.png"), 10, 10, {COLOR_RED, COLOR_GREEN}, false);
  g.DrawAll();
  g.DrawBitmap(g.LoadBitmap("v.png", 2), IRECT(0, 0, 10, 30), 1);
  EXPECT_TRUE(ColorNear(At(5, 5), COLOR_RED));
  EXPECT_TRUE(ColorNear(At(5, 15), kOpaqueBlack));
}

TEST_F(Drawing, BitmapKnobShowsTheFrameForItsValue) {
  WriteStripPNG(dir.File("k.png"), 10, 10, {COLOR_RED, COLOR_GREEN, COLOR_BLUE});
  IControl* knob = g.AttachControl(new IBKnobControl(0.f, 0.f, g.LoadBitmap("k.png", 3), 0));
  struct Case { double value; IColor color; };
  const Case kCases[] = {{0.0, COLOR_RED}, {0.24, COLOR_RED}, {0.25, COLOR_GREEN}, {0.74, COLOR_GREEN},
                         {0.75, COLOR_BLUE}, {1.0, COLOR_BLUE}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    knob->SetValueFromDelegate(c.value);
    g.Draw();
    EXPECT_TRUE(ColorNear(At(5, 5), c.color));
  }
}

// Missing or broken files give empty handles and false results; drawing them changes nothing.
TEST_F(Drawing, MissingAndBrokenAssetsDrawNothing) {
  dir.WriteText("bad.png", "not a picture");
  dir.WriteText("bad.ttf", std::string(64, '\x01'));
  dir.WriteText("bad.svg", "<svg");
  dir.WriteText("empty.ttf", "");

  const IBitmap missing = g.LoadBitmap("missing.png", 128);
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.N(), 128);
  EXPECT_FALSE(g.LoadBitmap("bad.png").IsValid());
  EXPECT_FALSE(g.LoadBitmap(nullptr).IsValid());
  EXPECT_FALSE(g.LoadSVG("missing.svg", "px", 72.f).IsValid());
  EXPECT_FALSE(g.LoadSVG("bad.svg", "px", 72.f).IsValid());
  EXPECT_FALSE(g.LoadFont("Roboto-Regular", "missing.ttf"));
  EXPECT_FALSE(g.LoadFont("Roboto-Regular", "bad.ttf"));
  EXPECT_FALSE(g.LoadFont("Roboto-Regular", "empty.ttf"));
  EXPECT_FALSE(g.LoadFont("Roboto-Regular", nullptr));
  EXPECT_FALSE(g.HasFont("Roboto-Regular"));

  g.AttachBackground("missing-bg.png");
  g.AttachControl(new IBKnobControl(IRECT(0, 0, 50, 50), missing, 0));
  g.AttachControl(new IBSwitchControl(10.f, 10.f, g.LoadBitmap("missing.png", 2), 1));
  g.AttachControl(new IBitmapControl(0.f, 0.f, missing));
  g.AttachControl(new ISVGControl(IRECT(0, 0, 100, 15), g.LoadSVG("missing.svg"), true));
  g.DrawAll();
  g.DrawBitmap(missing, IRECT(0, 0, 100, 60), 5);
  g.DrawSVG(ISVG(), IRECT(0, 0, 100, 60));
  g.DrawText(IText(17.f, COLOR_WHITE), "text", IRECT(0, 0, 100, 60));
  g.DrawLayer(nullptr);
  for (int y = 0; y < 60; y += 5)
    for (int x = 0; x < 100; x += 5) ASSERT_TRUE(ColorNear(At(x, y), kOpaqueBlack)) << x << ", " << y;
  // A click on the switch with no picture still steps its value without dividing by zero.
  g.OnMouseDown(12, 12, IMouseMod(true));
  g.OnMouseUp(12, 12, IMouseMod(true));
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

struct Ink {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  bool Found() const { return right >= 0; }
};

// Bounding box (pixels) of every pixel brighter than half.
Ink FindInk(const IGraphics& g) {
  Ink ink;
  for (int y = 0; y < g.PixelHeight(); ++y)
    for (int x = 0; x < g.PixelWidth(); ++x)
      if (g.ReadPixel(x, y).R > 128) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

}  // namespace

TEST_F(Drawing, TextNearMiddleIsPlacedAtTheLeftEdgeAndNotClipped) {
  IGraphics wide(delegate, 300, 60);
  ASSERT_TRUE(wide.LoadFont("Roboto-Regular", VESK_TEST_FONT));
  EXPECT_TRUE(wide.HasFont("Roboto-Regular"));
  const IText style(17.f, COLOR_WHITE, "Roboto-Regular", EAlign::Near, EVAlign::Middle);
  const IRECT rect(20, 20, 74, 45);  // 54 units wide, as the donation lines
  wide.DrawAll();
  wide.DrawText(style, "If you like this plugin, please consider", rect);
  const Ink ink = FindInk(wide);
  ASSERT_TRUE(ink.Found());
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.left, 23);           // the first glyph's side bearing only
  EXPECT_GT(ink.right, 74 + 100);    // far past the right edge
  // Capitals and descenders straddle the middle line (32.5).
  EXPECT_LT(ink.top, 32);
  EXPECT_GT(ink.bottom, 33);
  EXPECT_NEAR(0.5 * (ink.top + ink.bottom), 32.5, 3.0);
}

TEST_F(Drawing, TextCentredAndFarAlignment) {
  IGraphics wide(delegate, 300, 60);
  ASSERT_TRUE(wide.LoadFont("Roboto-Regular", VESK_TEST_FONT));
  const IRECT rect(100, 10, 200, 50);
  wide.DrawAll();
  wide.DrawText(IText(14.f, COLOR_WHITE, "Roboto-Regular", EAlign::Center), "HHHH", rect);
  Ink ink = FindInk(wide);
  ASSERT_TRUE(ink.Found());
  EXPECT_NEAR(0.5 * (ink.left + ink.right), 150.0, 2.0);
  wide.DrawAll();
  wide.DrawText(IText(14.f, COLOR_WHITE, "Roboto-Regular", EAlign::Far), "HHHH", rect);
  ink = FindInk(wide);
  EXPECT_NEAR(ink.right, 199.0, 2.0);
  // The measured width matches the ink within the side bearings.
  const IRECT measured = wide.MeasureText(IText(14.f, COLOR_WHITE, "Roboto-Regular"), "HHHH");
  EXPECT_NEAR(measured.W(), ink.right - ink.left + 1, 3.0);
}

TEST_F(Drawing, TextScalesWithTheSurface) {
  IGraphics wide(delegate, 300, 60, 60, 2.f);
  ASSERT_TRUE(wide.LoadFont("Roboto-Regular", VESK_TEST_FONT));
  wide.DrawAll();
  wide.DrawText(IText(17.f, COLOR_WHITE, "Roboto-Regular", EAlign::Near), "Velocity 0 \u2013 9", IRECT(20, 20, 74, 45));
  const Ink ink = FindInk(wide);
  ASSERT_TRUE(ink.Found());
  EXPECT_GE(ink.left, 40);
  EXPECT_LE(ink.left, 46);
  EXPECT_NEAR(0.5 * (ink.top + ink.bottom), 65.0, 6.0);
}

// ---------------------------------------------------------------------------------------------
// SVG through a layer

TEST_F(Drawing, SVGControlRendersOnceIntoItsLayerPerScale) {
  dir.WriteText("logo.svg",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"15\" viewBox=\"0 0 100 15\">"
                "<rect x=\"0\" y=\"0\" width=\"100\" height=\"15\" fill=\"#ff0000\"/></svg>");
  const ISVG svg = g.LoadSVG("logo.svg", "px", 72.f);
  ASSERT_TRUE(svg.IsValid());
  EXPECT_FLOAT_EQ(svg.W(), 100.f);
  EXPECT_FLOAT_EQ(svg.H(), 15.f);
  auto* logo = static_cast<ISVGControl*>(g.AttachControl(new ISVGControl(IRECT(0, 30, 100, 45), svg, true)));
  g.DrawAll();
  g.DrawAll();
  EXPECT_EQ(logo->NRenders(), 1);
  EXPECT_TRUE(ColorNear(At(50, 37), COLOR_RED));
  EXPECT_TRUE(ColorNear(At(50, 29), kOpaqueBlack));
  g.SetScale(2.f);
  g.DrawAll();
  EXPECT_EQ(logo->NRenders(), 2);
  EXPECT_TRUE(ColorNear(At(50, 37), COLOR_RED));
  EXPECT_TRUE(ColorNear(At(99.5f, 44.5f), COLOR_RED));
}

// ---------------------------------------------------------------------------------------------
// Dirty areas

TEST_F(Drawing, OnlyDirtyAreasAreRedrawn) {
  auto* bg = static_cast<FillControl*>(g.AttachControl(new FillControl(IRECT(0, 0, 100, 60), COLOR_WHITE)));
  auto* a = static_cast<FillControl*>(g.AttachControl(new FillControl(IRECT(10, 10, 20, 20), COLOR_RED)));
  auto* b = static_cast<FillControl*>(g.AttachControl(new FillControl(IRECT(60, 10, 70, 20), COLOR_BLUE)));
  EXPECT_TRUE(g.IsDirty());
  EXPECT_EQ(g.Draw(), IRECT(0, 0, 100, 60));
  EXPECT_FALSE(g.IsDirty());
  EXPECT_TRUE(g.Draw().Empty());

  a->SetDirty(false);
  EXPECT_EQ(g.Draw(), IRECT(10, 10, 20, 20));
  EXPECT_EQ(a->draws, 2);
  EXPECT_EQ(bg->draws, 2);  // beneath the dirty area
  EXPECT_EQ(b->draws, 1);

  // Hiding marks what the control covered; what lies beneath shows again.
  b->Hide(true);
  EXPECT_EQ(g.Draw(), IRECT(60, 10, 70, 20));
  EXPECT_TRUE(ColorNear(At(65, 15), COLOR_WHITE));
  EXPECT_EQ(b->draws, 1);
}

// A label whose text runs past its bounds (the About panel's lines do) is redrawn whole when it is
// shown again, and the whole of it is wiped when it is hidden: no sliver of text is left behind.
TEST_F(Drawing, TextPastABoundIsShownAndWipedWhole) {
  class Label : public IControl {
  public:
    using IControl::IControl;
    void Draw(IGraphics& g) override {
      g.DrawText(IText(17.f, COLOR_WHITE, "Roboto-Regular", EAlign::Near, EVAlign::Middle), "Wide text here", mRECT);
    }
  };
  IGraphics wide(delegate, 300, 60);
  ASSERT_TRUE(wide.LoadFont("Roboto-Regular", VESK_TEST_FONT));
  wide.AttachControl(new FillControl(IRECT(0, 0, 300, 60), COLOR_BLUE));
  IControl* label = wide.AttachControl(new Label(IRECT(20, 20, 40, 45)));
  const auto inkRightOfBounds = [&wide] {
    for (int x = 45; x < 300; ++x)
      for (int y = 20; y < 45; ++y)
        if (wide.ReadPixel(x, y).R > 128) return true;
    return false;
  };
  label->Hide(true);
  wide.DrawAll();
  EXPECT_FALSE(inkRightOfBounds());
  label->Hide(false);
  wide.Draw();
  EXPECT_TRUE(inkRightOfBounds());  // shown: the text past the bounds is painted too
  label->Hide(true);
  wide.Draw();
  EXPECT_FALSE(inkRightOfBounds());  // hidden: all of it is wiped
}

TEST_F(Drawing, CornerHandleIsAFaintTriangleThatDarkensUnderThePointer) {
  IGraphics editor(delegate, 600, 190);
  editor.AttachControl(new FillControl(IRECT(0, 0, 600, 190), COLOR_WHITE));
  editor.AttachControl(new FillControl(IRECT(500, 100, 600, 190), COLOR_WHITE));  // beneath the handle
  editor.AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 20.f);
  editor.EnableMouseOver(true);
  editor.DrawAll();
  // Alpha 10 of black over white: 255 × (1 − 10/255) = 245.
  EXPECT_TRUE(ColorNear(editor.ReadPixel(597, 187), IColor(255, 245, 245, 245)));
  EXPECT_TRUE(ColorNear(editor.ReadPixel(583, 173), COLOR_WHITE));  // the upper-left half stays clear
  EXPECT_TRUE(ColorNear(editor.ReadPixel(599, 189), COLOR_WHITE));  // outside the square
  editor.OnMouseOver(590, 180, IMouseMod());
  EXPECT_FALSE(editor.Draw().Empty());
  EXPECT_TRUE(ColorNear(editor.ReadPixel(597, 187), COLOR_BLACK));
}

TEST_F(Drawing, WritesThePictureAsPNG) {
  g.AttachControl(new FillControl(IRECT(0, 0, 100, 60), COLOR_GREEN));
  g.DrawAll();
  const std::string path = dir.File("shot.png");
  ASSERT_TRUE(g.WritePNG(path.c_str()));
  const IBitmap shot = g.LoadBitmap(path.c_str());
  ASSERT_TRUE(shot.IsValid());
  EXPECT_EQ(shot.W(), 100);
  EXPECT_EQ(shot.H(), 60);
  EXPECT_FALSE(g.WritePNG((dir.Path() + "/no/such/folder/x.png").c_str()));
}
