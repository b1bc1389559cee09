// Mouse dispatch, tags, the stock controls' mouse behaviour, the corner handle, editor sessions
// and host changes reaching the controls.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "IGraphicsEditor.h"

namespace {

// Fixture for the mouse tests: each test gets a fresh delegate and a 600×190 graphics context, and
// `left` is the modifier passed with every press. Members are built in declaration order and
// destroyed in reverse, so `delegate` exists before `g` is constructed with it and outlives it.
class Dispatch : public ::testing::Test {
protected:
  FakeDelegate delegate;
  IGraphics g{delegate, 600, 190};
  IMouseMod left{true};

  // `AttachControl` takes the new control, deleting it when refused, and returns it or nullptr;
  // the cast back lets the test read the control's event log through `Joined()`.
  RecordingControl* Attach(const IRECT& bounds, int tag = kNoTag) {
    return static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(bounds), tag));
  }
  // A press and a release at the same point, so a control that takes both logs "down up".
  void Click(float x, float y) {
    g.OnMouseDown(x, y, left);
    g.OnMouseUp(x, y, left);
  }
};

}  // namespace

TEST_F(Dispatch, LastAttachedShownControlUnderThePointerTakesTheEvent) {
  RecordingControl* below = Attach(IRECT(0, 0, 300, 190));
  RecordingControl* above = Attach(IRECT(100, 50, 200, 100));
  // (150, 75) lies inside both rectangles; only the control attached later gets the events.
  Click(150, 75);
  EXPECT_EQ(above->Joined(), "down up");
  EXPECT_EQ(below->Joined(), "");
  Click(50, 75);  // outside the upper one
  EXPECT_EQ(below->Joined(), "down up");
}

TEST_F(Dispatch, HiddenControlGetsNothingAndTheOneBeneathDoes) {
  RecordingControl* below = Attach(IRECT(0, 0, 300, 190));
  RecordingControl* panel = Attach(IRECT(15, 15, 585, 175));
  panel->Hide(true);
  // Mouse-over tracking is off until enabled (see PointerMovementOnlyWhileTrackingIsOn), so it is
  // switched on here to prove that hover, like the other events, skips the hidden panel.
  g.EnableMouseOver(true);
  Click(100, 100);
  g.OnMouseDblClick(100, 100, left);
  g.OnMouseWheel(100, 100, left, 1.f);
  g.OnMouseOver(100, 100, IMouseMod());
  EXPECT_EQ(panel->Joined(), "");
  // All five kinds fall through the hidden panel, in the order sent, to the control beneath.
  EXPECT_EQ(below->Joined(), "down up dbl wheel over");
  panel->Hide(false);
  Click(100, 100);
  EXPECT_EQ(panel->Joined(), "down up");
}

TEST_F(Dispatch, DisabledControlsAreSkipped) {
  RecordingControl* below = Attach(IRECT(0, 0, 300, 190));
  RecordingControl* above = Attach(IRECT(0, 0, 300, 190));
  // Both controls cover (10, 10); the later, disabled one is passed over, not treated as a
  // blocker.
  above->SetDisabled(true);
  Click(10, 10);
  EXPECT_EQ(above->Joined(), "");
  EXPECT_EQ(below->Joined(), "down up");
}

TEST_F(Dispatch, DragsAndReleaseGoToTheControlPressedEvenOutsideIt) {
  RecordingControl* a = Attach(IRECT(0, 0, 100, 100));
  RecordingControl* b = Attach(IRECT(100, 0, 200, 100));
  g.OnMouseDown(50, 50, left);
  // The arguments are the position and then the movement since the last report: 50 → 150 across is
  // a delta of 100. The point (150, 50) is over `b`, yet the drag still goes to `a`.
  g.OnMouseDrag(150, 50, 100, 0, left);
  g.OnMouseUp(150, 50, left);
  EXPECT_EQ(a->Joined(), "down drag up");
  EXPECT_EQ(b->Joined(), "");
  g.OnMouseDrag(150, 50, 1, 0, left);  // no press: nobody
  EXPECT_EQ(a->Joined(), "down drag up");
}

