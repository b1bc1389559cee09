// VeskNimboControlsTest.cpp — the editor's own controls on their own: the two-strip knob's frame
// choice and placement, the About panel's geometry and texts, the hot zone's cursor handling.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "EditorTestSupport.h"
#include "IControls.h"
#include "VeskNimboControls.h"

using namespace editortest;

namespace {

// A graphics context of the plug-in with no layout, reading pictures from a folder of its own.
class BareGraphics : public ::testing::Test {
protected:
  void SetUp() override {
    unsetenv("VESK_RESOURCES");
    mPlug.reset(static_cast<VeskNimbo*>(MakePlug(InstanceInfo{})));
    ASSERT_NE(mPlug, nullptr);
    mGraphics = std::make_unique<IGraphics>(*mPlug, 600, 190, 60, 1.f);
    mGraphics->SetResourcePath(mDir.Path().c_str());
  }
  std::string File(const char* name) const { return mDir.Path() + "/" + name; }

  TempDir mDir;
  std::unique_ptr<VeskNimbo> mPlug;
  std::unique_ptr<IGraphics> mGraphics;
};

// The knob with a way to give Draw any value, also those the base's SetValue refuses or clamps.
class ProbeKnob : public MyBKnob2ImgControl {
public:
  using MyBKnob2ImgControl::MyBKnob2ImgControl;
  void ForceValue(double v) { mVals[0].value = v; }
};

// The graphics context paints opaque black beneath everything; a pixel no control drew stays so.
bool IsBlack(const IColor& c) { return c == IColor(255, 0, 0, 0); }

constexpr int kFirstGreen = 10;    // green channel of every frame of the first strip
constexpr int kSecondGreen = 200;  // of the second
constexpr int kSmallGreen = 120;   // of a second strip with smaller frames

class TwoStripKnob : public BareGraphics {
protected:
  void SetUp() override {
    BareGraphics::SetUp();
    ASSERT_TRUE(WriteStrip(File("first.png"), 70, 70, 64, kFirstGreen));
    ASSERT_TRUE(WriteStrip(File("second.png"), 70, 70, 64, kSecondGreen));
    ASSERT_TRUE(WriteStrip(File("small.png"), 50, 50, 64, kSmallGreen));
    mFirst = mGraphics->LoadBitmap("first.png", 64, false, 0);
    mSecond = mGraphics->LoadBitmap("second.png", 64, false, 0);
    mSmall = mGraphics->LoadBitmap("small.png", 64, false, 0);
    ASSERT_TRUE(mFirst.IsValid() && mSecond.IsValid() && mSmall.IsValid());
  }
  ProbeKnob* Attach(const IBitmap& second) {
    return static_cast<ProbeKnob*>(mGraphics->AttachControl(new ProbeKnob(170, 60, mFirst, second, kNoParameter)));
  }
  IColor Draw(ProbeKnob* knob, double value, float x = 205, float y = 95) {
    knob->ForceValue(value);
    mGraphics->DrawAll();
    return mGraphics->ReadPixel(static_cast<int>(x), static_cast<int>(y));
  }

  IBitmap mFirst, mSecond, mSmall;
};

// Frames of 64-frame strips: within each half the nearest of 64 positions, ties to the higher
// frame. Worked out from value -> t = 2v (or 2v - 1) -> frame = trunc(63 t + 0.5) + 1.
struct FrameCase { double value; int green; int frame; };
const FrameCase kFrameCases[] = {
  {0.0, kFirstGreen, 1},       {0.0039, kFirstGreen, 1},    {0.004, kFirstGreen, 2},
  {0.25, kFirstGreen, 33},     {0.4999, kFirstGreen, 64},   {0.5, kFirstGreen, 64},
  {0.5000001, kSecondGreen, 1}, {0.75, kSecondGreen, 33},   {0.996, kSecondGreen, 63},
  {0.9961, kSecondGreen, 64},  {1.0, kSecondGreen, 64},
  {-0.1, kFirstGreen, 1},      {1.1, kSecondGreen, 64},      // outside 0…1: clamped frames
  {std::numeric_limits<double>::quiet_NaN(), kSecondGreen, 1},
  {1e300, kSecondGreen, 64},   {-1e300, kFirstGreen, 1},
};

}  // namespace

