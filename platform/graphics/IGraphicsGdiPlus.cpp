// IGraphicsGdiPlus.cpp — the drawing of the graphics context with GDI+ (Windows): the surface,
// shapes, pictures (stb_image), SVG (IGraphicsSVG.h drawn as GDI+ paths), text (stb_truetype
// glyphs, laid out as the cairo backend lays them out), layers, and the redraw of dirty areas.
//
// The surface's world transform maps units to pixels (scale = draw scale × screen scale); drawing
// operations take units. Pixel centres lie at half units of a pixel (PixelOffsetModeHalf), as in
// cairo, so a rectangle of whole pixels covers exactly those pixels. Shapes are antialiased.
//
// Pictures are drawn from the level of a box-filtered pyramid (each level half the size of the
// one before) that is at most twice the size needed; GDI+ filters the last step. Shrinking by more
// than half with a filter that reads only neighbouring pixels would skip pixels, and a whole-pixel
// box halving is what cairo's GOOD filter gives at half size: double-resolution pictures drawn at
// scale 1 look the same on both platforms.
//
// Of the blend methods GDI+ has source-over and source-copy (Clobber); the others are drawn as
// source-over. A blend's weight scales the source's alpha.
#include "IGraphicsGdiPlus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>

#include <stb_image.h>

#include "IControls.h"
#include "IGraphics.h"
#include "IGraphicsResources.h"
#include "IGraphicsSVG.h"
#include "IGraphicsText.h"
#include "IGraphicsWinResources.h"
#include "IPlugPlatform.h"

namespace gp = Gdiplus;

// ---------------------------------------------------------------------------------------------
// GDI+ itself: started while anything of it exists (surfaces, pictures, layers), shut down when
// the last of them goes. GdiplusStartup must not run inside DllMain, so it runs here, when the
// first editor opens.

namespace {

std::mutex gGdiPlusLock;
int gGdiPlusUsers = 0;       // under gGdiPlusLock
ULONG_PTR gGdiPlusToken = 0;  // under gGdiPlusLock

bool AcquireGdiPlus() {
  std::lock_guard<std::mutex> guard(gGdiPlusLock);
  if (gGdiPlusUsers == 0) {
    gp::GdiplusStartupInput input;
    if (gp::GdiplusStartup(&gGdiPlusToken, &input, nullptr) != gp::Ok) return false;
  }
  ++gGdiPlusUsers;
  return true;
}

void ReleaseGdiPlus() {
  std::lock_guard<std::mutex> guard(gGdiPlusLock);
  if (gGdiPlusUsers > 0 && --gGdiPlusUsers == 0) gp::GdiplusShutdown(gGdiPlusToken);
}

// Premultiplied pixels and a GDI+ bitmap over them.
struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB premultiplied, top row first
  gp::Bitmap* bitmap = nullptr;

  PixelBuffer() = default;
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  ~PixelBuffer() { delete bitmap; }

  // The bitmap over the pixels; false when GDI+ cannot make it.
  bool Wrap() {
    delete bitmap;
    bitmap = nullptr;
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
      return false;
    bitmap = new gp::Bitmap(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()));
    if (bitmap->GetLastStatus() != gp::Ok) {
      delete bitmap;
      bitmap = nullptr;
    }
    return bitmap != nullptr;
  }
};

