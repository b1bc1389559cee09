// VeskNimboEditorTest.cpp — VeskNimbo's editor opened as a host opens it and driven with mouse
// events through the graphics context's dispatch: the layout, the parameter controls, the logo
// link, the About panel and its hot zone, and pixels of the drawn editor.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>

#include "EditorTestSupport.h"
#include "IControls.h"
#include "VeskNimboControls.h"

using namespace editortest;

namespace {

const char* const kMaker = "https://www.veskmusic.com/";
const char* const kProduct = "https://www.veskmusic.com/vesk-nimbo/";

// The attached controls in order: bounds, parameter, tag, group, and the class.
struct LayoutRow {
  const char* what;
  IRECT bounds;
  int paramIdx;
  int tag;
  const char* group;
  const std::type_info& type;
};
const LayoutRow kLayout[] = {
  {"Tune", IRECT(38, 70, 88, 120), kTune, kNoTag, "", typeid(IBKnobControl)},
  {"Waveform", IRECT(111, 76, 146, 115), kWaveform, kNoTag, "", typeid(IBSwitchControl)},
  {"Cutoff", IRECT(170, 60, 240, 130), kCutoff, kNoTag, "", typeid(MyBKnob2ImgControl)},
  {"Resonance", IRECT(264, 60, 334, 130), kResonance, kNoTag, "", typeid(MyBKnob2ImgControl)},
  {"EnvMod", IRECT(363, 70, 413, 120), kEnvMod, kNoTag, "", typeid(IBKnobControl)},
  {"Decay", IRECT(438, 70, 488, 120), kDecay, kNoTag, "", typeid(IBKnobControl)},
  {"Accent", IRECT(512, 70, 562, 120), kAccent, kNoTag, "", typeid(IBKnobControl)},
  {"About panel", IRECT(15, 15, 585, 175), kNoParameter, 0, "about", typeid(AboutControl)},
  {"hot zone", IRECT(470, 20, 550, 50), kNoParameter, kNoTag, "", typeid(OpenAboutControl)},
  {"logo", IRECT(49, 30, 149, 45), kNoParameter, kNoTag, "logo", typeid(ISVGControl)},
  {"logo link", IRECT(49, 30, 149, 45), kNoParameter, kNoTag, "", typeid(IURLControl)},
};

class Editor : public EditorFixture {
protected:
  void SetUp() override {
    if (AssetsDir().empty()) GTEST_SKIP() << "this build makes no editor assets";
    EditorFixture::SetUp();
  }
  AboutControl* About() { return static_cast<AboutControl*>(AboutPanel()); }
};

}  // namespace

// ---- Layout ---------------------------------------------------------------------------------

TEST_F(Editor, AttachesTheControlsInOrder) {
  ASSERT_EQ(G().NControls(), static_cast<int>(std::size(kLayout)));
  for (int i = 0; i < G().NControls(); ++i) {
    const LayoutRow& row = kLayout[i];
    SCOPED_TRACE(row.what);
    IControl* control = G().GetControl(i);
    EXPECT_EQ(typeid(*control), row.type);
    EXPECT_EQ(control->GetRECT(), row.bounds);
    EXPECT_EQ(control->GetParamIdx(), row.paramIdx);
    EXPECT_EQ(control->GetTag(), row.tag);
    EXPECT_STREQ(control->GetGroup(), row.group);
    EXPECT_EQ(control->IsHidden(), row.tag == 0) << "only the About panel starts hidden";
  }
  EXPECT_TRUE(G().MouseOverEnabled());
  ASSERT_NE(G().GetBackgroundControl(), nullptr);
  EXPECT_EQ(G().GetBackgroundControl()->GetRECT(), IRECT(0, 0, 600, 190));
  ASSERT_NE(G().GetCornerResizer(), nullptr);
  EXPECT_EQ(G().GetCornerResizer()->GetRECT(), IRECT(581, 171, 599, 189));
  EXPECT_EQ(G().GetResizerMode(), EUIResizerMode::Scale);
  EXPECT_EQ(G().Width(), 600);
  EXPECT_EQ(G().Height(), 190);
  EXPECT_EQ(G().FPS(), 60);
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.f);
  EXPECT_STREQ(About()->GetVersionText(), "Version Number: 3.0.0");
  EXPECT_STREQ(static_cast<IURLControl*>(G().GetControl(10))->GetURL(), kMaker);
}

