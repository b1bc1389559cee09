// VeskNimboControls.cpp — the two-strip knob, the About panel and its hot zone.
#include "VeskNimboControls.h"

#include <algorithm>

#include "IGraphics.h"
#include "VeskNimbo.h"

// ---- MyBKnob2ImgControl ---------------------------------------------------------------------

MyBKnob2ImgControl::MyBKnob2ImgControl(float x, float y, const IBitmap& bitmap1, const IBitmap& bitmap2,
                                       int paramIdx)
: IBKnobControl(IRECT(x, y, x + static_cast<float>(bitmap1.FW()), y + static_cast<float>(bitmap1.FH())),
                bitmap1, paramIdx, EDirection::Vertical, 4.0),
  mBitmap1(bitmap1), mBitmap2(bitmap2) {}

void MyBKnob2ImgControl::Draw(IGraphics& g) {
  const double v = GetValue();
  // A value that is not a number fails the test and lands on the second strip, as values above
  // the middle do.
  const bool lowerHalf = v <= 0.5;
  const IBitmap& strip = lowerHalf ? mBitmap1 : mBitmap2;
  const double t = lowerHalf ? 2.0 * v : 2.0 * (v - 0.5);
  const int n = strip.N();
  const double x = (n - 1) * t + 0.5;
  // Truncation toward zero, then frames 1…n. Negative and NaN positions give frame 1; the bound
  // keeps the conversion defined for any value.
  const int i = x >= 1.0 ? static_cast<int>(std::min(x, static_cast<double>(n))) : 0;
  const int frame = std::min(std::max(i, 0) + 1, n);

  const float fw = static_cast<float>(strip.FW());
  const float fh = static_cast<float>(strip.FH());
  const float left = (mRECT.L + mRECT.R) * 0.5f - fw * 0.5f;
  const float top = (mRECT.T + mRECT.B) * 0.5f - fh * 0.5f;
  g.DrawBitmap(strip, IRECT(left, top, left + fw, top + fh), frame, &mBlend);
}

// ---- AboutControl ---------------------------------------------------------------------------

namespace {

// The lines after the title. The velocity help follows the slide rule of the voice: velocities
// below 11 and 127 slide, 101 and above accent, the rest play regular notes.
constexpr const char* kCreatedBy = "Created By Vesk Music";
constexpr const char* kDonation1 = "If you like this plugin, please consider";
constexpr const char* kDonation2 = "supporting us with a donation to help us";
constexpr const char* kDonation3 = "continue providing you with great Plugins.";
constexpr const char* kVelocityHeader = "Use Velocity to control the Accent and the Slide.";
constexpr const char* kVelocity1 = "  -  Velocity 0 \u2013 10: Slide On.";
constexpr const char* kVelocity2 = "  -  Velocity 11 \u2013 100: Regular note.";
constexpr const char* kVelocity3 = "  -  Velocity 101 \u2013 126: Accent On.";
constexpr const char* kVelocity4 = "  -  Velocity 127: Accent & Slide On.";

constexpr float kTitleLeft = 467.f;
constexpr float kTitleTop = 26.f;

}  // namespace

AboutControl::AboutControl(IRECT bounds, WDL_String versionText, const IBitmap& titleBitmap)
: IControl(bounds, kNoParameter, nullptr), mTitleBitmap(titleBitmap) {
  mVersionText.Set("Version Number: ");
  mVersionText.Append(versionText.Get());

  const float L = bounds.L, T = bounds.T;
  // The horizontal middle as a whole number: single-precision arithmetic, truncated toward zero.
  const float mid = (bounds.R - bounds.L) * 0.5f + bounds.L;
  const int M = static_cast<int>(mid);
  const float headerLeft = static_cast<float>(M - 10);
  const float linesLeft = static_cast<float>(M + 30);
  const float right = static_cast<float>(M + 200);

  mCreatedByRect = IRECT(L + 20, T + 40, L + 160, T + 65);
  mVersionRect = IRECT(L + 20, T + 60, L + 160, T + 85);
  mDonationRect1 = IRECT(L + 20, T + 85, L + 74, T + 110);
  mDonationRect2 = IRECT(L + 20, T + 105, L + 74, T + 130);
  mDonationRect3 = IRECT(L + 20, T + 125, L + 74, T + 150);
  mLink2Rect = IRECT(L + 132, T + 105, L + 195, T + 130);
  mLink1Rect = IRECT(L + 84, T + 40, L + 157, T + 58);
  mVelocityRect = IRECT(headerLeft, T + 40, right, T + 65);
  mVelocityRect1 = IRECT(linesLeft, T + 65, right, T + 90);
  mVelocityRect2 = IRECT(linesLeft, T + 85, right, T + 110);
  mVelocityRect3 = IRECT(linesLeft, T + 105, right, T + 130);
  mVelocityRect4 = IRECT(linesLeft, T + 125, right, T + 150);
  mTitleRect = IRECT(kTitleLeft, kTitleTop, kTitleLeft + static_cast<float>(titleBitmap.FW()),
                     kTitleTop + static_cast<float>(titleBitmap.FH()));
}