// The box-filtered half of a picture: each pixel the rounded mean of up to four (premultiplied).
void HalvePixels(const PixelBuffer& from, PixelBuffer& to) {
  to.width = std::max(1, (from.width + 1) / 2);
  to.height = std::max(1, (from.height + 1) / 2);
  to.pixels.assign(static_cast<size_t>(to.width) * static_cast<size_t>(to.height), 0u);
  for (int y = 0; y < to.height; ++y) {
    const int y0 = std::min(2 * y, from.height - 1), y1 = std::min(2 * y + 1, from.height - 1);
    for (int x = 0; x < to.width; ++x) {
      const int x0 = std::min(2 * x, from.width - 1), x1 = std::min(2 * x + 1, from.width - 1);
      const uint32_t p[4] = {from.pixels[static_cast<size_t>(y0) * from.width + x0],
                             from.pixels[static_cast<size_t>(y0) * from.width + x1],
                             from.pixels[static_cast<size_t>(y1) * from.width + x0],
                             from.pixels[static_cast<size_t>(y1) * from.width + x1]};
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 2;  // rounds the mean
        for (uint32_t v : p) sum += (v >> shift) & 255u;
        out |= (sum / 4) << shift;
      }
      to.pixels[static_cast<size_t>(y) * to.width + x] = out;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Handles

// A decoded picture: level 0 at the size it was found, then halves made when first needed.
class APIBitmap {
public:
  APIBitmap(std::vector<uint32_t> pixels, int width, int height, int scale) : mScale(scale) {
    mGdiPlus = AcquireGdiPlus();
    mLevels.push_back(std::make_unique<PixelBuffer>());
    PixelBuffer& level0 = *mLevels.back();
    level0.width = width;
    level0.height = height;
    level0.pixels = std::move(pixels);
    if (mGdiPlus) level0.Wrap();
  }
  ~APIBitmap() {
    mLevels.clear();
    if (mGdiPlus) ReleaseGdiPlus();
  }
  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;

  bool IsValid() const { return mLevels.front()->bitmap != nullptr; }
  int PixelWidth() const { return mLevels.front()->width; }
  int PixelHeight() const { return mLevels.front()->height; }
  int GetScale() const { return mScale; }
  // Level k, 1 / 2^k of the size (made now if needed); a smaller k when the picture has no more.
  const PixelBuffer& Level(int& k) {
    while (static_cast<int>(mLevels.size()) <= k) {
      const PixelBuffer& last = *mLevels.back();
      if (last.width == 1 && last.height == 1) break;
      auto half = std::make_unique<PixelBuffer>();
      HalvePixels(last, *half);
      if (!half->Wrap()) break;
      mLevels.push_back(std::move(half));
    }
    k = std::min(k, static_cast<int>(mLevels.size()) - 1);
    return *mLevels[static_cast<size_t>(k)];
  }

private:
  bool mGdiPlus;
  int mScale;
  std::vector<std::unique_ptr<PixelBuffer>> mLevels;
};

// A parsed SVG document.
class APISVG {
public:
  explicit APISVG(SVGDocument document) : mDocument(std::move(document)) {}
  const SVGDocument& Document() const { return mDocument; }

private:
  SVGDocument mDocument;
};

float ISVG::W() const { return mDoc ? mDoc->Document().width : 0.f; }
float ISVG::H() const { return mDoc ? mDoc->Document().height : 0.f; }

// A part of the drawing held off-screen at the scale it was made at.
class ILayer {
public:
  ILayer(int width, int height, const IRECT& bounds, float scale) : mBounds(bounds), mScale(scale) {
    mGdiPlus = AcquireGdiPlus();
    mBuffer.width = width;
    mBuffer.height = height;
    mBuffer.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    if (mGdiPlus) mBuffer.Wrap();
  }
  ~ILayer() {
    delete mBuffer.bitmap;
    mBuffer.bitmap = nullptr;
    if (mGdiPlus) ReleaseGdiPlus();
  }
  ILayer(const ILayer&) = delete;
  ILayer& operator=(const ILayer&) = delete;

  gp::Bitmap* Bitmap() const { return mBuffer.bitmap; }
  int Width() const { return mBuffer.width; }
  int Height() const { return mBuffer.height; }
  const IRECT& GetBounds() const { return mBounds; }
  float GetScale() const { return mScale; }

private:
  bool mGdiPlus;
  PixelBuffer mBuffer;
  IRECT mBounds;
  float mScale;
};

// One rasterised glyph: coverage 0…255 and its offset from the pen position (pixels).
struct IGlyph {
  int width = 0;  // 0 for blank glyphs (space)
  int height = 0;
  int x0 = 0;
  int y0 = 0;
  std::vector<unsigned char> coverage;
};

// A TrueType font: the file's bytes, stb_truetype's view of them and rasterised glyphs.
struct IFontData {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0;   // font units, above the baseline
  int descent = 0;  // font units, below the baseline (negative)
  // Keyed by glyph index, pixel height × 64 and horizontal sub-pixel shift in quarters.
  std::map<std::tuple<int, int, int>, IGlyph> glyphs;
};

// ---------------------------------------------------------------------------------------------
// The surface

IDrawSurface::IDrawSurface(int pixelWidth, int pixelHeight, float scale)
: mGdiPlus(AcquireGdiPlus()), mWidth(pixelWidth), mHeight(pixelHeight) {
  if (!mGdiPlus || pixelWidth <= 0 || pixelHeight <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = pixelWidth;
  info.bmiHeader.biHeight = -pixelHeight;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  mDIB = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  mDC = CreateCompatibleDC(nullptr);
  if (mDIB == nullptr || mDC == nullptr || bits == nullptr) return;
  mPreviousBitmap = SelectObject(mDC, mDIB);
  mPixels = static_cast<uint32_t*>(bits);
  mBitmap = new gp::Bitmap(pixelWidth, pixelHeight, pixelWidth * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
  if (mBitmap->GetLastStatus() != gp::Ok) return;
  gp::Graphics* graphics = new gp::Graphics(mBitmap);
  if (graphics->GetLastStatus() != gp::Ok) {
    delete graphics;
    return;
  }
  graphics->SetSmoothingMode(gp::SmoothingModeAntiAlias);
  graphics->SetPixelOffsetMode(gp::PixelOffsetModeHalf);
  graphics->SetCompositingQuality(gp::CompositingQualityHighSpeed);  // no gamma: blends as cairo does
  graphics->SetInterpolationMode(gp::InterpolationModeHighQualityBilinear);
  graphics->ScaleTransform(scale, scale);
  mGraphics = graphics;
}

IDrawSurface::~IDrawSurface() {
  delete mGraphics;
  delete mBitmap;
  if (mDC != nullptr) {
    if (mPreviousBitmap != nullptr) SelectObject(mDC, mPreviousBitmap);
    DeleteDC(mDC);
  }
  if (mDIB != nullptr) DeleteObject(mDIB);
  if (mGdiPlus) ReleaseGdiPlus();
}

void IGraphics::SurfaceDeleter::operator()(IDrawSurface* surface) const { delete surface; }

void IGraphics::CreateSurface() {
  mSurface.reset();
  mSurface.reset(new IDrawSurface(PixelWidth(), PixelHeight(), GetTotalScale()));
}

void IGraphics::FlushSurface() {
  if (mSurface->IsValid()) mSurface->Graphics()->Flush(gp::FlushIntentionSync);
}

namespace {

// The CLSID of GDI+'s PNG encoder.
bool PngEncoder(CLSID& clsid) {
  UINT count = 0, bytes = 0;
  if (gp::GetImageEncodersSize(&count, &bytes) != gp::Ok || bytes == 0) return false;
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<gp::ImageCodecInfo*>(buffer.data());
  if (gp::GetImageEncoders(count, bytes, codecs) != gp::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType != nullptr && std::wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

std::wstring Widen(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n) - 1);
  return wide;
}

}  // namespace

bool IGraphics::WritePNG(const char* path) const {
  if (path == nullptr || mSurface == nullptr || !mSurface->IsValid()) return false;
  mSurface->Graphics()->Flush(gp::FlushIntentionSync);
  const std::wstring widePath = Widen(path);
  CLSID png{};
  if (widePath.empty() || !PngEncoder(png)) return false;
  // The surface is opaque where drawn; the file keeps its alpha as the cairo backend's does.
  gp::Bitmap copy(mSurface->Width(), mSurface->Height(), mSurface->Width() * 4, PixelFormat32bppPARGB,
                  reinterpret_cast<BYTE*>(mSurface->Pixels()));
  return copy.Save(widePath.c_str(), &png, nullptr) == gp::Ok;
}

IColor IGraphics::ReadPixel(int x, int y) const {
  if (mSurface == nullptr || !mSurface->IsValid() || x < 0 || y < 0 || x >= mSurface->Width() ||
      y >= mSurface->Height())
    return IColor(0, 0, 0, 0);
  mSurface->Graphics()->Flush(gp::FlushIntentionSync);
  const uint32_t p = mSurface->Pixels()[static_cast<size_t>(y) * static_cast<size_t>(mSurface->Width()) + x];
  const int a = static_cast<int>(p >> 24);
  if (a == 0) return IColor(0, 0, 0, 0);
  auto unpremultiply = [a](uint32_t c) { return static_cast<int>((c * 255u + static_cast<uint32_t>(a) / 2) / static_cast<uint32_t>(a)); };
  return IColor(a, unpremultiply((p >> 16) & 255u), unpremultiply((p >> 8) & 255u), unpremultiply(p & 255u));
}

// ---------------------------------------------------------------------------------------------
// Loading: the resource folders first (files), then the module's own resources.

namespace {

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream file(Widen(path.c_str()).c_str(), std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// The module holding this code (the plug-in's DLL): its resources carry the editor's assets. The
// framework's handle, set when the host entered the module, comes first.
void* AssetModule() {
  if (gHINSTANCE != nullptr) return gHINSTANCE;
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&AssetModule), &self);
  return self;
}

constexpr size_t kMaxAssetBytes = 64u << 20;

std::vector<uint32_t> Premultiplied(const stbi_uc* rgba, int w, int h) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i < pixels.size(); ++i, rgba += 4) {
    const uint32_t a = rgba[3];
    const uint32_t r = (rgba[0] * a + 127) / 255;
    const uint32_t g = (rgba[1] * a + 127) / 255;
    const uint32_t b = (rgba[2] * a + 127) / 255;
    pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return pixels;
}

}  // namespace

IBitmap IGraphics::LoadBitmap(const char* name, int nFrames, bool framesAreHorizontal, int targetScale) {
  nFrames = std::max(nFrames, 1);
  if (name == nullptr || name[0] == '\0') return IBitmap(nullptr, 0, 0, nFrames, framesAreHorizontal, 1, name);
  const int target = targetScale > 0 ? targetScale : GetRoundedScreenScale();

  int foundScale = 1;
  std::string key = FindBitmapFile(GetResourcePaths(), name, target, foundScale);
  WinResource resource;
  const bool inModule = key.empty() && FindWinBitmapResource(AssetModule(), name, target, resource);
  if (inModule) {
    key = "resource:" + resource.name;
    foundScale = resource.scale;
  }
  std::shared_ptr<APIBitmap> picture;
  if (!key.empty()) {
    auto it = mBitmapCache.find(key);
    if (it != mBitmapCache.end()) {
      picture = it->second;
    } else {
      std::vector<unsigned char> fileBytes;
      const unsigned char* bytes = resource.data;
      size_t size = resource.size;
      if (!inModule && ReadFile(key, fileBytes)) bytes = fileBytes.data(), size = fileBytes.size();
      int w = 0, h = 0, components = 0;
      stbi_uc* rgba = bytes != nullptr && size > 0 && size <= kMaxAssetBytes
                          ? stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &components, 4)
                          : nullptr;
      if (rgba != nullptr && w > 0 && h > 0 && w <= 32767 && h <= 32767) {
        auto decoded = std::make_shared<APIBitmap>(Premultiplied(rgba, w, h), w, h, foundScale);
        if (decoded->IsValid()) {
          picture = decoded;
          mBitmapCache.emplace(key, picture);
        }
      }
      if (rgba != nullptr) stbi_image_free(rgba);
    }
  }
  if (!picture) return IBitmap(nullptr, 0, 0, nFrames, framesAreHorizontal, 1, name);
  return IBitmap(picture, picture->PixelWidth() / foundScale, picture->PixelHeight() / foundScale, nFrames,
                 framesAreHorizontal, foundScale, name);
}

namespace {
// A named asset that is not a picture: a file in the resource folders, else the module's resource.
bool ReadAsset(const std::vector<std::string>& folders, const char* name, std::vector<unsigned char>& bytes) {
  if (name == nullptr || name[0] == '\0') return false;
  const std::string path = FindResourceFile(folders, name);
  if (!path.empty()) return ReadFile(path, bytes) && bytes.size() <= kMaxAssetBytes;
  WinResource resource;
  if (!FindWinResource(AssetModule(), name, resource) || resource.size > kMaxAssetBytes) return false;
  bytes.assign(resource.data, resource.data + resource.size);
  return true;
}
}  // namespace

ISVG IGraphics::LoadSVG(const char* fileName, const char* /*units*/, float /*dpi*/) {
  std::vector<unsigned char> bytes;
  if (!ReadAsset(GetResourcePaths(), fileName, bytes)) return ISVG();
  SVGDocument document;
  if (!ParseSVG(reinterpret_cast<const char*>(bytes.data()), bytes.size(), document)) return ISVG();
  return ISVG(std::make_shared<APISVG>(std::move(document)));
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName) {
  if (fontID == nullptr || fontID[0] == '\0') return false;
  auto font = std::make_shared<IFontData>();
  if (!ReadAsset(GetResourcePaths(), fileName, font->data)) return false;
  if (font->data.size() < 12) return false;
  const int offset = stbtt_GetFontOffsetForIndex(font->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font->info, font->data.data(), offset)) return false;
  stbtt_GetFontVMetrics(&font->info, &font->ascent, &font->descent, nullptr);
  if (font->ascent - font->descent <= 0) return false;
  mFonts[fontID] = std::move(font);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shapes

namespace {

gp::Color ColorOf(const IColor& color, const IBlend* blend) {
  const int alpha = static_cast<int>(std::lround(std::clamp(color.A, 0, 255) * BlendWeight(blend)));
  return gp::Color(static_cast<BYTE>(alpha), static_cast<BYTE>(std::clamp(color.R, 0, 255)),
                   static_cast<BYTE>(std::clamp(color.G, 0, 255)), static_cast<BYTE>(std::clamp(color.B, 0, 255)));
}

gp::CompositingMode CompositingOf(const IBlend* blend) {
  return blend != nullptr && blend->mMethod == EBlend::Clobber ? gp::CompositingModeSourceCopy
                                                                : gp::CompositingModeSourceOver;
}

// Restores the graphics state on every path out of a drawing call.
class SavedState {
public:
  explicit SavedState(gp::Graphics& g) : mG(g), mState(g.Save()) {}
  ~SavedState() { mG.Restore(mState); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

private:
  gp::Graphics& mG;
  gp::GraphicsState mState;
};

}  // namespace

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend) {
  if (!mSurface->IsValid()) return;
  gp::Graphics& g = *mSurface->Graphics();
  SavedState saved(g);
  g.SetCompositingMode(CompositingOf(blend));
  gp::SolidBrush brush(ColorOf(color, blend));
  g.FillRectangle(&brush, gp::RectF(bounds.L, bounds.T, bounds.W(), bounds.H()));
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* blend) {
  if (!mSurface->IsValid()) return;
  gp::Graphics& g = *mSurface->Graphics();
  SavedState saved(g);
  g.SetCompositingMode(CompositingOf(blend));
  gp::SolidBrush brush(ColorOf(color, blend));
  const gp::PointF points[3] = {gp::PointF(x1, y1), gp::PointF(x2, y2), gp::PointF(x3, y3)};
  g.FillPolygon(&brush, points, 3);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness) {
  if (!mSurface->IsValid()) return;
  gp::Graphics& g = *mSurface->Graphics();
  SavedState saved(g);
  g.SetCompositingMode(CompositingOf(blend));
  gp::Pen pen(ColorOf(color, blend), thickness);
  g.DrawLine(&pen, x1, y1, x2, y2);
}

// ---------------------------------------------------------------------------------------------
// Pictures, SVG and layers

namespace {

// Draws part of a GDI+ bitmap (source rectangle in its pixels) into dest (units), at the blend's
// weight, with the surface's filtering.
void DrawImagePart(gp::Graphics& g, gp::Bitmap* image, const gp::RectF& dest, float srcX, float srcY, float srcW,
                   float srcH, const IBlend* blend) {
  gp::ImageAttributes attributes;
  // Pixels beyond the picture's edge repeat its edge, so edges are not darkened by filtering.
  attributes.SetWrapMode(gp::WrapModeTileFlipXY);
  const float weight = BlendWeight(blend);
  if (weight < 1.f) {
    gp::ColorMatrix matrix = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, weight, 0}, {0, 0, 0, 0, 1}}};
    attributes.SetColorMatrix(&matrix);
  }
  g.SetCompositingMode(CompositingOf(blend));
  g.DrawImage(image, dest, srcX, srcY, srcW, srcH, gp::UnitPixel, &attributes);
}

}  // namespace

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, float srcX, float srcY, const IBlend* blend) {
  APIBitmap* picture = bitmap.GetAPIBitmap();
  if (picture == nullptr || !mSurface->IsValid() || bounds.W() <= 0.f || bounds.H() <= 0.f) return;
  // Destination pixels per picture pixel; the pyramid level that is at most twice that.
  const double shrink = static_cast<double>(picture->GetScale()) / GetTotalScale();
  int level = shrink > 1.0 ? static_cast<int>(std::floor(std::log2(shrink) + 1e-6)) : 0;
  const PixelBuffer& source = picture->Level(level);
  const float toSource = static_cast<float>(picture->GetScale()) / static_cast<float>(1 << level);  // units to level pixels
  gp::Graphics& g = *mSurface->Graphics();
  SavedState saved(g);
  g.IntersectClip(gp::RectF(bounds.L, bounds.T, bounds.W(), bounds.H()));
  // The whole picture placed as cairo places it, so what lies outside the picture stays clear.
  const float pictureW = static_cast<float>(picture->PixelWidth()) / static_cast<float>(picture->GetScale());
  const float pictureH = static_cast<float>(picture->PixelHeight()) / static_cast<float>(picture->GetScale());
  const float left = std::max(bounds.L, bounds.L - srcX);
  const float top = std::max(bounds.T, bounds.T - srcY);
  const float right = std::min(bounds.R, bounds.L - srcX + pictureW);
  const float bottom = std::min(bounds.B, bounds.T - srcY + pictureH);
  if (right <= left || bottom <= top) return;
  const float sx = (left - bounds.L + srcX) * toSource, sy = (top - bounds.T + srcY) * toSource;
  DrawImagePart(g, source.bitmap, gp::RectF(left, top, right - left, bottom - top), sx, sy, (right - left) * toSource,
                (bottom - top) * toSource, blend);
}