// Only the double-resolution files exist, so every picture comes through the scale fallback and
// still measures its frame size in units.
TEST_F(Editor, FindsTheDoubleResolutionPictures) {
  struct Picture { const char* name; int frames, fw, fh; };
  const Picture pictures[] = {
    {"bg.png", 1, 600, 190}, {"title.png", 1, 85, 25}, {"knob50.png", 128, 50, 50},
    {"switch2.png", 2, 35, 39}, {"knob70-1st.png", 64, 70, 70}, {"knob70-2nd.png", 64, 70, 70},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    const IBitmap bitmap = G().LoadBitmap(p.name, p.frames, false, 0);
    ASSERT_TRUE(bitmap.IsValid());
    EXPECT_EQ(bitmap.GetScale(), 2);
    EXPECT_EQ(bitmap.FW(), p.fw);
    EXPECT_EQ(bitmap.FH(), p.fh);
  }
  EXPECT_TRUE(G().LoadSVG("logo.svg").IsValid());
  EXPECT_TRUE(G().HasFont("Roboto-Regular"));
}

TEST_F(Editor, ReopeningStartsWithThePanelHiddenAtTheLastScale) {
  ShowAbout();
  G().SetScale(1.5f);
  CloseEditorGraphics(*mPlug, mGraphics);
  mGraphics = OpenEditorGraphics(*mPlug, 1.f);
  ASSERT_NE(mGraphics, nullptr);
  EXPECT_TRUE(AboutPanel()->IsHidden());
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.5f);
  EXPECT_EQ(G().NControls(), static_cast<int>(std::size(kLayout)));
}

// ---- Parameter controls ---------------------------------------------------------------------

// Each knob: drag from its centre upward by four heights, starting at the minimum.
struct KnobCase { const char* name; int paramIdx; float cx, cy, height; };
const KnobCase kKnobs[] = {
  {"Tune", kTune, 63, 95, 50},          {"Cutoff", kCutoff, 205, 95, 70},
  {"Resonance", kResonance, 299, 95, 70}, {"EnvMod", kEnvMod, 388, 95, 50},
  {"Decay", kDecay, 463, 95, 50},        {"Accent", kAccent, 537, 95, 50},
};