TEST_F(Dispatch, CornerHandleIsOfferedEveryEventFirst) {
  RecordingControl* under = Attach(IRECT(500, 100, 600, 190));
  g.AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 20.f);
  ASSERT_NE(g.GetCornerResizer(), nullptr);
  // The 20-unit handle sits one unit inside the right and bottom edges: 600 − 1 = 599 and 599 − 18
  // = 581 across, 190 − 1 = 189 and 189 − 18 = 171 down.
  EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(581, 171, 599, 189));
  EXPECT_EQ(g.GetMouseControl(590, 180), g.GetCornerResizer());
  EXPECT_EQ(g.GetMouseControl(580, 180), under);  // just left of the handle
  // The press lands on the handle, so the control beneath receives nothing.
  Click(590, 180);
  EXPECT_EQ(under->Joined(), "");
  // Attached after the handle, a control still lies beneath it for the mouse.
  RecordingControl* later = Attach(IRECT(0, 0, 600, 190));
  EXPECT_EQ(g.GetMouseControl(590, 180), g.GetCornerResizer());
  EXPECT_EQ(g.GetMouseControl(100, 100), later);
}

TEST_F(Dispatch, PointerMovementOnlyWhileTrackingIsOn) {
  RecordingControl* a = Attach(IRECT(0, 0, 100, 100));
  RecordingControl* b = Attach(IRECT(100, 0, 200, 100));
  // Tracking is still off, so this movement reaches no control.
  g.OnMouseOver(50, 50, IMouseMod());
  EXPECT_EQ(a->Joined(), "");
  g.EnableMouseOver(true);
  g.OnMouseOver(50, 50, IMouseMod());
  g.OnMouseOver(60, 50, IMouseMod());
  g.OnMouseOver(150, 50, IMouseMod());
  g.OnMouseOver(300, 50, IMouseMod());  // over nothing
  g.OnMouseOver(150, 50, IMouseMod());
  g.OnMouseOut();                        // the pointer leaves the editor
  // `a` sees "over" at x 50 and again at 60, then "out" when the pointer moves onto `b`. `b` sees
  // "over" at 150, "out" at 300 where nothing lies, "over" at 150 again, and "out" when the
  // pointer leaves the editor.
  EXPECT_EQ(a->Joined(), "over over out");
  EXPECT_EQ(b->Joined(), "over out over out");
  EXPECT_FALSE(b->GetMouseIsOver());
}

TEST_F(Dispatch, HidingTheHoveredControlSendsOutOnTheNextMovement) {
  RecordingControl* below = Attach(IRECT(0, 0, 600, 190));
  RecordingControl* panel = Attach(IRECT(15, 15, 585, 175));
  g.EnableMouseOver(true);
  g.OnMouseOver(100, 100, IMouseMod());
  // Hiding sends nothing at once: the panel's log still ends with "over".
  panel->Hide(true);
  EXPECT_EQ(panel->Joined(), "over");
  // The next movement sends "out" to the hidden panel and "over" to the control beneath.
  g.OnMouseOver(101, 100, IMouseMod());
  EXPECT_EQ(panel->Joined(), "over out");
  EXPECT_EQ(below->Joined(), "over");
}

TEST_F(Dispatch, AttachControlRefusesATagInUse) {
  // The third argument is the group name, read back through `GetGroup` below.
  IControl* first = g.AttachControl(new RecordingControl(IRECT(0, 0, 10, 10)), 0, "about");
  ASSERT_NE(first, nullptr);
  // Tag 0 is taken, so the second control is refused: nullptr comes back and the count stays at 1.
  EXPECT_EQ(g.AttachControl(new RecordingControl(IRECT(0, 0, 20, 20)), 0), nullptr);  // deleted, not leaked
  EXPECT_EQ(g.NControls(), 1);
  EXPECT_EQ(g.GetControlWithTag(0), first);
  EXPECT_STREQ(first->GetGroup(), "about");
  EXPECT_EQ(first->GetUI(), &g);
  // Any number of controls without a tag.
  EXPECT_NE(g.AttachControl(new RecordingControl(IRECT())), nullptr);
  EXPECT_NE(g.AttachControl(new RecordingControl(IRECT())), nullptr);
  EXPECT_EQ(g.NControls(), 3);
  // Untagged controls are never found by tag, even with two of them attached.
  EXPECT_EQ(g.GetControlWithTag(kNoTag), nullptr);
  EXPECT_EQ(g.GetControlWithTag(7), nullptr);
  EXPECT_EQ(g.AttachControl(nullptr), nullptr);
}

