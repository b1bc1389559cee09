// VeskNimboControls.h — the editor's own controls: the two-strip knob, the About panel and the
// hot zone that shows and hides it.
#pragma once

#include "IControls.h"
#include "wdl/WDL_String.h"

// A bitmap knob whose pictures come from two film strips: values 0…0.5 from the first, values
// above 0.5 from the second, so two strips of N frames give 2N positions. Within each half the
// frame is the nearest of N equally spaced positions, a tie going to the higher frame:
// with 64-frame strips, 0.25 shows frame 33 of the first strip and 0.75 frame 33 of the second.
// Dragging, the wheel and the parameter link are IBKnobControl's (vertical, gearing 4).
//
// The bounds are one frame of the first strip at (x, y); a second strip with other frame sizes is
// drawn centred in them. Each strip needs at least one frame. The base's own copy of the first
// strip is the one its rescale hook renews; Draw uses the two strips given here.
class MyBKnob2ImgControl : public IBKnobControl {
public:
  MyBKnob2ImgControl(float x, float y, const IBitmap& bitmap1, const IBitmap& bitmap2, int paramIdx);
  ~MyBKnob2ImgControl() override = default;

  void Draw(IGraphics& g) override;

private:
  IBitmap mBitmap1;  // frames for values from 0 to 0.5
  IBitmap mBitmap2;  // frames for values above 0.5 (and for a value that is not a number)
};

// The About panel: an opaque blue rectangle with the title picture, the maker line, the version,
// a request for donations and a help on what the MIDI velocity does. Two fixed link zones open the
// maker's web site and the product page; a click anywhere else on the panel hides it. Pointer
// movement over a zone turns its underline white, movement over the panel outside it grey again.
//
// The texts and zones follow the bounds; the title picture always sits at (467, 26). Texts are
// placed at their rectangles' left edges and not clipped. The hover flags survive hiding and
// showing: only pointer movement over the panel changes them.
class AboutControl : public IControl {
public:
  AboutControl(IRECT bounds, WDL_String versionText, const IBitmap& titleBitmap);
  ~AboutControl() override = default;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

  // Geometry and state, for tests and tools.
  const IRECT& GetLink1Rect() const { return mLink1Rect; }
  const IRECT& GetLink2Rect() const { return mLink2Rect; }
  const IRECT& GetTitleRect() const { return mTitleRect; }
  const IRECT& GetVelocityRect() const { return mVelocityRect; }
  const IRECT& GetVelocityRect1() const { return mVelocityRect1; }
  const char* GetVersionText() const { return mVersionText.Get(); }
  bool GetHoverLink1() const { return mHoverLink1; }
  bool GetHoverLink2() const { return mHoverLink2; }

  // The ten lines the panel prints after the title, top to bottom. Index 1 is the version line.
  static constexpr int kNumLines = 10;
  const char* GetLine(int index) const;
  const IRECT& GetLineRect(int index) const;

private:
  IColor mBGColor{255, 43, 124, 179};
  WDL_String mVersionText;  // "Version Number: " and the version
  IText mTextStyle{17.f, COLOR_WHITE, "Roboto-Regular", EAlign::Near, EVAlign::Middle, 0.f};
  IRECT mCreatedByRect;
  IRECT mVersionRect;
  IRECT mDonationRect1;
  IRECT mDonationRect2;
  IRECT mDonationRect3;
  IRECT mLink2Rect;  // the product page
  IRECT mLink1Rect;  // the maker's web site
  IRECT mVelocityRect;
  IRECT mVelocityRect1;
  IRECT mVelocityRect2;
  IRECT mVelocityRect3;
  IRECT mVelocityRect4;
  IRECT mTitleRect;
  bool mHoverLink1 = false;
  bool mHoverLink2 = false;
  IBitmap mTitleBitmap;
};

// An invisible hot zone that shows the About panel (the control with tag 0) when it is hidden and
// hides it when it is shown. While the pointer is over the zone the cursor is the pointing hand;
// the kind in force on entry comes back when the pointer leaves. Draws nothing.
class OpenAboutControl : public IControl {
public:
  explicit OpenAboutControl(const IRECT& bounds);
  ~OpenAboutControl() override = default;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;

private:
  int mAboutTag = 0;                       // tag of the control a click toggles
  // The zone's own flag, apart from the base's pointer-over state (which IControl keeps).
  bool mMouseIsOver = false;               // the pointer is inside and the cursor was replaced
  ECursor mPrevCursor = ECursor::ARROW;    // kind in force when the pointer entered
};