TEST_F(Editor, DragOfFourKnobHeightsSweepsTheWholeRange) {
  for (const KnobCase& k : kKnobs) {
    SCOPED_TRACE(k.name);
    HostSets(k.paramIdx, 0.0);
    mHost.calls.clear();
    const IParam& param = *mPlug->GetParam(k.paramIdx);

    DragUp(k.cx, k.cy, 2.f * k.height);  // half way
    EXPECT_NEAR(param.GetNormalized(), 0.5, 1e-6);
    DragUp(k.cx, k.cy, 2.f * k.height);  // the rest
    EXPECT_NEAR(param.GetNormalized(), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(param.Value(), param.GetMax());
    DragUp(k.cx, k.cy, k.height);        // beyond the top: stays at the maximum
    EXPECT_DOUBLE_EQ(param.Value(), param.GetMax());

    // The host heard three gestures, each begun and ended, with the values in between.
    ASSERT_FALSE(mHost.calls.empty());
    EXPECT_EQ(std::count_if(mHost.calls.begin(), mHost.calls.end(), [](auto& c) { return c.kind == 'B'; }), 3);
    EXPECT_EQ(std::count_if(mHost.calls.begin(), mHost.calls.end(), [](auto& c) { return c.kind == 'E'; }), 3);
    EXPECT_EQ(mHost.calls.front().kind, 'B');
    EXPECT_EQ(mHost.calls.back().kind, 'E');
    for (const auto& call : mHost.calls) EXPECT_EQ(call.paramIdx, k.paramIdx);
  }
  // The plug-in applied the values to its voice.
  EXPECT_DOUBLE_EQ(mPlug->mEnvMod, 0.7);
  EXPECT_DOUBLE_EQ(mPlug->mAccentAmount, 0.25);
  EXPECT_DOUBLE_EQ(mPlug->mTuneFactor, 2.0);
}

TEST_F(Editor, DragDownwardReturnsToTheMinimum) {
  HostSets(kCutoff, 1.0);
  DragUp(205, 95, -280.f);
  EXPECT_DOUBLE_EQ(mPlug->GetParam(kCutoff)->Value(), 0.02);
}

TEST_F(Editor, SwitchTogglesWaveform) {
  const int want[] = {2, 1, 2, 1};
  for (int expected : want) {
    Click(128, 95);
    EXPECT_EQ(mPlug->GetParam(kWaveform)->Int(), expected);
    EXPECT_EQ(mPlug->mWaveform, expected);
  }
}

TEST_F(Editor, HostChangesMoveTheControls) {
  HostSets(kResonance, 0.75);
  EXPECT_DOUBLE_EQ(G().GetControl(3)->GetValue(), 0.75);
}

// ---- Logo link ------------------------------------------------------------------------------

TEST_F(Editor, LogoOpensTheMakersSiteAlsoOverThePanel) {
  Click(60, 35);
  ASSERT_EQ(mOpenedURLs.size(), 1u);
  EXPECT_EQ(mOpenedURLs[0], kMaker);

  ShowAbout();
  Click(148, 44);
  ASSERT_EQ(mOpenedURLs.size(), 2u);
  EXPECT_EQ(mOpenedURLs[1], kMaker);
  EXPECT_FALSE(AboutPanel()->IsHidden());

  MoveTo(100, 40);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::HAND);
  MoveTo(300, 150);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::ARROW);
}

// ---- About panel through the dispatch -------------------------------------------------------

struct PanelClick { const char* what; float x, y; const char* opens; bool staysShown; };
const PanelClick kPanelClicks[] = {
  {"maker zone, top-left corner", 99, 55, kMaker, true},
  {"maker zone, inside", 150, 70, kMaker, true},
  {"maker zone, right edge", 172, 60, nullptr, false},
  {"maker zone, bottom edge", 100, 73, nullptr, false},
  {"product zone, top-left corner", 147, 120, kProduct, true},
  {"product zone, inside", 209, 144, kProduct, true},
  {"product zone, right edge", 210, 130, nullptr, false},
  {"velocity help", 300, 100, nullptr, false},
  {"hot zone's right edge", 550, 35, nullptr, false},
  {"hot zone's bottom edge", 500, 50, nullptr, false},
  {"corner of the panel", 15, 15, nullptr, false},
};

TEST_F(Editor, PanelClicksOpenPagesOrHideThePanel) {
  for (const PanelClick& c : kPanelClicks) {
    SCOPED_TRACE(c.what);
    ShowAbout();
    mOpenedURLs.clear();
    ASSERT_EQ(G().GetMouseControl(c.x, c.y), AboutPanel());
    Click(c.x, c.y);
    if (c.opens != nullptr) {
      ASSERT_EQ(mOpenedURLs.size(), 1u);
      EXPECT_EQ(mOpenedURLs[0], c.opens);
    } else {
      EXPECT_TRUE(mOpenedURLs.empty());
    }
    EXPECT_EQ(AboutPanel()->IsHidden(), !c.staysShown);
  }
}