TEST_F(TwoStripKnob, FrameTable) {
  ProbeKnob* knob = Attach(mSecond);
  for (const FrameCase& c : kFrameCases) {
    SCOPED_TRACE(c.value);
    const IColor pixel = Draw(knob, c.value);
    EXPECT_EQ(pixel.A, 255);
    EXPECT_EQ(pixel.G, c.green) << "strip";
    EXPECT_EQ(pixel.R + 1, c.frame) << "frame";
  }
}

TEST_F(TwoStripKnob, BoundsAreOneFrameOfTheFirstStrip) {
  ProbeKnob* knob = Attach(mSecond);
  EXPECT_EQ(knob->GetRECT(), IRECT(170, 60, 240, 130));
  EXPECT_EQ(knob->GetDirection(), EDirection::Vertical);
  EXPECT_DOUBLE_EQ(knob->GetGearing(), 4.0);
  for (double v : {0.2, 0.8}) {  // both strips fill exactly the bounds
    SCOPED_TRACE(v);
    knob->ForceValue(v);
    mGraphics->DrawAll();
    EXPECT_EQ(mGraphics->ReadPixel(170, 60).A, 255);
    EXPECT_EQ(mGraphics->ReadPixel(239, 129).A, 255);
    EXPECT_TRUE(IsBlack(mGraphics->ReadPixel(169, 95)));
    EXPECT_TRUE(IsBlack(mGraphics->ReadPixel(240, 95)));
    EXPECT_TRUE(IsBlack(mGraphics->ReadPixel(205, 59)));
    EXPECT_TRUE(IsBlack(mGraphics->ReadPixel(205, 130)));
  }
}

// A second strip of 50 × 50 frames in 70 × 70 bounds: drawn at (180, 70, 230, 120).
TEST_F(TwoStripKnob, SmallerSecondStripIsCentred) {
  ProbeKnob* knob = Attach(mSmall);
  EXPECT_EQ(knob->GetRECT(), IRECT(170, 60, 240, 130));
  EXPECT_EQ(Draw(knob, 0.75, 180, 70).G, kSmallGreen);
  EXPECT_EQ(Draw(knob, 0.75, 229, 119).G, kSmallGreen);
  EXPECT_TRUE(IsBlack(Draw(knob, 0.75, 179, 95)));
  EXPECT_TRUE(IsBlack(Draw(knob, 0.75, 230, 95)));
  EXPECT_TRUE(IsBlack(Draw(knob, 0.75, 205, 69)));
  EXPECT_TRUE(IsBlack(Draw(knob, 0.75, 205, 120)));
  EXPECT_EQ(Draw(knob, 0.25, 170, 60).G, kFirstGreen);  // the first strip still fills the bounds
}

TEST_F(TwoStripKnob, DisabledDrawsTheSameFrameAtQuarterWeight) {
  ProbeKnob* knob = Attach(mSecond);
  knob->SetDisabled(true);
  // Frame 33 (red 32, green 200, blue 223) at a quarter over black.
  const IColor pixel = Draw(knob, 0.75);
  EXPECT_NEAR(pixel.R, 8, 1);
  EXPECT_NEAR(pixel.G, 50, 1);
  EXPECT_NEAR(pixel.B, 56, 1);
  knob->SetDisabled(false);
  EXPECT_EQ(Draw(knob, 0.75).G, kSecondGreen);
}

TEST_F(TwoStripKnob, SingleFrameStripsAlwaysShowTheirFrame) {
  ASSERT_TRUE(WriteStrip(File("one-a.png"), 70, 70, 1, 30));
  ASSERT_TRUE(WriteStrip(File("one-b.png"), 70, 70, 1, 60));
  auto* knob = static_cast<ProbeKnob*>(mGraphics->AttachControl(
      new ProbeKnob(170, 60, mGraphics->LoadBitmap("one-a.png", 1), mGraphics->LoadBitmap("one-b.png", 1), -1)));
  EXPECT_EQ(Draw(knob, 0.0).G, 30);
  EXPECT_EQ(Draw(knob, 0.5).G, 30);
  EXPECT_EQ(Draw(knob, 0.51).G, 60);
  EXPECT_EQ(Draw(knob, 1.0).G, 60);
}