namespace {

gp::Color PaintColor(const SVGPaint& paint, float weight) {
  const int alpha = static_cast<int>(std::lround(255.f * std::clamp(paint.opacity * weight, 0.f, 1.f)));
  return gp::Color(static_cast<BYTE>(alpha), paint.r, paint.g, paint.b);
}

// The document's shapes as GDI+ paths, fitted into a w × h rectangle at (x, y), in the graphics'
// own units.
void DrawSVGShapes(gp::Graphics& g, const SVGDocument& document, float x, float y, float w, float h, float weight) {
  const SVGFit fit = FitSVG(document, w, h);
  auto px = [&](float v) { return x + fit.dx + v * fit.scale; };
  auto py = [&](float v) { return y + fit.dy + v * fit.scale; };
  for (const SVGShape& shape : document.shapes) {
    gp::GraphicsPath path(shape.evenOdd ? gp::FillModeAlternate : gp::FillModeWinding);
    gp::PointF current(0.f, 0.f);
    bool open = false;
    for (const SVGPathCommand& c : shape.path) {
      switch (c.kind) {
        case SVGPathCommand::Kind::Move:
          path.StartFigure();
          current = gp::PointF(px(c.x[0]), py(c.y[0]));
          open = true;
          break;
        case SVGPathCommand::Kind::Line: {
          const gp::PointF to(px(c.x[0]), py(c.y[0]));
          path.AddLine(current, to);
          current = to;
          break;
        }
        case SVGPathCommand::Kind::Cubic: {
          const gp::PointF to(px(c.x[2]), py(c.y[2]));
          path.AddBezier(current, gp::PointF(px(c.x[0]), py(c.y[0])), gp::PointF(px(c.x[1]), py(c.y[1])), to);
          current = to;
          break;
        }
        case SVGPathCommand::Kind::Close:
          if (open) path.CloseFigure();
          open = false;
          break;
      }
    }
    if (!shape.fill.none) {
      gp::SolidBrush brush(PaintColor(shape.fill, weight));
      g.FillPath(&brush, &path);
    }
    if (!shape.stroke.none && shape.strokeWidth > 0.f) {
      gp::Pen pen(PaintColor(shape.stroke, weight), shape.strokeWidth * fit.scale);
      const gp::LineCap cap = shape.cap == SVGLineCap::Round    ? gp::LineCapRound
                              : shape.cap == SVGLineCap::Square ? gp::LineCapSquare
                                                                : gp::LineCapFlat;
      pen.SetLineCap(cap, cap, gp::DashCapFlat);
      // SVG's miter joins turn into bevels past the limit: GDI+'s clipped miter.
      pen.SetLineJoin(shape.join == SVGLineJoin::Round   ? gp::LineJoinRound
                      : shape.join == SVGLineJoin::Bevel ? gp::LineJoinBevel
                                                         : gp::LineJoinMiterClipped);
      pen.SetMiterLimit(shape.miterLimit);
      g.DrawPath(&pen, &path);
    }
  }
}

}  // namespace

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend) {
  const APISVG* doc = svg.GetAPISVG();
  if (doc == nullptr || !mSurface->IsValid() || bounds.W() <= 0.f || bounds.H() <= 0.f) return;
  gp::Graphics& g = *mSurface->Graphics();
  SavedState saved(g);
  g.SetCompositingMode(CompositingOf(blend));
  DrawSVGShapes(g, doc->Document(), bounds.L, bounds.T, bounds.W(), bounds.H(), BlendWeight(blend));
}

