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
#include "IGraphicsPrivate.h"
#include "IGraphicsResources.h"

// ---------------------------------------------------------------------------------------------
// Handles

APISVG::~APISVG() {
  if (mHandle) g_object_unref(static_cast<RsvgHandle*>(mHandle));
}

float ISVG::W() const { return mDoc ? mDoc->W() : 0.f; }
float ISVG::H() const { return mDoc ? mDoc->H() : 0.f; }

IFontData::~IFontData() {
  for (auto& entry : glyphs)
    if (entry.second.surface) cairo_surface_destroy(entry.second.surface);
}

namespace {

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
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    const stbi_uc* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(w) * 4u;
    for (int x = 0; x < w; ++x, src += 4) {
      const uint32_t a = src[3];
      const uint32_t r = (src[0] * a + 127) / 255;
      const uint32_t g = (src[1] * a + 127) / 255;
      const uint32_t b = (src[2] * a + 127) / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  stbi_image_free(pixels);
  return surface;
}

// Decodes UTF-8; a malformed sequence gives U+FFFD for its first byte and decoding goes on.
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
      if ((*p & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (*p & 0x3Fu);
    }
    if (!ok) { codepoints.push_back(0xFFFD); p = start + 1; continue; }
    codepoints.push_back(cp);
  }
  return codepoints;
}

struct TextRun {
  std::vector<int> glyphs;
  std::vector<double> x;  // pen position of each glyph, pixels from the run's start
  double width = 0.0;     // pixels
};

TextRun LayoutText(const IFontData& font, const char* str, float pixelHeight) {
  TextRun run;
  const float scale = stbtt_ScaleForPixelHeight(&font.info, pixelHeight);
  double pen = 0.0;
  int previous = 0;
  for (uint32_t cp : DecodeUTF8(str)) {
    const int glyph = stbtt_FindGlyphIndex(&font.info, static_cast<int>(cp));
    if (previous != 0) pen += stbtt_GetGlyphKernAdvance(&font.info, previous, glyph) * scale;
    run.glyphs.push_back(glyph);
    run.x.push_back(pen);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font.info, glyph, &advance, &bearing);
    pen += advance * scale;
    previous = glyph;
  }
  run.width = pen;
  return run;
}

constexpr size_t kMaxCachedGlyphs = 4096;  // rescaling makes new sizes; the cache starts over

const IGlyph& GetGlyph(IFontData& font, int glyph, float pixelHeight, int quarter) {
  const auto key = std::make_tuple(glyph, static_cast<int>(std::lround(pixelHeight * 64.f)), quarter);
  auto it = font.glyphs.find(key);
  if (it != font.glyphs.end()) return it->second;
  if (font.glyphs.size() >= kMaxCachedGlyphs) {
    for (auto& entry : font.glyphs)
      if (entry.second.surface) cairo_surface_destroy(entry.second.surface);
    font.glyphs.clear();
  }
  IGlyph result;
  const float scale = stbtt_ScaleForPixelHeight(&font.info, pixelHeight);
  const float shift = 0.25f * static_cast<float>(quarter);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, scale, scale, shift, 0.f, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  if (w > 0 && h > 0 && w < 4096 && h < 4096) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(surface);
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
  return font.glyphs.emplace(key, result).first->second;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Surface

int IGraphics::PixelWidth() const {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(mWidth) * GetTotalScale())));
}

int IGraphics::PixelHeight() const {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(mHeight) * GetTotalScale())));
}

void IGraphics::CreateSurface() {
  if (mContext) cairo_destroy(mContext);
  if (mSurface) cairo_surface_destroy(mSurface);
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PixelWidth(), PixelHeight());
  mContext = cairo_create(mSurface);
  const double scale = GetTotalScale();
  cairo_scale(mContext, scale, scale);
}

bool IGraphics::WritePNG(const char* path) const {
  if (path == nullptr || mSurface == nullptr) return false;
  cairo_surface_flush(mSurface);
  return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

IColor IGraphics::ReadPixel(int x, int y) const {
  if (mSurface == nullptr || x < 0 || y < 0 || x >= cairo_image_surface_get_width(mSurface) ||
      y >= cairo_image_surface_get_height(mSurface))
    return IColor(0, 0, 0, 0);
  cairo_surface_flush(mSurface);
  const unsigned char* data = cairo_image_surface_get_data(mSurface);
  const int stride = cairo_image_surface_get_stride(mSurface);
  const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride))[x];
  const int a = static_cast<int>(p >> 24);
  if (a == 0) return IColor(0, 0, 0, 0);
  auto unpremultiply = [a](uint32_t c) { return static_cast<int>((c * 255u + static_cast<uint32_t>(a) / 2) / static_cast<uint32_t>(a)); };
  return IColor(a, unpremultiply((p >> 16) & 255u), unpremultiply((p >> 8) & 255u), unpremultiply(p & 255u));
}