TEST(IControlState, NotAttachedAndValues) {
  RecordingControl control(IRECT(0, 0, 10, 10), 2);
  EXPECT_EQ(control.GetUI(), nullptr);
  EXPECT_EQ(control.GetDelegate(), nullptr);
  // Values are held to 0…1, so 1.5 is stored as 1.0.
  control.SetValue(1.5);
  EXPECT_EQ(control.GetValue(), 1.0);
  control.SetValue(std::nan(""));
  EXPECT_EQ(control.GetValue(), 1.0);  // NaN keeps the previous value
  control.SetDirty(true);             // nothing to send to: no crash
  control.SetDisabled(true);
  // A disabled control blends at a quarter weight; enabling it again restores the full weight.
  EXPECT_FLOAT_EQ(control.GetBlend().mWeight, 0.25f);
  control.SetDisabled(false);
  EXPECT_FLOAT_EQ(control.GetBlend().mWeight, 1.f);
}

// ---------------------------------------------------------------------------------------------
// Knob and switch

namespace {

// Fixture for the bitmap controls: `SetUp` writes four film strips, one frame of the given size
// per colour, into a temporary folder and points the resource path there, so `LoadBitmap` finds
// them by file name. `dir` is declared first and so is destroyed last.
class BitmapControls : public ::testing::Test {
protected:
  void SetUp() override {
    WriteStripPNG(dir.File("knob50.png"), 50, 50, std::vector<IColor>(8, COLOR_RED));
    WriteStripPNG(dir.File("knob70.png"), 70, 70, std::vector<IColor>(8, COLOR_RED));
    WriteStripPNG(dir.File("switch2.png"), 35, 39, {COLOR_RED, COLOR_GREEN});
    WriteStripPNG(dir.File("switch3.png"), 10, 10, {COLOR_RED, COLOR_GREEN, COLOR_BLUE});
    g.SetResourcePath(dir.Path().c_str());
  }

  // Drags upward by total units in steps of step units, as a window reports pointer motion.
  void DragUp(float x, float y, float total, float step) {
    // `DragUp` reports each step as an absolute position plus a negative delta. `std::min`
    // shortens the last step when `total` is not a multiple of `step`: a total of 20 in steps of 5
    // gives four drags of −5 and ends at y − 20.
    g.OnMouseDown(x, y, left);
    float moved = 0.f;
    while (moved < total) {
      const float d = std::min(step, total - moved);
      moved += d;
      g.OnMouseDrag(x, y - moved, 0.f, -d, left);
    }
    g.OnMouseUp(x, y - total, left);
  }

  TempFolder dir;
  FakeDelegate delegate;
  IGraphics g{delegate, 600, 190};
  IMouseMod left{true};
};

}  // namespace