TEST_F(TwoStripKnob, MissingStripsDrawNothing) {
  auto* knob = static_cast<ProbeKnob*>(mGraphics->AttachControl(new ProbeKnob(170, 60, IBitmap(), IBitmap(), -1)));
  EXPECT_TRUE(IsBlack(Draw(knob, 0.3, 170, 60)));
  EXPECT_TRUE(IsBlack(Draw(knob, 0.9, 170, 60)));
}

// ---- About panel ----------------------------------------------------------------------------

namespace {

struct RectCase { const char* name; IRECT got; IRECT want; };

}  // namespace

TEST_F(BareGraphics, AboutPanelGeometryForTheLayoutsBounds) {
  ASSERT_TRUE(WriteStrip(File("title.png"), 85, 25, 1, 0));
  const AboutControl about(IRECT(15, 15, 585, 175), "3.0.0", mGraphics->LoadBitmap("title.png", 1));
  const RectCase cases[] = {
    {"created by", about.GetLineRect(0), IRECT(35, 55, 175, 80)},
    {"version", about.GetLineRect(1), IRECT(35, 75, 175, 100)},
    {"donation 1", about.GetLineRect(2), IRECT(35, 100, 89, 125)},
    {"donation 2", about.GetLineRect(3), IRECT(35, 120, 89, 145)},
    {"donation 3", about.GetLineRect(4), IRECT(35, 140, 89, 165)},
    {"link 2", about.GetLink2Rect(), IRECT(147, 120, 210, 145)},
    {"link 1", about.GetLink1Rect(), IRECT(99, 55, 172, 73)},
    {"velocity header", about.GetLineRect(5), IRECT(290, 55, 500, 80)},
    {"velocity 1", about.GetLineRect(6), IRECT(330, 80, 500, 105)},
    {"velocity 2", about.GetLineRect(7), IRECT(330, 100, 500, 125)},
    {"velocity 3", about.GetLineRect(8), IRECT(330, 120, 500, 145)},
    {"velocity 4", about.GetLineRect(9), IRECT(330, 140, 500, 165)},
    {"title", about.GetTitleRect(), IRECT(467, 26, 552, 51)},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want) << c.got.L << " " << c.got.T << " " << c.got.R << " " << c.got.B;
  }
  EXPECT_STREQ(about.GetVersionText(), "Version Number: 3.0.0");
  EXPECT_FALSE(about.GetHoverLink1());
  EXPECT_FALSE(about.GetHoverLink2());
  EXPECT_EQ(about.GetParamIdx(), kNoParameter);
}

// The middle is truncated: 300.5 for (0, 0, 601, 190) gives 300. The title does not follow the
// bounds; texts and zones do.
TEST_F(BareGraphics, AboutPanelGeometryFollowsOtherBounds) {
  ASSERT_TRUE(WriteStrip(File("title.png"), 85, 25, 1, 0));
  const IBitmap title = mGraphics->LoadBitmap("title.png", 1);
  const AboutControl odd(IRECT(0, 0, 601, 190), "", title);
  EXPECT_EQ(odd.GetVelocityRect(), IRECT(290, 40, 500, 65));
  EXPECT_EQ(odd.GetVelocityRect1(), IRECT(330, 65, 500, 90));
  EXPECT_STREQ(odd.GetVersionText(), "Version Number: ");

  const AboutControl moved(IRECT(100, 100, 700, 260), "3.0.0", title);
  EXPECT_EQ(moved.GetTitleRect(), IRECT(467, 26, 552, 51));
  EXPECT_EQ(moved.GetLink1Rect(), IRECT(184, 140, 257, 158));
  EXPECT_EQ(moved.GetLink2Rect(), IRECT(232, 205, 295, 230));
  EXPECT_EQ(moved.GetLineRect(0), IRECT(120, 140, 260, 165));
}