// ---------------------------------------------------------------------------------------------
// Loading

IBitmap IGraphics::LoadBitmap(const char* name, int nFrames, bool framesAreHorizontal, int targetScale) {
  nFrames = std::max(nFrames, 1);
  if (name == nullptr || name[0] == '\0') return IBitmap(nullptr, 0, 0, nFrames, framesAreHorizontal, 1, name);
  const int target = targetScale > 0 ? targetScale : GetRoundedScreenScale();
  int foundScale = 1;
  const std::string path = FindBitmapFile(GetResourcePaths(), name, target, foundScale);
  std::shared_ptr<APIBitmap> picture;
  if (!path.empty()) {
    auto it = mBitmapCache.find(path);
    if (it != mBitmapCache.end()) {
      picture = it->second;
    } else if (cairo_surface_t* surface = DecodePicture(path)) {
      picture = std::make_shared<APIBitmap>(surface, foundScale);
      mBitmapCache.emplace(path, picture);
    }
  }
  if (!picture) return IBitmap(nullptr, 0, 0, nFrames, framesAreHorizontal, 1, name);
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
  font->data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (font->data.size() < 12 || font->data.size() > (64u << 20)) return false;
  const int offset = stbtt_GetFontOffsetForIndex(font->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font->info, font->data.data(), offset)) return false;
  stbtt_GetFontVMetrics(&font->info, &font->ascent, &font->descent, &font->lineGap);
  if (font->ascent - font->descent <= 0) return false;
  mFonts[fontID] = std::move(font);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shapes

void IGraphics::SetSourceColor(const IColor& color, const IBlend* blend) {
  cairo_set_source_rgba(mContext, color.R / 255.0, color.G / 255.0, color.B / 255.0,
                        color.A / 255.0 * BlendWeight(blend));
}

void IGraphics::ApplyBlend(const IBlend* blend) { cairo_set_operator(mContext, CairoOperator(blend)); }

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend) {
  cairo_save(mContext);
  ApplyBlend(blend);
  SetSourceColor(color, blend);
  cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_fill(mContext);
  cairo_restore(mContext);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* blend, float thickness) {
  cairo_save(mContext);
  ApplyBlend(blend);
  SetSourceColor(color, blend);
  cairo_set_line_width(mContext, thickness);
  cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_stroke(mContext);
  cairo_restore(mContext);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* blend) {
  cairo_save(mContext);
  ApplyBlend(blend);
  SetSourceColor(color, blend);
  cairo_move_to(mContext, x1, y1);
  cairo_line_to(mContext, x2, y2);
  cairo_line_to(mContext, x3, y3);
  cairo_close_path(mContext);
  cairo_fill(mContext);
  cairo_restore(mContext);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
  cairo_save(mContext);
  ApplyBlend(blend);
  SetSourceColor(color, blend);
  cairo_arc(mContext, cx, cy, r, 0.0, 2.0 * M_PI);
  cairo_fill(mContext);
  cairo_restore(mContext);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness) {
  cairo_save(mContext);
  ApplyBlend(blend);
  SetSourceColor(color, blend);
  cairo_set_line_width(mContext, thickness);
  cairo_move_to(mContext, x1, y1);
  cairo_line_to(mContext, x2, y2);
  cairo_stroke(mContext);
  cairo_restore(mContext);
}

