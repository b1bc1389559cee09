// IGraphicsText.cpp — text layout shared by the drawing backends.
#include "IGraphicsText.h"

#include <algorithm>
#include <cmath>

// Each lead byte's high bits give how many continuation bytes follow and which low bits it keeps,
// and each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
std::vector<uint32_t> DecodeUTF8(const char* str) {
  std::vector<uint32_t> codepoints;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(str);
  while (*p) {
    uint32_t cp = 0xFFFD;
    int extra = 0;
    if (*p < 0x80) { cp = *p; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1Fu; extra = 1; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0Fu; extra = 2; }
    else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07u; extra = 3; }
    else { codepoints.push_back(0xFFFD); ++p; continue; }
    const unsigned char* start = p++;
    bool ok = true;
    for (int i = 0; i < extra; ++i, ++p) {
      // A byte that is not a continuation stops the sequence, and so does the terminating zero, so
      // a string cut inside a character is never read past its end.
      if ((*p & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (*p & 0x3Fu);
    }
    // Decoding restarts one byte after the lead, so the byte that broke the sequence is read again
    // on its own.
    if (!ok) { codepoints.push_back(0xFFFD); p = start + 1; continue; }
    codepoints.push_back(cp);
  }
  return codepoints;
}

TextRun LayoutText(const stbtt_fontinfo& font, const char* str, float pixelHeight) {
  TextRun run;
  // stb_truetype's scale maps the font's ascent minus descent to pixelHeight.
  const float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
  double pen = 0.0;
  int previous = 0;
  for (uint32_t cp : DecodeUTF8(str)) {
    const int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(cp));
    // Kerning comes before the glyph is placed. A previous index of 0 (the first glyph, or one the
    // font lacks) adds none.
    if (previous != 0) pen += stbtt_GetGlyphKernAdvance(&font, previous, glyph) * scale;
    run.glyphs.push_back(glyph);
    run.x.push_back(pen);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
    pen += advance * scale;
    previous = glyph;
  }
  run.width = pen;
  return run;
}

TextPlacement PlaceText(const IText& text, const IRECT& bounds, double widthUnits, int ascent, int descent) {
  TextPlacement place;
  place.left = bounds.L;
  if (text.mAlign == EAlign::Center) place.left = bounds.MW() - 0.5 * widthUnits;
  else if (text.mAlign == EAlign::Far) place.left = bounds.R - widthUnits;
  const double fontHeight = ascent - descent;
  // Ascent 800, descent -200 and size 14 put the baseline 0.5 × 600 / 1000 × 14 = 4.2 units below
  // the middle, so the band from 11.2 above to 2.8 below the baseline is centred.
  place.baseline = bounds.MH() + 0.5 * (ascent + descent) / fontHeight * text.mSize;
  if (text.mVAlign == EVAlign::Top) place.baseline = bounds.T + ascent / fontHeight * text.mSize;
  else if (text.mVAlign == EVAlign::Bottom) place.baseline = bounds.B + descent / fontHeight * text.mSize;

  const double top = place.baseline - ascent / fontHeight * text.mSize;
  const double bottom = place.baseline - descent / fontHeight * text.mSize;
  place.reach = text.mAngle != 0.f ? bounds
                                   : IRECT(static_cast<float>(place.left), static_cast<float>(top),
                                           static_cast<float>(place.left + widthUnits), static_cast<float>(bottom));
  return place;
}

GlyphOrigin SplitGlyphPosition(double x) {
  GlyphOrigin origin;
  origin.whole = std::floor(x);
  // x = 12.6 gives whole 12 and quarter 2. The clamp keeps a rounding error in the fraction within
  // 0…3.
  origin.quarter = std::clamp(static_cast<int>((x - origin.whole) * 4.0), 0, 3);
  return origin;
}