TEST_F(Editor, HoverTurnsUnderlinesWhite) {
  ShowAbout();
  MoveTo(120, 60);
  EXPECT_TRUE(About()->GetHoverLink1());
  EXPECT_FALSE(About()->GetHoverLink2());
  MoveTo(300, 100);  // on the panel, outside both zones
  EXPECT_FALSE(About()->GetHoverLink1());

  MoveTo(180, 125);
  EXPECT_TRUE(About()->GetHoverLink2());
  MoveTo(180, 150);
  EXPECT_FALSE(About()->GetHoverLink2());

  // Leaving the panel straight from a zone keeps the flag until the next movement over the panel.
  MoveTo(120, 60);
  MoveTo(595, 100);
  EXPECT_TRUE(About()->GetHoverLink1());
  AboutPanel()->Hide(true);
  ShowAbout();
  EXPECT_TRUE(About()->GetHoverLink1());
  MoveTo(400, 160);
  EXPECT_FALSE(About()->GetHoverLink1());
}

TEST_F(Editor, EveryMovementInAZoneAsksForARedraw) {
  ShowAbout();
  MoveTo(120, 60);
  G().DrawAll();
  EXPECT_FALSE(AboutPanel()->IsDirty());
  MoveTo(121, 61);
  EXPECT_TRUE(AboutPanel()->IsDirty());
}

// The underlines at scale 2, where a one-unit line covers two whole pixel rows.
TEST_F(Editor, UnderlinePixels) {
  G().SetScale(2.f);
  ShowAbout();
  const IColor grey = COLOR_MID_GRAY, white = COLOR_WHITE;
  auto pixel = [&](float x, float y) { G().DrawAll(); return G().ReadPixel(static_cast<int>(x * 2), static_cast<int>(y * 2)); };
  // Maker zone: from (102, 76) to (169, 76).
  EXPECT_TRUE(SameColor(pixel(130, 76), grey, 2)) << Describe(pixel(130, 76));
  MoveTo(120, 60);
  EXPECT_TRUE(SameColor(pixel(130, 76), white, 2)) << Describe(pixel(130, 76));
  EXPECT_TRUE(SameColor(pixel(101, 76), IColor(255, 43, 124, 179), 2)) << "3 units in from the zone's left end";
  EXPECT_TRUE(SameColor(pixel(170, 76), IColor(255, 43, 124, 179), 2)) << "3 units in from the zone's right end";
  MoveTo(300, 100);
  EXPECT_TRUE(SameColor(pixel(130, 76), grey, 2));
  // Product zone: from (147, 142) to (210, 142), its full width.
  EXPECT_TRUE(SameColor(pixel(200, 142), grey, 2)) << Describe(pixel(200, 142));
  MoveTo(180, 125);
  EXPECT_TRUE(SameColor(pixel(200, 142), white, 2)) << Describe(pixel(200, 142));
  EXPECT_TRUE(SameColor(pixel(147.5f, 142), white, 2));
}

// ---- Hot zone -------------------------------------------------------------------------------

TEST_F(Editor, HotZoneTogglesThePanel) {
  for (int i = 0; i < 4; ++i) {
    Click(500, 30);
    EXPECT_EQ(AboutPanel()->IsHidden(), i % 2 == 1) << "click " << i + 1;
  }
  Click(470, 20);  // the left and top edges belong to the zone
  EXPECT_FALSE(AboutPanel()->IsHidden());
  Click(470, 20);
  EXPECT_TRUE(AboutPanel()->IsHidden());
  Click(550, 35);  // right and bottom edges do not: the background takes these
  Click(500, 50);
  EXPECT_TRUE(AboutPanel()->IsHidden());
}

TEST_F(Editor, HotZoneShowsTheHandOnceAndRestoresTheCursor) {
  G().SetMouseCursor(ECursor::IBEAM);
  MoveTo(480, 30);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::HAND);
  G().SetMouseCursor(ECursor::CROSS);  // someone else changes it meanwhile
  MoveTo(490, 35);
  MoveTo(540, 40);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::CROSS) << "later movements leave the cursor alone";
  MoveTo(300, 150);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::IBEAM) << "the kind in force on entry comes back";
  MoveTo(480, 30);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::HAND);
  G().OnMouseOut();  // the pointer leaves the editor
  EXPECT_EQ(G().GetMouseCursor(), ECursor::IBEAM);
}

