// IGraphicsGdiPlus.h — the GDI+ backend's drawing surface, for the window that presents it: a
// top-down 32-bit DIB section held in a memory DC, which GDI+ draws into through a Bitmap over the
// same pixels (premultiplied BGRA, GDI+'s PixelFormat32bppPARGB). A window copies it with BitBlt
// from DC() once the context has flushed it.
#pragma once

#include <cstdint>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> makes macros of LoadBitmap and DrawText; the drawing layer's methods keep the names.
#undef LoadBitmap
#undef DrawText

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

class IDrawSurface {
public:
  // A surface of the pixel size whose GDI+ drawing maps units to pixels by scale. When Windows
  // cannot make it (no memory for a huge size) it is empty: IsValid false, nothing is drawn.
  IDrawSurface(int pixelWidth, int pixelHeight, float scale);
  ~IDrawSurface();
  IDrawSurface(const IDrawSurface&) = delete;
  IDrawSurface& operator=(const IDrawSurface&) = delete;

  bool IsValid() const { return mGraphics != nullptr; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // Premultiplied 0xAARRGGBB, top row first, Width() pixels a row.
  uint32_t* Pixels() const { return mPixels; }
  HDC DC() const { return mDC; }
  Gdiplus::Graphics* Graphics() const { return mGraphics; }

private:
  bool mGdiPlus;  // GDI+ was started for the surface and stays started while it lives
  int mWidth;
  int mHeight;
  HDC mDC = nullptr;
  HBITMAP mDIB = nullptr;
  HGDIOBJ mPreviousBitmap = nullptr;
  uint32_t* mPixels = nullptr;
  Gdiplus::Bitmap* mBitmap = nullptr;
  Gdiplus::Graphics* mGraphics = nullptr;
};