// The help must describe the voice's own rule for every velocity: each velocity falls in exactly
// one line's range, and that line's words (Slide, Accent) match what the plug-in does with it.
TEST(AboutPanelTexts, VelocityHelpMatchesTheVoice) {
  const AboutControl about(IRECT(15, 15, 585, 175), "3.0.0", IBitmap());
  const std::string enDash = "\xE2\x80\x93";
  EXPECT_STREQ(about.GetLine(6), ("  -  Velocity 0 " + enDash + " 10: Slide On.").c_str());
  EXPECT_STREQ(about.GetLine(7), ("  -  Velocity 11 " + enDash + " 100: Regular note.").c_str());
  EXPECT_STREQ(about.GetLine(8), ("  -  Velocity 101 " + enDash + " 126: Accent On.").c_str());
  EXPECT_STREQ(about.GetLine(9), "  -  Velocity 127: Accent & Slide On.");

  struct Range { int lo, hi; bool slide, accent; };
  std::vector<Range> ranges;
  for (int line = 6; line <= 9; ++line) {
    const std::string text = about.GetLine(line);
    Range r{};
    const std::string ranged = "  -  Velocity %d " + enDash + " %d:";
    if (std::sscanf(text.c_str(), ranged.c_str(), &r.lo, &r.hi) != 2) {
      ASSERT_EQ(std::sscanf(text.c_str(), "  -  Velocity %d:", &r.lo), 1) << text;
      r.hi = r.lo;
    }
    r.slide = text.find("Slide On") != std::string::npos;
    r.accent = text.find("Accent") != std::string::npos;
    ranges.push_back(r);
  }
  for (int v = 0; v <= 127; ++v) {
    SCOPED_TRACE(v);
    int hits = 0;
    for (const Range& r : ranges) {
      if (v < r.lo || v > r.hi) continue;
      ++hits;
      EXPECT_EQ(r.slide, VeskNimbo::IsSlideVelocity(v));
      EXPECT_EQ(r.accent, VeskNimbo::IsAccentVelocity(v));
    }
    EXPECT_EQ(hits, 1);
  }
}

TEST(AboutPanelTexts, FixedLinesStandAsWritten) {
  const AboutControl about(IRECT(15, 15, 585, 175), "3.0.0", IBitmap());
  EXPECT_STREQ(about.GetLine(0), "Created By Vesk Music");
  EXPECT_STREQ(about.GetLine(1), "Version Number: 3.0.0");
  EXPECT_STREQ(about.GetLine(2), "If you like this plugin, please consider");
  EXPECT_STREQ(about.GetLine(3), "supporting us with a donation to help us");
  EXPECT_STREQ(about.GetLine(4), "continue providing you with great Plugins.");
  EXPECT_STREQ(about.GetLine(5), "Use Velocity to control the Accent and the Slide.");
}

// ---- Hot zone on its own --------------------------------------------------------------------

TEST_F(BareGraphics, HotZoneLeaveWithoutEntryLeavesTheCursor) {
  auto* zone = mGraphics->AttachControl(new OpenAboutControl(IRECT(470, 20, 550, 50)));
  mGraphics->SetMouseCursor(ECursor::IBEAM);
  zone->OnMouseOut();
  EXPECT_EQ(mGraphics->GetMouseCursor(), ECursor::IBEAM);
}

TEST_F(BareGraphics, HotZoneWithoutPanelOrGraphicsIgnoresClicks) {
  OpenAboutControl loose(IRECT(470, 20, 550, 50));
  loose.OnMouseDown(480, 30, IMouseMod(true));  // not attached: nothing happens
  loose.OnMouseOver(480, 30, IMouseMod());
  loose.OnMouseOut();

  auto* zone = mGraphics->AttachControl(new OpenAboutControl(IRECT(470, 20, 550, 50)));
  zone->OnMouseDown(480, 30, IMouseMod(true));  // no control with tag 0: nothing happens
  EXPECT_EQ(mGraphics->GetControlWithTag(0), nullptr);
}

TEST_F(BareGraphics, HotZoneDrawsNothing) {
  mGraphics->AttachControl(new OpenAboutControl(IRECT(470, 20, 550, 50)));
  mGraphics->DrawAll();
  EXPECT_TRUE(IsBlack(mGraphics->ReadPixel(500, 30)));
}