// Four knob heights of upward movement sweep the whole range; the delegate sees one gesture.
TEST_F(BitmapControls, KnobDragOfFourHeightsSweepsTheRange) {
  struct Case { const char* picture; float height; };
  constexpr Case kCases[] = {{"knob50.png", 50.f}, {"knob70.png", 70.f}};
  int paramIdx = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.picture);
    delegate.calls.clear();
    // Each knob sits 100 units below the last, at y 10 and then 110, so the 50- and 70-high knobs
    // never overlap in one graphics context. With the 4.0 passed here, the test expects four knob
    // heights of travel for the full range.
    auto* knob = static_cast<IBKnobControl*>(
        g.AttachControl(new IBKnobControl(38.f, 10.f + paramIdx * 100.f, g.LoadBitmap(c.picture, 8), paramIdx,
                                          EDirection::Vertical, 4.0)));
    // The control's height comes from the strip's frame: 50 or 70.
    ASSERT_EQ(knob->GetRECT().H(), c.height);
    EXPECT_EQ(knob->GetValue(), 0.0);
    // Half the distance: half the range.
    DragUp(50.f, knob->GetRECT().MH(), 2.f * c.height, 5.f);
    EXPECT_NEAR(knob->GetValue(), 0.5, 1e-9);
    DragUp(50.f, knob->GetRECT().MH(), 2.f * c.height, 5.f);
    EXPECT_NEAR(knob->GetValue(), 1.0, 1e-9);
    EXPECT_NEAR(delegate.GetParam(paramIdx)->GetNormalized(), 1.0, 1e-9);
    // Each gesture: begin, the values, end; all for this parameter.
    const std::string kinds = delegate.Kinds();
    // One value call per drag step: a gesture of 2h units in 5-unit steps gives 2h / 5 calls,
    // which is 20 for h = 50 and 28 for h = 70.
    const size_t n = static_cast<size_t>(4.f * c.height / 5.f / 2.f);  // value calls per gesture
    EXPECT_EQ(kinds, "b" + std::string(n, 'v') + "e" + "b" + std::string(n, 'v') + "e");
    for (const auto& call : delegate.calls) EXPECT_EQ(call.paramIdx, paramIdx);
    // The value calls must rise strictly across both gestures; `previous` starts below any valid
    // value.
    double previous = -1.0;
    for (const auto& call : delegate.calls)
      if (call.kind == 'v') {
        EXPECT_GT(call.value, previous);
        previous = call.value;
      }
    // Further upward movement stays at the top; downward movement comes back.
    DragUp(50.f, knob->GetRECT().MH(), 20.f, 5.f);
    EXPECT_EQ(knob->GetValue(), 1.0);
    g.OnMouseDown(50.f, knob->GetRECT().MH(), left);
    // Dragging down one height from 1.0 removes a quarter of the range: 1.0 − h / 4h = 0.75.
    g.OnMouseDrag(50.f, knob->GetRECT().MH() + c.height, 0.f, c.height, left);
    g.OnMouseUp(50.f, knob->GetRECT().MH() + c.height, left);
    EXPECT_NEAR(knob->GetValue(), 0.75, 1e-9);
    ++paramIdx;
  }
}

TEST_F(BitmapControls, KnobFineDragAndWheel) {
  auto* knob = g.AttachControl(new IBKnobControl(0.f, 0.f, g.LoadBitmap("knob50.png", 8), 0));
  g.OnMouseDown(25, 25, left);
  // 20 units up on a 50-high knob is 20 / 200 = 0.1 of the range at normal speed; the test expects
  // a tenth of that, 0.01, for the modifier used here, which it marks as shift.
  g.OnMouseDrag(25, 5, 0, -20, IMouseMod(true, false, true));  // shift: ten times finer
  g.OnMouseUp(25, 5, left);
  EXPECT_NEAR(knob->GetValue(), 20.0 / 50.0 / 40.0, 1e-9);
  delegate.calls.clear();
  g.OnMouseWheel(25, 25, IMouseMod(), 3.f);
  // The expected 0.04 is the 0.01 from the drag plus 0.03 for a wheel delta of 3; the wheel makes
  // one gesture of its own.
  EXPECT_NEAR(knob->GetValue(), 0.01 + 0.03, 1e-9);
  EXPECT_EQ(delegate.Kinds(), "bve");
}

TEST_F(BitmapControls, KnobDoubleClickReturnsToTheDefault) {
  // `InitDouble` takes the name, the default, the minimum, the maximum and the step: the default
  // is 0.25.
  delegate.GetParam(1)->InitDouble("x", 0.25, 0.0, 1.0, 0.001);
  auto* knob = g.AttachControl(new IBKnobControl(0.f, 0.f, g.LoadBitmap("knob50.png", 8), 1));
  // `calls` is never cleared in this test, so the "bve" checked below also proves that `SetValue`
  // reports nothing to the delegate.
  knob->SetValue(0.9);
  g.OnMouseDblClick(25, 25, left);
  g.OnMouseUp(25, 25, left);
  EXPECT_NEAR(knob->GetValue(), 0.25, 1e-9);
  EXPECT_EQ(delegate.Kinds(), "bve");
}