// ---- Dispatch -------------------------------------------------------------------------------

TEST_F(Editor, HiddenPanelGetsNothingAndCoveredKnobsGetNothing) {
  const double before = mPlug->GetParam(kResonance)->GetNormalized();
  EXPECT_EQ(G().GetMouseControl(299, 95), G().GetControl(3));  // hidden: the knob takes it

  ShowAbout();
  EXPECT_EQ(G().GetMouseControl(299, 95), AboutPanel());
  G().OnMouseDown(299, 95, IMouseMod(true));  // the press hides the panel, the drag goes nowhere
  G().OnMouseDrag(299, 0, 0, -95, IMouseMod(true));
  G().OnMouseUp(299, 0, IMouseMod(true));
  EXPECT_DOUBLE_EQ(mPlug->GetParam(kResonance)->GetNormalized(), before);
  ShowAbout();
  Click(128, 95);  // the switch lies under the panel too
  EXPECT_EQ(mPlug->GetParam(kWaveform)->Int(), 1);
  EXPECT_TRUE(mHost.calls.empty());
}

TEST_F(Editor, CornerHandleComesFirst) {
  ShowAbout();
  // (583, 173) lies in the panel and in the handle.
  EXPECT_EQ(G().GetMouseControl(583, 173), static_cast<IControl*>(G().GetCornerResizer()));
  Click(583, 173);
  EXPECT_FALSE(AboutPanel()->IsHidden());
  EXPECT_EQ(G().GetMouseControl(500, 30), G().GetControl(8)) << "the hot zone lies above the panel";
  EXPECT_EQ(G().GetMouseControl(100, 40), G().GetControl(10)) << "the logo link lies above the panel";
}

// The handle scales the drawing only: same size in units, the same controls, no second layout.
TEST_F(Editor, CornerHandleScalesWithoutLayingOutAgain) {
  IControl* first = G().GetControl(0);
  ShowAbout();
  G().OnMouseDown(590, 180, IMouseMod(true));
  G().OnMouseDrag(885, 270, 295, 90, IMouseMod(true));
  G().OnMouseUp(885, 270, IMouseMod(true));
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.5f);
  EXPECT_EQ(G().Width(), 600);
  EXPECT_EQ(G().Height(), 190);
  EXPECT_EQ(G().NControls(), static_cast<int>(std::size(kLayout)));
  EXPECT_EQ(G().GetControl(0), first);
  EXPECT_FALSE(AboutPanel()->IsHidden()) << "a second layout would have hidden it";
  EXPECT_EQ(G().PixelWidth(), 900);

  G().OnMouseDblClick(590, 180, IMouseMod(true));
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.f);
}

// ---- Pixels ---------------------------------------------------------------------------------