std::shared_ptr<ILayer> IGraphics::RenderSVGToLayer(const ISVG& svg, const IRECT& bounds) {
  const float scale = GetTotalScale();
  const int w = static_cast<int>(std::ceil(bounds.W() * scale));
  const int h = static_cast<int>(std::ceil(bounds.H() * scale));
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
  auto layer = std::make_shared<ILayer>(w, h, bounds, scale);
  if (layer->Bitmap() == nullptr) return nullptr;
  if (const APISVG* doc = svg.GetAPISVG()) {
    gp::Graphics g(layer->Bitmap());
    g.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(gp::PixelOffsetModeHalf);
    g.SetCompositingQuality(gp::CompositingQualityHighSpeed);
    g.ScaleTransform(scale, scale);
    DrawSVGShapes(g, doc->Document(), 0.f, 0.f, bounds.W(), bounds.H(), 1.f);
    g.Flush(gp::FlushIntentionSync);
  }
  return layer;
}

void IGraphics::DrawLayer(const std::shared_ptr<ILayer>& layer, const IBlend* blend) {
  if (!layer || layer->Bitmap() == nullptr || !mSurface->IsValid()) return;
  const IRECT& bounds = layer->GetBounds();
  const float toUnits = 1.f / layer->GetScale();
  gp::Graphics& g = *mSurface->Graphics();
  SavedState saved(g);
  const gp::RectF dest(bounds.L, bounds.T, static_cast<float>(layer->Width()) * toUnits,
                       static_cast<float>(layer->Height()) * toUnits);
  DrawImagePart(g, layer->Bitmap(), dest, 0.f, 0.f, static_cast<float>(layer->Width()),
                static_cast<float>(layer->Height()), blend);
}