TEST_F(BitmapControls, SwitchClicksStepThroughTheFramesAndWrap) {
  struct Case { const char* picture; std::vector<double> values; };
  const Case kCases[] = {
    {"switch2.png", {1.0, 0.0, 1.0, 0.0}},
    {"switch3.png", {0.5, 1.0, 0.0, 0.5}},
  };
  int paramIdx = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.picture);
    // `c.picture[6]` is the digit in "switchN.png", so the frame count is read from the file name.
    const IBitmap bitmap = g.LoadBitmap(c.picture, static_cast<int>(c.picture[6] - '0'));
    // The switches are placed 50 units apart, at x 111 and 161, so the 35- and 10-wide controls do
    // not overlap.
    auto* sw = g.AttachControl(new IBSwitchControl(111.f + 50.f * paramIdx, 76.f, bitmap, paramIdx));
    const float x = sw->GetRECT().MW(), y = sw->GetRECT().MH();
    // With N frames, each click adds 1 / (N − 1) and wraps to 0 after 1. For three frames that
    // gives 0 → 0.5 → 1 → 0 → 0.5.
    for (double want : c.values) {
      g.OnMouseDown(x, y, left);
      g.OnMouseUp(x, y, left);
      EXPECT_DOUBLE_EQ(sw->GetValue(), want);
      EXPECT_DOUBLE_EQ(delegate.GetParam(paramIdx)->GetNormalized(), want);
    }
    ++paramIdx;
  }
  // A double click on a switch counts as one more click.
  IControl* sw = g.GetControl(0);
  const double before = sw->GetValue();
  g.OnMouseDblClick(sw->GetRECT().MW(), sw->GetRECT().MH(), left);
  g.OnMouseUp(sw->GetRECT().MW(), sw->GetRECT().MH(), left);
  EXPECT_DOUBLE_EQ(sw->GetValue(), 1.0 - before);
}

// An integer parameter 1…2 like the waveform switch: each click toggles its plain value.
TEST_F(BitmapControls, SwitchTogglesAnIntegerParameter) {
  // A plain range of 1…2 maps normalized 0 to 1 and normalized 1 to 2.
  delegate.GetParam(1)->InitInt("Waveform", 1, 1, 2);
  auto* sw = g.AttachControl(new IBSwitchControl(111.f, 76.f, g.LoadBitmap("switch2.png", 2), 1));
  // The rectangle is the position plus one 35×39 frame, and (120, 90) below lies inside it.
  EXPECT_EQ(sw->GetRECT(), IRECT(111, 76, 146, 115));
  const int expected[] = {2, 1, 2};
  for (int want : expected) {
    g.OnMouseDown(120, 90, left);
    g.OnMouseUp(120, 90, left);
    EXPECT_EQ(delegate.GetParam(1)->Int(), want);
  }
}

// ---------------------------------------------------------------------------------------------
// Corner handle

namespace {

// Fixture for the corner handle: `SetUp` counts every layout run through `mLayoutFunc`, then
// attaches a 20-unit handle in scale mode.
class CornerResizer : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.mLayoutFunc = [this](IGraphics*) { ++layouts; };
    g.AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 20.f);
  }
  // Window positions are pixels; the graphics context takes units at the current scale.
  void Press(float px, float py) { g.OnMouseDown(px / g.GetDrawScale(), py / g.GetDrawScale(), left); }
  void DragTo(float px, float py) { g.OnMouseDrag(px / g.GetDrawScale(), py / g.GetDrawScale(), 0, 0, left); }
  void Release(float px, float py) { g.OnMouseUp(px / g.GetDrawScale(), py / g.GetDrawScale(), left); }

  FakeDelegate delegate;
  IGraphics g{delegate, 600, 190};
  IMouseMod left{true};
  int layouts = 0;
};

}  // namespace