// At scale 2 the double-resolution background is drawn pixel for pixel, so a pixel of the editor
// where no control lies is the background file's pixel.
TEST_F(Editor, PanelBlueWhenShownBackgroundWhenHidden) {
  G().SetScale(2.f);
  const std::string bgPath = AssetsDir() + "/bg@2x.png";
  cairo_surface_t* bg = cairo_image_surface_create_from_png(bgPath.c_str());
  ASSERT_EQ(cairo_surface_status(bg), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(bg);
  auto bgPixel = [&](int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(bg) + y * cairo_image_surface_get_stride(bg);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    return IColor(p >> 24, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);  // opaque: no premultiplication
  };
  const IColor blue(255, 0x2B, 0x7C, 0xB3);
  // Points of the panel that no text, title, logo or knob covers.
  const float points[][2] = {{20, 20}, {25, 170}, {580, 170}, {580, 20}, {250, 30}, {560, 100}};

  G().DrawAll();
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p[0]) + ", " + std::to_string(p[1]));
    const int x = static_cast<int>(p[0] * 2), y = static_cast<int>(p[1] * 2);
    EXPECT_TRUE(SameColor(G().ReadPixel(x, y), bgPixel(x, y), 1)) << Describe(G().ReadPixel(x, y));
    EXPECT_FALSE(SameColor(G().ReadPixel(x, y), blue, 8));
  }
  ShowAbout();
  G().DrawAll();
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p[0]) + ", " + std::to_string(p[1]));
    EXPECT_TRUE(SameColor(G().ReadPixel(static_cast<int>(p[0] * 2), static_cast<int>(p[1] * 2)), blue, 0))
        << Describe(G().ReadPixel(static_cast<int>(p[0] * 2), static_cast<int>(p[1] * 2)));
  }
  // Just outside the panel the background shows.
  EXPECT_TRUE(SameColor(G().ReadPixel(14 * 2, 100 * 2), bgPixel(28, 200), 1));
  EXPECT_TRUE(SameColor(G().ReadPixel(585 * 2, 100 * 2), bgPixel(1170, 200), 1));
  cairo_surface_destroy(bg);
}

// The panel's lines are drawn: white pixels in each line's first characters, none in the blue
// beside the velocity lines' indentation.
TEST_F(Editor, PanelTextIsDrawn) {
  ShowAbout();
  G().SetScale(2.f);
  G().DrawAll();
  for (int line = 0; line < AboutControl::kNumLines; ++line) {
    SCOPED_TRACE(About()->GetLine(line));
    const IRECT& r = About()->GetLineRect(line);
    int bright = 0;
    for (int y = static_cast<int>(r.MH() * 2) - 12; y <= static_cast<int>(r.MH() * 2) + 12; ++y)
      for (int x = static_cast<int>(r.L * 2); x < static_cast<int>(r.L * 2) + 200; ++x)
        if (G().ReadPixel(x, y).R > 200 && G().ReadPixel(x, y).B > 200) ++bright;
    EXPECT_GT(bright, 20);
  }
}

// ---- Missing assets -------------------------------------------------------------------------

class EditorWithoutAssets : public EditorFixture {
protected:
  void SetUp() override { OpenWith(mEmpty.Path()); }
  TempDir mEmpty;
};

TEST_F(EditorWithoutAssets, DrawsWithoutPicturesOrTextAndKeepsWorking) {
  ASSERT_EQ(G().NControls(), static_cast<int>(std::size(kLayout)));
  EXPECT_FALSE(G().HasFont("Roboto-Regular"));
  G().DrawAll();
  EXPECT_EQ(G().ReadPixel(300, 95), IColor(255, 0, 0, 0)) << "no background, no knob: the black beneath";

  // Picture controls without their pictures have no area: the pointer passes through them.
  const double cutoff = mPlug->GetParam(kCutoff)->GetNormalized();
  DragUp(205, 95, 140);
  Click(128, 95);
  EXPECT_DOUBLE_EQ(mPlug->GetParam(kCutoff)->GetNormalized(), cutoff);
  EXPECT_EQ(mPlug->GetParam(kWaveform)->Int(), 1);

  // The panel and its hot zone need no asset.
  Click(500, 30);
  ASSERT_FALSE(AboutPanel()->IsHidden());
  G().DrawAll();
  EXPECT_TRUE(SameColor(G().ReadPixel(40, 87), IColor(255, 0x2B, 0x7C, 0xB3), 0)) << "blue, and no text on it";
  MoveTo(120, 60);
  G().DrawAll();
  Click(120, 60);
  ASSERT_EQ(mOpenedURLs.size(), 1u);
  Click(300, 100);
  EXPECT_TRUE(AboutPanel()->IsHidden());
  G().DrawAll();
}
