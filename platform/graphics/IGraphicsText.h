// IGraphicsText.h — one line of text laid out with stb_truetype, for every drawing backend: the
// same glyphs at the same places, so text looks alike whichever backend rasterises it.
#pragma once

#include <cstdint>
#include <vector>

#include <stb_truetype.h>

#include "IGraphicsStructs.h"

// UTF-8 to code points; a malformed sequence gives U+FFFD for its first byte and decoding goes on.
std::vector<uint32_t> DecodeUTF8(const char* str);

// A line of glyphs at one pixel height, kerned.
struct TextRun {
  std::vector<int> glyphs;  // glyph indices
  std::vector<double> x;    // pen position of each glyph, pixels from the run's start
  double width = 0.0;       // pixels
};

TextRun LayoutText(const stbtt_fontinfo& font, const char* str, float pixelHeight);

// Where DrawText puts a run widthUnits wide in bounds, by the style's alignment, for a font of
// the given ascent and descent (font units; the font's height ascent - descent is the text size).
// Middle alignment puts the centre of that band on the rectangle's middle.
struct TextPlacement {
  double left = 0.0;      // units: the run's left end
  double baseline = 0.0;  // units
  IRECT reach;            // what the text covers (text is not clipped to bounds); bounds when rotated
};

TextPlacement PlaceText(const IText& text, const IRECT& bounds, double widthUnits, int ascent, int descent);

// A glyph's pen position x (pixels) as the whole pixel its bitmap starts from and the sub-pixel
// shift it is rasterised with, in quarters of a pixel (0…3).
struct GlyphOrigin {
  double whole = 0.0;
  int quarter = 0;
};

GlyphOrigin SplitGlyphPosition(double x);
