// IGraphicsCairo.cpp — the drawing of the graphics context with cairo: the surface, shapes,
// pictures (stb_image), SVG (librsvg), text (stb_truetype glyphs masked through cairo), layers and
// the redraw of dirty areas.
//
// The cairo context's matrix maps units to pixels (scale = draw scale × screen scale); drawing
// operations take units. Text is laid out and rasterised in pixels so it stays sharp at any scale.
#include <librsvg/rsvg.h>
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "IControls.h"
#include "IGraphics.h"
#include "IGraphicsCairo.h"
#include "IGraphicsPrivate.h"
#include "IGraphicsResources.h"
#include "IGraphicsText.h"

// ---------------------------------------------------------------------------------------------
// Handles

APISVG::~APISVG() {
  // mHandle is stored untyped, so it is cast back to release the RsvgHandle reference that LoadSVG
  // hands over on a successful load.
  if (mHandle) g_object_unref(static_cast<RsvgHandle*>(mHandle));
}

// An ISVG whose load failed has no document and reports a size of zero.
float ISVG::W() const { return mDoc ? mDoc->W() : 0.f; }
float ISVG::H() const { return mDoc ? mDoc->H() : 0.f; }

IFontData::~IFontData() {
  // Each cached glyph owns its A8 surface; entries for empty glyphs have no surface and are
  // skipped.
  for (auto& entry : glyphs)
    if (entry.second.surface) cairo_surface_destroy(entry.second.surface);
}

namespace {

// A null blend means ordinary source-over compositing, and a method not listed below also falls
// through to OVER.
cairo_operator_t CairoOperator(const IBlend* blend) {
  if (blend == nullptr) return CAIRO_OPERATOR_OVER;
  switch (blend->mMethod) {
    case EBlend::SrcOver: return CAIRO_OPERATOR_OVER;
    case EBlend::SrcIn: return CAIRO_OPERATOR_IN;
    case EBlend::SrcOut: return CAIRO_OPERATOR_OUT;
    case EBlend::SrcAtop: return CAIRO_OPERATOR_ATOP;
    case EBlend::DstOver: return CAIRO_OPERATOR_DEST_OVER;
    case EBlend::DstIn: return CAIRO_OPERATOR_DEST_IN;
    case EBlend::DstOut: return CAIRO_OPERATOR_DEST_OUT;
    case EBlend::DstAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case EBlend::Add: return CAIRO_OPERATOR_ADD;
    case EBlend::XOR: return CAIRO_OPERATOR_XOR;
    case EBlend::Clobber: return CAIRO_OPERATOR_SOURCE;
  }
  return CAIRO_OPERATOR_OVER;
}

// Decodes a PNG (or any format stb_image reads) into a premultiplied ARGB32 surface.
cairo_surface_t* DecodePicture(const std::string& path) {
  int w = 0, h = 0, components = 0;
  // Asking for 4 components makes stb_image return RGBA bytes whatever the file holds; components
  // gets the file's own channel count, which is not used.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &components, 4);
  if (pixels == nullptr) return nullptr;
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) {  // cairo's limit for image surfaces
    stbi_image_free(pixels);
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    stbi_image_free(pixels);
    return nullptr;
  }
  // Cairo must be flushed before its pixel memory is written directly and marked dirty afterwards,
  // or it may keep using stale cached data.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    // Rows are addressed by cairo's stride, which may be wider than w × 4 because of padding, and
    // the size_t products keep large images from overflowing int.
    uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    const stbi_uc* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(w) * 4u;
    for (int x = 0; x < w; ++x, src += 4) {
      const uint32_t a = src[3];
      // Colour is premultiplied by alpha with rounding; e.g. red 200 at alpha 128 gives (25600 +
      // 127) / 255 = 100.
      const uint32_t r = (src[0] * a + 127) / 255;
      const uint32_t g = (src[1] * a + 127) / 255;
      const uint32_t b = (src[2] * a + 127) / 255;
      // The word is stored in native byte order as A, R, G, B from high to low byte, which is
      // cairo's ARGB32 layout.
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  stbi_image_free(pixels);
  return surface;
}

constexpr size_t kMaxCachedGlyphs = 4096;  // rescaling makes new sizes; the cache starts over

const IGlyph& GetGlyph(IFontData& font, int glyph, float pixelHeight, int quarter) {
  // The key combines the glyph index, the height in 1/64-pixel steps and the quarter-pixel shift;
  // e.g. 13.5 px becomes 864, so heights that round to the same step share one bitmap.
  const auto key = std::make_tuple(glyph, static_cast<int>(std::lround(pixelHeight * 64.f)), quarter);
  auto it = font.glyphs.find(key);
  if (it != font.glyphs.end()) return it->second;
  // The cache is not trimmed entry by entry: once it is full, every surface is destroyed and the
  // map is emptied before the new glyph is added.
  if (font.glyphs.size() >= kMaxCachedGlyphs) {
    for (auto& entry : font.glyphs)
      if (entry.second.surface) cairo_surface_destroy(entry.second.surface);
    font.glyphs.clear();
  }
  IGlyph result;
  const float scale = stbtt_ScaleForPixelHeight(&font.info, pixelHeight);
  // The quarter selects a horizontal subpixel offset; e.g. quarter 2 shifts the glyph by 0.5 pixel
  // before rasterising.
  const float shift = 0.25f * static_cast<float>(quarter);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The box is in pixels relative to the glyph origin on the baseline, with y growing downward, so
  // y0 is the top edge's offset from the baseline.
  stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, scale, scale, shift, 0.f, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  // Empty glyphs such as spaces, or boxes of 4096 pixels or more, are cached with no surface, so
  // later lookups find them and drawing skips them.
  if (w > 0 && h > 0 && w < 4096 && h < 4096) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(surface);
      // stb_truetype writes coverage straight into the A8 surface, using cairo's stride as the row
      // pitch.
      stbtt_MakeGlyphBitmapSubpixel(&font.info, cairo_image_surface_get_data(surface), w, h,
                                    cairo_image_surface_get_stride(surface), scale, scale, shift, 0.f, glyph);
      cairo_surface_mark_dirty(surface);
      result.surface = surface;
      result.x0 = x0;
      result.y0 = y0;
    } else {
      cairo_surface_destroy(surface);
    }
  }
  // The key was not found above, so emplace always inserts, and the returned reference points at
  // the element stored in the map.
  return font.glyphs.emplace(key, result).first->second;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Surface

