// IGraphicsPrivate.h — what the cairo backend keeps behind the drawing layer's handles: decoded
// pictures, parsed SVG documents, layers and fonts. Only the backend's own source includes this;
// controls, windows and the product see the handles of IGraphicsStructs.h.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "IGraphicsStructs.h"

#include <stb_truetype.h>

// A decoded picture: a premultiplied ARGB32 cairo surface and the scale it was found at.
class APIBitmap {
public:
  APIBitmap(cairo_surface_t* surface, int scale) : mSurface(surface), mScale(scale) {}
  ~APIBitmap() { if (mSurface) cairo_surface_destroy(mSurface); }
  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;

  cairo_surface_t* GetSurface() const { return mSurface; }
  int PixelWidth() const { return cairo_image_surface_get_width(mSurface); }
  int PixelHeight() const { return cairo_image_surface_get_height(mSurface); }
  int GetScale() const { return mScale; }

private:
  cairo_surface_t* mSurface;
  int mScale;
};

// A parsed SVG document (librsvg) with its intrinsic size in units.
class APISVG {
public:
  APISVG(void* handle, float w, float h) : mHandle(handle), mW(w), mH(h) {}
  ~APISVG();
  APISVG(const APISVG&) = delete;
  APISVG& operator=(const APISVG&) = delete;

  void* GetHandle() const { return mHandle; }  // RsvgHandle*
  float W() const { return mW; }
  float H() const { return mH; }

private:
  void* mHandle;
  float mW;
  float mH;
};

// A part of the drawing held off-screen at the scale it was made at.
class ILayer {
public:
  ILayer(cairo_surface_t* surface, const IRECT& bounds, float scale)
  : mSurface(surface), mBounds(bounds), mScale(scale) {}
  ~ILayer() { if (mSurface) cairo_surface_destroy(mSurface); }
  ILayer(const ILayer&) = delete;
  ILayer& operator=(const ILayer&) = delete;

  cairo_surface_t* GetSurface() const { return mSurface; }
  const IRECT& GetBounds() const { return mBounds; }
  float GetScale() const { return mScale; }

private:
  cairo_surface_t* mSurface;
  IRECT mBounds;
  float mScale;
};

// One rasterised glyph: an A8 coverage surface and its offset from the pen position (pixels).
struct IGlyph {
  cairo_surface_t* surface = nullptr;  // null for blank glyphs (space)
  int x0 = 0;
  int y0 = 0;
};

// A TrueType font: the file's bytes, stb_truetype's view of them and rasterised glyphs.
struct IFontData {
  IFontData() = default;
  ~IFontData();
  IFontData(const IFontData&) = delete;
  IFontData& operator=(const IFontData&) = delete;

  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0;   // font units, above the baseline
  int descent = 0;  // font units, below the baseline (negative)
  // Keyed by glyph index, pixel height × 64 and horizontal sub-pixel shift in quarters.
  std::map<std::tuple<int, int, int>, IGlyph> glyphs;
};