bool IGraphics::LayerIsValid(const std::shared_ptr<ILayer>& layer) const {
  return layer != nullptr && layer->GetScale() == GetTotalScale();
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

constexpr size_t kMaxCachedGlyphs = 4096;  // rescaling makes new sizes; the cache starts over

const IGlyph& GetGlyph(IFontData& font, int glyph, float pixelHeight, int quarter) {
  const auto key = std::make_tuple(glyph, static_cast<int>(std::lround(pixelHeight * 64.f)), quarter);
  auto it = font.glyphs.find(key);
  if (it != font.glyphs.end()) return it->second;
  if (font.glyphs.size() >= kMaxCachedGlyphs) font.glyphs.clear();
  IGlyph result;
  const float scale = stbtt_ScaleForPixelHeight(&font.info, pixelHeight);
  const float shift = 0.25f * static_cast<float>(quarter);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, scale, scale, shift, 0.f, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  if (w > 0 && h > 0 && w < 4096 && h < 4096) {
    result.coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    stbtt_MakeGlyphBitmapSubpixel(&font.info, result.coverage.data(), w, h, w, scale, scale, shift, 0.f, glyph);
    result.width = w;
    result.height = h;
    result.x0 = x0;
    result.y0 = y0;
  }
  return font.glyphs.emplace(key, std::move(result)).first->second;
}

}  // namespace