IDrawSurface::IDrawSurface(int pixelWidth, int pixelHeight, double scale)
: mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight)),
  mContext(cairo_create(mSurface)) {
  // Pre-scaling the context lets every later drawing call work in units.
  cairo_scale(mContext, scale, scale);
}

IDrawSurface::~IDrawSurface() {
  cairo_destroy(mContext);
  cairo_surface_destroy(mSurface);
}

void IGraphics::SurfaceDeleter::operator()(IDrawSurface* surface) const { delete surface; }

void IGraphics::CreateSurface() {
  // The old surface and context are destroyed before the new ones are allocated, so both never
  // exist at once.
  mSurface.reset();
  mSurface.reset(new IDrawSurface(PixelWidth(), PixelHeight(), GetTotalScale()));
}

// Pending drawing is written into the image memory so it can be read directly afterwards.
void IGraphics::FlushSurface() { cairo_surface_flush(mSurface->Surface()); }

bool IGraphics::WritePNG(const char* path) const {
  if (path == nullptr || mSurface == nullptr) return false;
  cairo_surface_flush(mSurface->Surface());
  return cairo_surface_write_to_png(mSurface->Surface(), path) == CAIRO_STATUS_SUCCESS;
}

IColor IGraphics::ReadPixel(int x, int y) const {
  cairo_surface_t* const surface = mSurface ? mSurface->Surface() : nullptr;
  // Coordinates are surface pixels, not units; a missing surface or an out-of-range point reads as
  // transparent black.
  if (surface == nullptr || x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
      y >= cairo_image_surface_get_height(surface))
    return IColor(0, 0, 0, 0);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride))[x];
  const int a = static_cast<int>(p >> 24);
  // A fully transparent pixel has no colour to recover, and returning here also avoids dividing by
  // zero below.
  if (a == 0) return IColor(0, 0, 0, 0);
  // Premultiplication is undone with rounding; e.g. stored 100 at alpha 128 gives (25500 + 64) /
  // 128 = 199, so the 200 decoded earlier comes back one lower.
  auto unpremultiply = [a](uint32_t c) { return static_cast<int>((c * 255u + static_cast<uint32_t>(a) / 2) / static_cast<uint32_t>(a)); };
  return IColor(a, unpremultiply((p >> 16) & 255u), unpremultiply((p >> 8) & 255u), unpremultiply(p & 255u));
}

// ---------------------------------------------------------------------------------------------
// Loading