// The scale follows the smaller ratio of the pointer's distance from the top-left corner to that
// of the press, within 0.5…4.
TEST_F(CornerResizer, ScaleFollowsTheSmallerRatio) {
  struct Case { float px, py, scale; };
  constexpr Case kCases[] = {
    {885.f, 270.f, 1.5f},    // both ratios 1.5
    {1180.f, 270.f, 1.5f},   // 2.0 across, 1.5 down
    {1180.f, 360.f, 2.0f},   // measured in pixels although the scale changed in between
    {295.f, 180.f, 0.5f},    // 0.5 across
    {100.f, 100.f, 0.5f},    // below the range
    {5000.f, 5000.f, 4.0f},  // above the range
  };
  // The press is at pixel (590, 180) at scale 1. Tracing the cases: 885/590 and 270/180 both give
  // 1.5. For 1180/590 = 2 and 270/180 = 1.5 the smaller ratio, 1.5, wins. 100/590 ≈ 0.17 is
  // clamped up to 0.5, and 5000/590 ≈ 8.5 is clamped down to 4.
  Press(590.f, 180.f);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.px << ", " << c.py);
    DragTo(c.px, c.py);
    EXPECT_NEAR(g.GetDrawScale(), c.scale, 1e-4);
    // Only the scale changes; the size in units stays 600×190 throughout.
    EXPECT_EQ(g.Width(), 600);
    EXPECT_EQ(g.Height(), 190);
  }
  Release(5000.f, 5000.f);
  // At the clamped scale of 4 the surface is 600 × 4 = 2400 by 190 × 4 = 760 pixels.
  EXPECT_EQ(g.PixelWidth(), 2400);
  EXPECT_EQ(g.PixelHeight(), 760);
  // The handle stays at the same place in units.
  EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(581, 171, 599, 189));
  EXPECT_EQ(layouts, 0);  // scaling never runs the layout again
}

TEST_F(CornerResizer, DoubleClickReturnsTo600By190AtScaleOne) {
  g.Resize(600, 190, 2.5f);
  // Mouse positions here are in units, so at scale 2.5 the point (590, 180) still falls inside the
  // handle at 581…599 by 171…189.
  g.OnMouseDblClick(590.f, 180.f, left);
  g.OnMouseUp(590.f, 180.f, left);
  EXPECT_EQ(g.Width(), 600);
  EXPECT_EQ(g.Height(), 190);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.f);
  EXPECT_EQ(layouts, 0);
}

TEST_F(CornerResizer, CursorWhileOverTheHandle) {
  g.EnableMouseOver(true);
  // The cursor set before hovering is the one to come back to after the pointer leaves the handle.
  g.SetMouseCursor(ECursor::CROSS);
  g.OnMouseOver(590, 180, IMouseMod());
  EXPECT_EQ(g.GetMouseCursor(), ECursor::SIZENWSE);
  g.OnMouseOver(100, 100, IMouseMod());
  EXPECT_EQ(g.GetMouseCursor(), ECursor::CROSS);
}

// ---------------------------------------------------------------------------------------------
// Link control

TEST(URLControl, HandCursorWhileOverAndClickOpensTheAddress) {
  FakeDelegate delegate;
  IGraphics g(delegate, 600, 190);
  // `window` records each address the editor asks it to open, so the click can be checked without
  // opening anything.
  RecordingPlatform window;
  g.SetPlatform(&window);
  g.EnableMouseOver(true);
  g.AttachControl(new IURLControl(IRECT(49, 30, 149, 45), "", "https://example.com/", DEFAULT_TEXT,
                                  DEFAULT_BGCOLOR, COLOR_WHITE, COLOR_BLUE));
  // (60, 35) lies inside the link's rectangle, 49…149 by 30…45.
  g.OnMouseOver(60, 35, IMouseMod());
  EXPECT_EQ(g.GetMouseCursor(), ECursor::HAND);
  g.OnMouseOver(300, 100, IMouseMod());
  EXPECT_EQ(g.GetMouseCursor(), ECursor::ARROW);
  g.OnMouseDown(60, 35, IMouseMod(true));
  g.OnMouseUp(60, 35, IMouseMod(true));
  EXPECT_EQ(window.opened, std::vector<std::string>{"https://example.com/"});
}

// ---------------------------------------------------------------------------------------------
// Host changes and editor sessions

