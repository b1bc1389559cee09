// IGraphicsStructs.h — the value types of the drawing layer: rectangles, colours, text styles,
// blends, picture and SVG handles, mouse modifiers and the small enumerations.
//
// Geometry is in the editor's unscaled units (pixels at scale 1). Colours are alpha, red, green,
// blue, each 0…255.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

class APIBitmap;  // a decoded picture held by the drawing layer
class APISVG;     // a parsed SVG document held by the drawing layer

// ---------------------------------------------------------------------------------------------
// Enumerations

// Mouse cursor kinds, in the framework's order (the pointing hand is 11).
enum class ECursor {
  ARROW = 0, IBEAM, WAIT, CROSS, UPARROW, SIZENWSE, SIZENESW, SIZEWE, SIZENS, SIZEALL, INO, HAND,
  APPSTARTING, HELP
};

// Drag direction of knobs and sliders.
enum class EDirection { Vertical = 0, Horizontal };

// What the corner handle does: scale the whole drawing, or change the editor's size in units.
enum class EUIResizerMode { Scale = 0, Size };

// Compositing of a drawing operation. Default is source-over; Clobber copies the source.
enum class EBlend { SrcOver = 0, SrcIn, SrcOut, SrcAtop, DstOver, DstIn, DstOut, DstAtop, Add, XOR,
                    Clobber, Default = SrcOver };

enum class EAlign { Near = 0, Center, Far };
enum class EVAlign { Top = 0, Middle, Bottom };

constexpr int kNoValIdx = -1;          // "all values of a control"
constexpr float kGrayedAlpha = 0.25f;  // blend weight of a disabled control

// ---------------------------------------------------------------------------------------------
// IColor

struct IColor {
  int A = 255, R = 0, G = 0, B = 0;

  constexpr IColor(int a = 255, int r = 0, int g = 0, int b = 0) : A(a), R(r), G(g), B(b) {}
  constexpr bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
};

constexpr IColor COLOR_TRANSLUCENT(10, 0, 0, 0);
constexpr IColor COLOR_BLACK(255, 0, 0, 0);
constexpr IColor COLOR_WHITE(255, 255, 255, 255);
constexpr IColor COLOR_RED(255, 255, 0, 0);
constexpr IColor COLOR_GREEN(255, 0, 255, 0);
constexpr IColor COLOR_BLUE(255, 0, 0, 255);
constexpr IColor COLOR_MID_GRAY(255, 200, 200, 200);
constexpr IColor DEFAULT_BGCOLOR(0, 0, 0, 0);  // fully transparent
constexpr IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
constexpr IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
constexpr IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;

// ---------------------------------------------------------------------------------------------
// IBlend

struct IBlend {
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.f;  // 0…1, multiplies the source's alpha

  IBlend(EBlend method = EBlend::Default, float weight = 1.f)
  : mMethod(method), mWeight(std::clamp(weight, 0.f, 1.f)) {}
};

// The weight of an optional blend: 1 when there is none.
inline float BlendWeight(const IBlend* blend) { return blend ? blend->mWeight : 1.f; }

// ---------------------------------------------------------------------------------------------
// IText

constexpr float kDefaultTextSize = 14.f;
constexpr const char* kDefaultFont = "Roboto-Regular";
constexpr int kMaxFontNameLen = 64;

struct IText {
  float mSize = kDefaultTextSize;
  IColor mFGColor = DEFAULT_TEXT_FGCOLOR;
  IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
  IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;
  float mAngle = 0.f;  // degrees, clockwise
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  char mFont[kMaxFontNameLen] = {};

  IText(float size = kDefaultTextSize, const IColor& color = DEFAULT_TEXT_FGCOLOR,
        const char* fontID = nullptr, EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle,
        float angle = 0.f, const IColor& TEBGColor = DEFAULT_TEXTENTRY_BGCOLOR,
        const IColor& TEFGColor = DEFAULT_TEXTENTRY_FGCOLOR)
  : mSize(size), mFGColor(color), mTextEntryBGColor(TEBGColor), mTextEntryFGColor(TEFGColor),
    mAngle(angle), mAlign(align), mVAlign(valign) {
    SetFont(fontID ? fontID : kDefaultFont);
  }

  void SetFont(const char* fontID) {
    std::strncpy(mFont, fontID ? fontID : "", kMaxFontNameLen - 1);
    mFont[kMaxFontNameLen - 1] = '\0';
  }
};

// Size 14, black, "Roboto-Regular", centred both ways.
const IText DEFAULT_TEXT = IText();