IBitmap IGraphics::LoadBitmap(const char* name, int nFrames, bool framesAreHorizontal, int targetScale) {
  // At least one frame is kept, also for the empty bitmaps returned below.
  nFrames = std::max(nFrames, 1);
  if (name == nullptr || name[0] == '\0') return IBitmap(nullptr, 0, 0, nFrames, framesAreHorizontal, 1, name);
  // Without an explicit target, the rounded screen scale picks the file variant; foundScale
  // reports the scale of the file actually found, e.g. 2 for a double-size file.
  const int target = targetScale > 0 ? targetScale : GetRoundedScreenScale();
  int foundScale = 1;
  const std::string path = FindBitmapFile(GetResourcePaths(), name, target, foundScale);
  std::shared_ptr<APIBitmap> picture;
  if (!path.empty()) {
    // Decoded pictures are shared by resolved path; a failed decode is not cached, so it is tried
    // again on the next load.
    auto it = mBitmapCache.find(path);
    if (it != mBitmapCache.end()) {
      picture = it->second;
    } else if (cairo_surface_t* surface = DecodePicture(path)) {
      picture = std::make_shared<APIBitmap>(surface, foundScale);
      mBitmapCache.emplace(path, picture);
    }
  }
  if (!picture) return IBitmap(nullptr, 0, 0, nFrames, framesAreHorizontal, 1, name);
  // The size is given in units; e.g. a 400-pixel-wide file found at scale 2 gives a width of 200.
  return IBitmap(picture, picture->PixelWidth() / foundScale, picture->PixelHeight() / foundScale, nFrames,
                 framesAreHorizontal, foundScale, name);
}

ISVG IGraphics::LoadSVG(const char* fileName, const char* /*units*/, float dpi) {
  const std::string path = FindResource(fileName);
  if (path.empty()) return ISVG();
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (handle == nullptr) {
    if (error) g_error_free(error);
    return ISVG();
  }
  // The dpi is set only when it is finite and positive; otherwise librsvg keeps its default.
  if (std::isfinite(dpi) && dpi > 0.f) rsvg_handle_set_dpi(handle, dpi);
  double w = 0.0, h = 0.0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    // No absolute width and height: take the view box.
    gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
    if (hasViewBox) {
      w = viewBox.width;
      h = viewBox.height;
    }
  }
  // The negated comparisons also reject NaN sizes.
  if (!(w > 0.0) || !(h > 0.0)) {
    g_object_unref(handle);
    return ISVG();
  }
  return ISVG(std::make_shared<APISVG>(handle, static_cast<float>(w), static_cast<float>(h)));
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName) {
  if (fontID == nullptr || fontID[0] == '\0') return false;
  const std::string path = FindResource(fileName);
  if (path.empty()) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  auto font = std::make_shared<IFontData>();
  // The file bytes stay in IFontData because stbtt_fontinfo keeps pointing into them, and the
  // shared_ptr keeps that buffer from moving.
  font->data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // 12 bytes is the smallest font header that can be parsed, and files over 64 MiB are refused.
  if (font->data.size() < 12 || font->data.size() > (64u << 20)) return false;
  // The first font of a collection is used; a negative offset means the data was not recognised as
  // a font.
  const int offset = stbtt_GetFontOffsetForIndex(font->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font->info, font->data.data(), offset)) return false;
  stbtt_GetFontVMetrics(&font->info, &font->ascent, &font->descent, nullptr);
  // Descent is negative, so ascent − descent is the line height in font units; a height of zero or
  // less is refused.
  if (font->ascent - font->descent <= 0) return false;
  // A font loaded under an existing ID replaces the earlier one.
  mFonts[fontID] = std::move(font);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shapes