// ---------------------------------------------------------------------------------------------
// Pictures, SVG and layers

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int bmpState, const IBlend* blend) {
  if (!bitmap.IsValid()) return;
  const int frame = std::clamp(bmpState, 1, bitmap.N()) - 1;
  float srcX = 0.f, srcY = 0.f;
  if (bitmap.GetFramesAreHorizontal())
    srcX = static_cast<float>(frame) * static_cast<float>(bitmap.W()) / static_cast<float>(bitmap.N());
  else
    srcY = static_cast<float>(frame) * static_cast<float>(bitmap.H()) / static_cast<float>(bitmap.N());
  // Only this frame: a rectangle larger than the frame shows nothing of the neighbouring ones.
  const IRECT frameRect = bounds.GetFromTLHC(static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
  const IRECT clip(bounds.L, bounds.T, std::min(bounds.R, frameRect.R), std::min(bounds.B, frameRect.B));
  if (clip.W() <= 0.f || clip.H() <= 0.f) return;
  DrawBitmap(bitmap, clip, srcX, srcY, blend);
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, float srcX, float srcY, const IBlend* blend) {
  const APIBitmap* picture = bitmap.GetAPIBitmap();
  if (picture == nullptr || bounds.W() <= 0.f || bounds.H() <= 0.f) return;
  const double pictureScale = 1.0 / picture->GetScale();  // picture pixels to units
  cairo_save(mContext);
  cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_clip(mContext);
  ApplyBlend(blend);
  cairo_translate(mContext, bounds.L - srcX, bounds.T - srcY);
  cairo_scale(mContext, pictureScale, pictureScale);
  cairo_set_source_surface(mContext, picture->GetSurface(), 0.0, 0.0);
  cairo_pattern_set_filter(cairo_get_source(mContext), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(mContext, BlendWeight(blend));
  cairo_restore(mContext);
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend) {
  const APISVG* doc = svg.GetAPISVG();
  if (doc == nullptr || bounds.W() <= 0.f || bounds.H() <= 0.f) return;
  const float weight = BlendWeight(blend);
  cairo_save(mContext);
  ApplyBlend(blend);
  if (weight < 1.f) cairo_push_group(mContext);
  // The view port fits the document in proportion, centred.
  const RsvgRectangle viewport{bounds.L, bounds.T, bounds.W(), bounds.H()};
  GError* error = nullptr;
  rsvg_handle_render_document(static_cast<RsvgHandle*>(doc->GetHandle()), mContext, &viewport, &error);
  if (error) g_error_free(error);
  if (weight < 1.f) {
    cairo_pop_group_to_source(mContext);
    cairo_paint_with_alpha(mContext, weight);
  }
  cairo_restore(mContext);
}

std::shared_ptr<ILayer> IGraphics::RenderSVGToLayer(const ISVG& svg, const IRECT& bounds) {
  const double scale = GetTotalScale();
  const int w = static_cast<int>(std::ceil(bounds.W() * scale));
  const int h = static_cast<int>(std::ceil(bounds.H() * scale));
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  if (const APISVG* doc = svg.GetAPISVG()) {
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const RsvgRectangle viewport{0.0, 0.0, bounds.W(), bounds.H()};
    GError* error = nullptr;
    rsvg_handle_render_document(static_cast<RsvgHandle*>(doc->GetHandle()), cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
  }
  return std::make_shared<ILayer>(surface, bounds, static_cast<float>(scale));
}

void IGraphics::DrawLayer(const std::shared_ptr<ILayer>& layer, const IBlend* blend) {
  if (!layer) return;
  const IRECT& bounds = layer->GetBounds();
  const double toUnits = 1.0 / layer->GetScale();
  cairo_save(mContext);
  ApplyBlend(blend);
  cairo_translate(mContext, bounds.L, bounds.T);
  cairo_scale(mContext, toUnits, toUnits);
  cairo_set_source_surface(mContext, layer->GetSurface(), 0.0, 0.0);
  cairo_paint_with_alpha(mContext, BlendWeight(blend));
  cairo_restore(mContext);
}

bool IGraphics::LayerIsValid(const std::shared_ptr<ILayer>& layer) const {
  return layer != nullptr && layer->GetScale() == GetTotalScale();
}

// ---------------------------------------------------------------------------------------------
// Text

IRECT IGraphics::MeasureText(const IText& text, const char* str) const {
  const IFontData* font = FindFont(text.mFont);
  if (font == nullptr || str == nullptr || !(text.mSize > 0.f)) return IRECT();
  const TextRun run = LayoutText(*font, str, text.mSize);
  return IRECT(0.f, 0.f, static_cast<float>(run.width), text.mSize);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend) {
  IFontData* font = const_cast<IFontData*>(FindFont(text.mFont));
  if (font == nullptr || str == nullptr || str[0] == '\0') return;
  const double scale = GetTotalScale();
  const float pixelHeight = static_cast<float>(text.mSize * scale);
  if (!(pixelHeight > 0.f) || pixelHeight > 2048.f) return;
  const TextRun run = LayoutText(*font, str, pixelHeight);

  // Anchor in units: the run's left end and its baseline. The font's height (ascent - descent)
  // equals the text size; middle alignment puts the centre of that band on the rectangle's middle.
  const double width = run.width / scale;
  double left = bounds.L;
  if (text.mAlign == EAlign::Center) left = bounds.MW() - 0.5 * width;
  else if (text.mAlign == EAlign::Far) left = bounds.R - width;
  const double fontHeight = font->ascent - font->descent;
  double baseline = bounds.MH() + 0.5 * (font->ascent + font->descent) / fontHeight * text.mSize;
  if (text.mVAlign == EVAlign::Top) baseline = bounds.T + font->ascent / fontHeight * text.mSize;
  else if (text.mVAlign == EVAlign::Bottom) baseline = bounds.B + font->descent / fontHeight * text.mSize;

  // Text is not clipped to its rectangle: note how far it reaches.
  const double top = baseline - font->ascent / fontHeight * text.mSize;
  const double bottom = baseline - font->descent / fontHeight * text.mSize;
  const IRECT reach = text.mAngle != 0.f ? bounds : IRECT(static_cast<float>(left), static_cast<float>(top),
                                                           static_cast<float>(left + width), static_cast<float>(bottom));
  mPainted = mPainted.Union(reach);

  cairo_save(mContext);
  cairo_identity_matrix(mContext);  // glyphs are placed in pixels
  if (text.mAngle != 0.f) {
    cairo_translate(mContext, bounds.MW() * scale, bounds.MH() * scale);
    cairo_rotate(mContext, text.mAngle * M_PI / 180.0);
    cairo_translate(mContext, -bounds.MW() * scale, -bounds.MH() * scale);
  }
  ApplyBlend(blend);
  SetSourceColor(text.mFGColor, blend);
  const double originX = left * scale;
  const double originY = std::round(baseline * scale);
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    const double x = originX + run.x[i];
    const double whole = std::floor(x);
    const int quarter = std::clamp(static_cast<int>((x - whole) * 4.0), 0, 3);
    const IGlyph& glyph = GetGlyph(*font, run.glyphs[i], pixelHeight, quarter);
    if (glyph.surface) cairo_mask_surface(mContext, glyph.surface, whole + glyph.x0, originY + glyph.y0);
  }
  cairo_restore(mContext);
}

// ---------------------------------------------------------------------------------------------
// Redrawing

namespace {
// The area in units widened to whole pixels.
IRECT PixelAlignedArea(const IRECT& area, double scale) {
  return IRECT(static_cast<float>(std::floor(area.L * scale) / scale), static_cast<float>(std::floor(area.T * scale) / scale),
               static_cast<float>(std::ceil(area.R * scale) / scale), static_cast<float>(std::ceil(area.B * scale) / scale));
}
}  // namespace

IRECT IGraphics::Draw() {
  IRECT area;
  bool anyDirty = false;
  ForAllControls([&](IControl& control) {
    if (!control.IsDirty()) return;
    anyDirty = true;
    // Hidden ones too: what they covered must be redrawn.
    area = area.Union(control.GetRECT()).Union(control.GetPaintedRECT());
  });
  if (!anyDirty) return IRECT();
  area = area.Intersect(GetBounds());
  if (area.Empty()) {
    ForAllControls([](IControl& control) { control.ClearDirty(); });
    return IRECT();
  }
  area = PixelAlignedArea(area, GetTotalScale());

  // Flags are cleared first, so a control that asks for a redraw while drawing gets the next frame.
  ForAllControls([](IControl& control) { control.ClearDirty(); });
  PaintArea(area);
  // A control whose text reached past the area (shown for the first time, say) is painted whole.
  IRECT painted = area;
  ForAllControls([&](IControl& control) {
    const bool overflows = !(control.GetPaintedRECT() == control.GetRECT());
    if (overflows && !control.IsHidden() && control.GetRECT().Intersects(area))
      painted = painted.Union(control.GetPaintedRECT());
  });
  painted = PixelAlignedArea(painted.Intersect(GetBounds()), GetTotalScale());
  if (!(painted == area)) {
    area = painted;
    PaintArea(area);
  }
  cairo_surface_flush(mSurface);
  return area;
}

// Paints the shown controls that meet the area, in attach order, clipped to it; each control's
// painted area is noted.
void IGraphics::PaintArea(const IRECT& area) {
  cairo_save(mContext);
  cairo_rectangle(mContext, area.L, area.T, area.W(), area.H());
  cairo_clip(mContext);
  cairo_set_operator(mContext, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(mContext, 0.0, 0.0, 0.0, 1.0);  // where nothing is drawn a window shows black
  cairo_paint(mContext);
  cairo_set_operator(mContext, CAIRO_OPERATOR_OVER);
  ForAllControls([&](IControl& control) {
    if (control.IsHidden() || !control.GetRECT().Intersects(area)) return;
    mPainted = control.GetRECT();
    cairo_save(mContext);
    control.Draw(*this);
    cairo_restore(mContext);
    control.SetPaintedRECT(mPainted);
  });
  cairo_restore(mContext);
}

void IGraphics::DrawAll() {
  cairo_save(mContext);
  cairo_set_operator(mContext, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(mContext, 0.0, 0.0, 0.0, 1.0);
  cairo_paint(mContext);
  cairo_restore(mContext);
  SetAllControlsDirty();
  Draw();
  cairo_surface_flush(mSurface);
}