// ---------------------------------------------------------------------------------------------
// IBitmap: a handle to a picture, possibly a film strip of N frames.
// Copies share the picture. W and H are the whole picture in units: its pixel size divided by
// the scale it was found at, truncated. A missing picture gives an empty handle (IsValid false,
// W = H = 0, N at least 1), which draws nothing.

class IBitmap {
public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<APIBitmap> picture, int w, int h, int n, bool framesAreHorizontal,
          int scale, const char* name)
  : mPicture(std::move(picture)), mW(w), mH(h), mN(std::max(n, 1)),
    mFramesAreHorizontal(framesAreHorizontal), mScale(scale), mResourceName(name ? name : "") {}

  int W() const { return mW; }
  int H() const { return mH; }
  int N() const { return mN; }
  // One frame, in units (integer division, as the strip's layout).
  int FW() const { return mFramesAreHorizontal ? mW / mN : mW; }
  int FH() const { return mFramesAreHorizontal ? mH : mH / mN; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  int GetScale() const { return mScale; }  // the scale it was found at (1, 2 or 3)
  const char* GetResourceName() const { return mResourceName.c_str(); }
  bool IsValid() const { return mPicture != nullptr; }
  APIBitmap* GetAPIBitmap() const { return mPicture.get(); }

private:
  std::shared_ptr<APIBitmap> mPicture;
  int mW = 0;
  int mH = 0;
  int mN = 1;
  bool mFramesAreHorizontal = false;
  int mScale = 1;
  std::string mResourceName;  // the name asked for, used to reload at another scale
};

// ---------------------------------------------------------------------------------------------
// ISVG: a handle to a parsed SVG document; copies share it. Empty when the file was not found.

class ISVG {
public:
  ISVG() = default;
  explicit ISVG(std::shared_ptr<APISVG> doc) : mDoc(std::move(doc)) {}
  bool IsValid() const { return mDoc != nullptr; }
  float W() const;  // intrinsic size in units; 0 for an empty handle
  float H() const;
  APISVG* GetAPISVG() const { return mDoc.get(); }

private:
  std::shared_ptr<APISVG> mDoc;
};

// ---------------------------------------------------------------------------------------------
// IRECT: left, top, right, bottom. Contains (x, y) when L <= x < R and T <= y < B; a rectangle
// whose four coordinates are all zero contains nothing.

struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
  // One frame of a picture with its top-left corner at (x, y).
  IRECT(float x, float y, const IBitmap& bitmap)
  : L(x), T(y), R(x + static_cast<float>(bitmap.FW())), B(y + static_cast<float>(bitmap.FH())) {}

  bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }

  bool Contains(float x, float y) const {
    if (Empty()) return false;
    return x >= L && x < R && y >= T && y < B;
  }
  bool Intersects(const IRECT& rhs) const {
    return !Empty() && !rhs.Empty() && rhs.L < R && rhs.R > L && rhs.T < B && rhs.B > T;
  }
  IRECT Intersect(const IRECT& rhs) const {
    if (!Intersects(rhs)) return IRECT();
    return IRECT(std::max(L, rhs.L), std::max(T, rhs.T), std::min(R, rhs.R), std::min(B, rhs.B));
  }
  IRECT Union(const IRECT& rhs) const {
    if (Empty()) return rhs;
    if (rhs.Empty()) return *this;
    return IRECT(std::min(L, rhs.L), std::min(T, rhs.T), std::max(R, rhs.R), std::max(B, rhs.B));
  }

  IRECT GetPadded(float padding) const { return IRECT(L - padding, T - padding, R + padding, B + padding); }
  // Corners of the given size taken from inside this rectangle.
  IRECT GetFromTLHC(float w, float h) const { return IRECT(L, T, L + w, T + h); }
  IRECT GetFromBRHC(float w, float h) const { return IRECT(R - w, B - h, R, B); }
  // A w × h rectangle with the same centre.
  IRECT GetCentredInside(float w, float h) const {
    const float l = MW() - 0.5f * w;
    const float t = MH() - 0.5f * h;
    return IRECT(l, t, l + w, t + h);
  }
  IRECT GetCentredInside(const IBitmap& bitmap) const {
    return GetCentredInside(static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
  }

  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
};

// ---------------------------------------------------------------------------------------------
// IMouseMod: buttons and modifier keys of a mouse event.

struct IMouseMod {
  bool L = false;  // left button
  bool R = false;  // right button
  bool S = false;  // shift
  bool C = false;  // control
  bool A = false;  // alt

  IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
  : L(l), R(r), S(s), C(c), A(a) {}
};