namespace {
void SetSourceColor(cairo_t* cr, const IColor& color, const IBlend* blend) {
  // Colour bytes are mapped from 0–255 to 0–1, and the blend weight scales only the alpha.
  cairo_set_source_rgba(cr, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0 * BlendWeight(blend));
}

void ApplyBlend(cairo_t* cr, const IBlend* blend) { cairo_set_operator(cr, CairoOperator(blend)); }
}  // namespace

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend) {
  cairo_t* const cr = mSurface->Context();
  // Save and restore keep the operator and source from reaching later drawing calls.
  cairo_save(cr);
  ApplyBlend(cr, blend);
  SetSourceColor(cr, color, blend);
  cairo_rectangle(cr, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_fill(cr);
  cairo_restore(cr);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* blend) {
  cairo_t* const cr = mSurface->Context();
  cairo_save(cr);
  ApplyBlend(cr, blend);
  SetSourceColor(cr, color, blend);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_line_to(cr, x3, y3);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness) {
  cairo_t* const cr = mSurface->Context();
  cairo_save(cr);
  ApplyBlend(cr, blend);
  SetSourceColor(cr, color, blend);
  // The thickness is in units, so it scales with the context matrix like the coordinates.
  cairo_set_line_width(cr, thickness);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// Pictures, SVG and layers

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, float srcX, float srcY, const IBlend* blend) {
  const APIBitmap* picture = bitmap.GetAPIBitmap();
  if (picture == nullptr || bounds.W() <= 0.f || bounds.H() <= 0.f) return;
  // Scaling by 1/scale maps picture pixels to units; e.g. a scale-2 picture draws each pixel as
  // half a unit.
  const double pictureScale = 1.0 / picture->GetScale();  // picture pixels to units
  cairo_t* const cr = mSurface->Context();
  cairo_save(cr);
  // The clip keeps the drawing inside bounds, so only the region starting at srcX, srcY shows.
  cairo_rectangle(cr, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_clip(cr);
  ApplyBlend(cr, blend);
  // This places picture point (srcX, srcY) at the top-left of bounds; e.g. srcX 100 shows the
  // picture from 100 units in.
  cairo_translate(cr, bounds.L - srcX, bounds.T - srcY);
  cairo_scale(cr, pictureScale, pictureScale);
  cairo_set_source_surface(cr, picture->GetSurface(), 0.0, 0.0);
  // GOOD filtering smooths the picture when its scale differs from the drawing scale.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, BlendWeight(blend));
  cairo_restore(cr);
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend) {
  const APISVG* doc = svg.GetAPISVG();
  if (doc == nullptr || bounds.W() <= 0.f || bounds.H() <= 0.f) return;
  const float weight = BlendWeight(blend);
  cairo_t* const cr = mSurface->Context();
  cairo_save(cr);
  ApplyBlend(cr, blend);
  // Below full weight, the document is drawn into a group and faded once as a whole, so
  // overlapping shapes inside it do not fade separately.
  if (weight < 1.f) cairo_push_group(cr);
  // The view port fits the document in proportion, centred.
  const RsvgRectangle viewport{bounds.L, bounds.T, bounds.W(), bounds.H()};
  GError* error = nullptr;
  // The view port is in units and goes through the context matrix; any render error is released
  // and ignored.
  rsvg_handle_render_document(static_cast<RsvgHandle*>(doc->GetHandle()), cr, &viewport, &error);
  if (error) g_error_free(error);
  if (weight < 1.f) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, weight);
  }
  cairo_restore(cr);
}