TEST(HostChanges, ReachTheLinkedControlsOnTheNextFrame) {
  FakeDelegate delegate;
  IGraphics g(delegate, 100, 100);
  // The third argument links each fill to a parameter: `a` to 2 and `b` to 3.
  auto* a = static_cast<FillControl*>(g.AttachControl(new FillControl(IRECT(0, 0, 10, 10), COLOR_RED, 2)));
  auto* b = static_cast<FillControl*>(g.AttachControl(new FillControl(IRECT(10, 0, 20, 10), COLOR_RED, 3)));
  // The first frame draws everything and leaves nothing dirty.
  g.OnFrame();
  EXPECT_FALSE(g.IsDirty());
  delegate.GetParam(2)->SetNormalized(0.75);
  // The change is only queued here; it reaches `a` when the next `OnFrame` runs, and that call
  // returns true because something was redrawn.
  delegate.OnParamChangeUI(2);
  EXPECT_TRUE(g.OnFrame());
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.75);
  EXPECT_DOUBLE_EQ(b->GetValue(), 0.0);
  EXPECT_EQ(a->draws, 2);
  EXPECT_EQ(b->draws, 1);  // only the area of the changed control is redrawn
  EXPECT_TRUE(delegate.calls.empty());  // nothing is sent back to the host
  // With nothing left dirty, the frame draws nothing and returns false.
  EXPECT_FALSE(g.OnFrame());
}

TEST(HostChanges, AttachingTakesTheCurrentValue) {
  FakeDelegate delegate;
  // The parameter is set before the graphics context exists, so the value can only reach the
  // control when it is attached.
  delegate.GetParam(1)->SetNormalized(0.4);
  IGraphics g(delegate, 100, 100);
  IControl* c = g.AttachControl(new FillControl(IRECT(0, 0, 10, 10), COLOR_RED, 1));
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.4);
}

TEST(EditorSession, RestoresTheLastSizeAndScaleAndRunsTheLayoutOnce) {
  FakeDelegate delegate;
  int layouts = 0;
  delegate.mMakeGraphicsFunc = [&]() { return new IGraphics(delegate, 600, 190, 60, 1.f); };
  // The layout attaches the handle and a panel with tag 0, hidden; it runs once each time the
  // graphics are opened.
  delegate.mLayoutFunc = [&](IGraphics* g) {
    ++layouts;
    g->AttachCornerResizer(EUIResizerMode::Scale, false);
    g->AttachControl(new FillControl(IRECT(15, 15, 585, 175), COLOR_BLUE), 0)->Hide(true);
  };
  IGraphics* g = OpenEditorGraphics(delegate);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(layouts, 1);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.f);
  g->GetControlWithTag(0)->Hide(false);
  g->SetScale(1.75f);
  // Closing stores the size in units and the last scale in the delegate, for the next opening.
  CloseEditorGraphics(delegate, g);
  EXPECT_EQ(delegate.mLastWidth, 600);
  EXPECT_EQ(delegate.mLastHeight, 190);
  EXPECT_FLOAT_EQ(delegate.mLastScale, 1.75f);

  {
    IEditorSession session(delegate);
    ASSERT_NE(session.GetGraphics(), nullptr);
    // Reopening runs the layout a second time and applies the stored scale: 600 × 1.75 = 1050
    // pixels wide.
    EXPECT_EQ(layouts, 2);
    EXPECT_FLOAT_EQ(session.GetGraphics()->GetDrawScale(), 1.75f);
    EXPECT_EQ(session.GetGraphics()->PixelWidth(), 1050);
    // The panel was shown in the first session, but it is hidden again because the layout rebuilt
    // the controls.
    EXPECT_TRUE(session.GetGraphics()->GetControlWithTag(0)->IsHidden());  // built anew
  }

  FakeDelegate none;
  // This delegate has no `mMakeGraphicsFunc`, so opening gives nullptr, and closing must accept
  // that nullptr.
  EXPECT_EQ(OpenEditorGraphics(none), nullptr);
  CloseEditorGraphics(none, nullptr);
}

// Closing in the middle of a drag still ends the host's gesture.
TEST(EditorSession, ClosingMidDragEndsTheGesture) {
  FakeDelegate delegate;
  // `g` is never deleted in this test; it is handed to `CloseEditorGraphics`.
  auto* g = new IGraphics(delegate, 100, 100);
  g->AttachControl(new FillControl(IRECT(0, 0, 50, 50), COLOR_RED, 0));
  // The press on the control linked to parameter 0 begins a gesture ("b"); closing before any
  // release or movement must send its end ("e") with no value in between.
  g->OnMouseDown(10, 10, IMouseMod(true));
  CloseEditorGraphics(delegate, g);
  EXPECT_EQ(delegate.Kinds(), "be");
}