const char* AboutControl::GetLine(int index) const {
  switch (index) {
    case 0: return kCreatedBy;
    case 1: return mVersionText.Get();
    case 2: return kDonation1;
    case 3: return kDonation2;
    case 4: return kDonation3;
    case 5: return kVelocityHeader;
    case 6: return kVelocity1;
    case 7: return kVelocity2;
    case 8: return kVelocity3;
    case 9: return kVelocity4;
    default: return "";
  }
}

const IRECT& AboutControl::GetLineRect(int index) const {
  static const IRECT kNone;
  switch (index) {
    case 0: return mCreatedByRect;
    case 1: return mVersionRect;
    case 2: return mDonationRect1;
    case 3: return mDonationRect2;
    case 4: return mDonationRect3;
    case 5: return mVelocityRect;
    case 6: return mVelocityRect1;
    case 7: return mVelocityRect2;
    case 8: return mVelocityRect3;
    case 9: return mVelocityRect4;
    default: return kNone;
  }
}

void AboutControl::Draw(IGraphics& g) {
  g.FillRect(mBGColor, mRECT, nullptr);
  g.DrawBitmap(mTitleBitmap, mTitleRect, 1, nullptr);
  for (int i = 0; i < kNumLines; ++i) g.DrawText(mTextStyle, GetLine(i), GetLineRect(i), nullptr);

  // Underline of the maker's-site zone: 3 units below it and 3 in from each end.
  const IRECT& a = mLink1Rect;
  g.DrawLine(COLOR_MID_GRAY, a.L + 3, a.B + 3, a.R - 3, a.B + 3, nullptr, 1.f);
  if (mHoverLink1) g.DrawLine(COLOR_WHITE, a.L + 3, a.B + 3, a.R - 3, a.B + 3, nullptr, 1.f);

  // Underline of the product-page zone: 3 units above its bottom edge, over its full width.
  const IRECT& b = mLink2Rect;
  g.DrawLine(COLOR_MID_GRAY, b.L, b.B - 3, b.R, b.B - 3, nullptr, 1.f);
  if (mHoverLink2) g.DrawLine(COLOR_WHITE, b.L, b.B - 3, b.R, b.B - 3, nullptr, 1.f);
}

void AboutControl::OnMouseDown(float x, float y, const IMouseMod&) {
  // The pages open without a question or a message; the panel stays shown.
  if (mLink1Rect.Contains(x, y)) {
    if (GetUI()) GetUI()->OpenURL(kMakerWebSite, nullptr, nullptr, nullptr);
    return;
  }
  if (mLink2Rect.Contains(x, y)) {
    if (GetUI()) GetUI()->OpenURL(kProductPage, nullptr, nullptr, nullptr);
    return;
  }
  Hide(true);
  SetDirty(false, kNoValIdx);
}

void AboutControl::OnMouseOver(float x, float y, const IMouseMod&) {
  // Every movement inside a zone asks for a redraw, also when its flag is set already.
  if (mLink1Rect.Contains(x, y)) {
    mHoverLink1 = true;
    SetDirty(false, kNoValIdx);
  } else if (mLink2Rect.Contains(x, y)) {
    mHoverLink2 = true;
    SetDirty(false, kNoValIdx);
  }
  if (mHoverLink1 && !mLink1Rect.Contains(x, y)) {
    mHoverLink1 = false;
    SetDirty(false, kNoValIdx);
    return;
  }
  if (mHoverLink2 && !mLink2Rect.Contains(x, y)) {
    mHoverLink2 = false;
    SetDirty(false, kNoValIdx);
  }
}

// ---- OpenAboutControl -----------------------------------------------------------------------

static_assert(static_cast<int>(ECursor::HAND) == 11, "the pointing hand is cursor kind 11");

OpenAboutControl::OpenAboutControl(const IRECT& bounds) : IControl(bounds, kNoParameter, nullptr) {}

void OpenAboutControl::OnMouseDown(float, float, const IMouseMod&) {
  IGraphics* ui = GetUI();
  if (ui == nullptr) return;
  // The layout always attaches the panel before the zone; without it a click does nothing.
  IControl* panel = ui->GetControlWithTag(mAboutTag);
  if (panel == nullptr) return;
  panel->Hide(!panel->IsHidden());
}

void OpenAboutControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  // Only the first movement after entering replaces the cursor and keeps the previous kind.
  if (!mMouseIsOver && GetUI()) mPrevCursor = GetUI()->SetMouseCursor(ECursor::HAND);
  mMouseIsOver = true;
  IControl::OnMouseOver(x, y, mod);
}

void OpenAboutControl::OnMouseOut() {
  if (mMouseIsOver && GetUI()) GetUI()->SetMouseCursor(mPrevCursor);
  mMouseIsOver = false;
  IControl::OnMouseOut();
}

void OpenAboutControl::Draw(IGraphics&) {}