std::shared_ptr<ILayer> IGraphics::RenderSVGToLayer(const ISVG& svg, const IRECT& bounds) {
  const double scale = GetTotalScale();
  // Pixel sizes are rounded up; e.g. 100.2 units at scale 1.5 gives 150.3, which becomes 151
  // pixels.
  const int w = static_cast<int>(std::ceil(bounds.W() * scale));
  const int h = static_cast<int>(std::ceil(bounds.H() * scale));
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Without a document, the layer is still returned as a transparent surface of the right size.
  if (const APISVG* doc = svg.GetAPISVG()) {
    cairo_t* cr = cairo_create(surface);
    // The layer's own context uses the same units-to-pixels scale, with the view port at the
    // origin because the layer covers only bounds.
    cairo_scale(cr, scale, scale);
    const RsvgRectangle viewport{0.0, 0.0, bounds.W(), bounds.H()};
    GError* error = nullptr;
    rsvg_handle_render_document(static_cast<RsvgHandle*>(doc->GetHandle()), cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
  }
  // The layer records the scale it was rendered at so LayerIsValid can detect a later rescale.
  return std::make_shared<ILayer>(surface, bounds, static_cast<float>(scale));
}

void IGraphics::DrawLayer(const std::shared_ptr<ILayer>& layer, const IBlend* blend) {
  if (!layer) return;
  const IRECT& bounds = layer->GetBounds();
  // Undoing the layer's scale on top of the context matrix copies the layer's pixels one to one
  // while the scale is unchanged.
  const double toUnits = 1.0 / layer->GetScale();
  cairo_t* const cr = mSurface->Context();
  cairo_save(cr);
  ApplyBlend(cr, blend);
  cairo_translate(cr, bounds.L, bounds.T);
  cairo_scale(cr, toUnits, toUnits);
  cairo_set_source_surface(cr, layer->GetSurface(), 0.0, 0.0);
  cairo_paint_with_alpha(cr, BlendWeight(blend));
  cairo_restore(cr);
}

bool IGraphics::LayerIsValid(const std::shared_ptr<ILayer>& layer) const {
  // A layer rendered at any other total scale counts as invalid and has to be rendered again.
  return layer != nullptr && layer->GetScale() == GetTotalScale();
}

// ---------------------------------------------------------------------------------------------
// Text

IRECT IGraphics::MeasureText(const IText& text, const char* str) const {
  const IFontData* font = FindFont(text.mFont);
  // A missing font, a null string, or a size that is zero, negative or NaN measures as an empty
  // rectangle.
  if (font == nullptr || str == nullptr || !(text.mSize > 0.f)) return IRECT();
  const TextRun run = LayoutText(font->info, str, text.mSize);
  // The height is the text size rather than the glyphs' extent; the width is laid out with the
  // size as its pixel height, so it comes out in units.
  return IRECT(0.f, 0.f, static_cast<float>(run.width), text.mSize);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend) {
  // The const is dropped because GetGlyph fills the font's glyph cache.
  IFontData* font = const_cast<IFontData*>(FindFont(text.mFont));
  if (font == nullptr || str == nullptr || str[0] == '\0') return;
  const double scale = GetTotalScale();
  const float pixelHeight = static_cast<float>(text.mSize * scale);
  // The 2048-pixel cap limits the size of glyph bitmaps, and the negated test also rejects NaN.
  if (!(pixelHeight > 0.f) || pixelHeight > 2048.f) return;
  const TextRun run = LayoutText(font->info, str, pixelHeight);
  // The run width is converted from pixels back to units for placement.
  const TextPlacement place = PlaceText(text, bounds, run.width / scale, font->ascent, font->descent);
  // The control's painted rectangle is widened to cover text that reaches beyond it; PaintArea
  // resets it for each control.
  mPainted = mPainted.Union(place.reach);

  cairo_t* const cr = mSurface->Context();
  cairo_save(cr);
  cairo_identity_matrix(cr);  // glyphs are placed in pixels
  if (text.mAngle != 0.f) {
    // With the identity matrix, the rotation centre at the middle of bounds also has to be given
    // in pixels.
    cairo_translate(cr, bounds.MW() * scale, bounds.MH() * scale);
    cairo_rotate(cr, text.mAngle * M_PI / 180.0);
    cairo_translate(cr, -bounds.MW() * scale, -bounds.MH() * scale);
  }
  ApplyBlend(cr, blend);
  SetSourceColor(cr, text.mFGColor, blend);
  const double originX = place.left * scale;
  // The baseline is snapped to a whole pixel so glyph bitmaps are not blurred vertically;
  // horizontal position is handled by the quarter-pixel bitmaps.
  const double originY = std::round(place.baseline * scale);
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    // Each glyph's x becomes a whole pixel plus a quarter step, and that quarter is already drawn
    // into the bitmap fetched for it.
    const GlyphOrigin origin = SplitGlyphPosition(originX + run.x[i]);
    const IGlyph& glyph = GetGlyph(*font, run.glyphs[i], pixelHeight, origin.quarter);
    // The glyph's coverage acts as the alpha of the text colour, offset by its box corner from the
    // origin.
    if (glyph.surface) cairo_mask_surface(cr, glyph.surface, origin.whole + glyph.x0, originY + glyph.y0);
  }
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// Redrawing

void IGraphics::ClearSurface() {
  cairo_t* const cr = mSurface->Context();
  cairo_save(cr);
  // SOURCE replaces pixels instead of blending, leaving the whole surface opaque black.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 1.0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void IGraphics::PaintArea(const IRECT& area) {
  cairo_t* const cr = mSurface->Context();
  cairo_save(cr);
  cairo_rectangle(cr, area.L, area.T, area.W(), area.H());
  cairo_clip(cr);
  // Inside the clip, the area is reset to opaque black before the controls draw over it with OVER.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 1.0);  // where nothing is drawn a window shows black
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Controls are drawn in ForAllControls order, so later ones cover earlier ones; hidden controls
  // and those outside the area are skipped.
  ForAllControls([&](IControl& control) {
    if (control.IsHidden() || !control.GetRECT().Intersects(area)) return;
    // The painted rectangle starts as the control's own rectangle, and DrawText may enlarge it
    // while the control draws.
    mPainted = control.GetRECT();
    // The per-control save and restore keep one control's changes to the context from reaching the
    // next.
    cairo_save(cr);
    control.Draw(*this);
    cairo_restore(cr);
    control.SetPaintedRECT(mPainted);
  });
  cairo_restore(cr);
}