IRECT IGraphics::MeasureText(const IText& text, const char* str) const {
  const IFontData* font = FindFont(text.mFont);
  if (font == nullptr || str == nullptr || !(text.mSize > 0.f)) return IRECT();
  const TextRun run = LayoutText(font->info, str, text.mSize);
  return IRECT(0.f, 0.f, static_cast<float>(run.width), text.mSize);
}

// Each glyph's coverage, in the text's colour, goes onto the surface as a small premultiplied
// picture at whole pixels: the same coverage and places as the cairo backend's masks.
void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend) {
  IFontData* font = const_cast<IFontData*>(FindFont(text.mFont));
  if (font == nullptr || str == nullptr || str[0] == '\0' || !mSurface->IsValid()) return;
  const double scale = GetTotalScale();
  const float pixelHeight = static_cast<float>(text.mSize * scale);
  if (!(pixelHeight > 0.f) || pixelHeight > 2048.f) return;
  const TextRun run = LayoutText(font->info, str, pixelHeight);
  const TextPlacement place = PlaceText(text, bounds, run.width / scale, font->ascent, font->descent);
  mPainted = mPainted.Union(place.reach);

  gp::Graphics& g = *mSurface->Graphics();
  SavedState saved(g);
  g.ResetTransform();  // glyphs are placed in pixels
  if (text.mAngle != 0.f) {
    g.TranslateTransform(static_cast<float>(bounds.MW() * scale), static_cast<float>(bounds.MH() * scale));
    g.RotateTransform(text.mAngle);
    g.TranslateTransform(static_cast<float>(-bounds.MW() * scale), static_cast<float>(-bounds.MH() * scale));
  }
  g.SetCompositingMode(CompositingOf(blend));
  g.SetInterpolationMode(gp::InterpolationModeNearestNeighbor);
  const IColor& c = text.mFGColor;
  const double alpha = std::clamp(c.A, 0, 255) / 255.0 * BlendWeight(blend);
  const double originX = place.left * scale;
  const double originY = std::round(place.baseline * scale);
  std::vector<uint32_t> pixels;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    const GlyphOrigin origin = SplitGlyphPosition(originX + run.x[i]);
    const IGlyph& glyph = GetGlyph(*font, run.glyphs[i], pixelHeight, origin.quarter);
    if (glyph.width == 0) continue;
    pixels.resize(glyph.coverage.size());
    for (size_t p = 0; p < pixels.size(); ++p) {
      const double a = alpha * glyph.coverage[p];  // 0…255
      const auto premultiply = [a](int channel) { return static_cast<uint32_t>(std::lround(std::clamp(channel, 0, 255) * a / 255.0)); };
      pixels[p] = static_cast<uint32_t>(std::lround(a)) << 24 | premultiply(c.R) << 16 | premultiply(c.G) << 8 | premultiply(c.B);
    }
    gp::Bitmap image(glyph.width, glyph.height, glyph.width * 4, PixelFormat32bppPARGB,
                     reinterpret_cast<BYTE*>(pixels.data()));
    const gp::RectF dest(static_cast<float>(origin.whole + glyph.x0), static_cast<float>(originY + glyph.y0),
                         static_cast<float>(glyph.width), static_cast<float>(glyph.height));
    g.DrawImage(&image, dest, 0.f, 0.f, static_cast<float>(glyph.width), static_cast<float>(glyph.height), gp::UnitPixel);
  }
}

// ---------------------------------------------------------------------------------------------
// Redrawing

void IGraphics::ClearSurface() {
  if (!mSurface->IsValid()) return;
  mSurface->Graphics()->Clear(gp::Color(255, 0, 0, 0));
}

void IGraphics::PaintArea(const IRECT& area) {
  if (!mSurface->IsValid()) return;
  gp::Graphics& g = *mSurface->Graphics();
  SavedState saved(g);
  g.SetClip(gp::RectF(area.L, area.T, area.W(), area.H()));
  g.Clear(gp::Color(255, 0, 0, 0));  // where nothing is drawn a window shows black
  ForAllControls([&](IControl& control) {
    if (control.IsHidden() || !control.GetRECT().Intersects(area)) return;
    mPainted = control.GetRECT();
    {
      SavedState controlState(g);
      control.Draw(*this);
    }
    control.SetPaintedRECT(mPainted);
  });
}
