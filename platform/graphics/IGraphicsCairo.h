// IGraphicsCairo.h — the cairo backend's drawing surface, for the window backends that present it:
// an ARGB32 image surface of the drawing's pixel size and a cairo context on it whose matrix maps
// units to pixels.
#pragma once

#include <cairo.h>

class IDrawSurface {
public:
  IDrawSurface(int pixelWidth, int pixelHeight, double scale);
  ~IDrawSurface();
  IDrawSurface(const IDrawSurface&) = delete;
  IDrawSurface& operator=(const IDrawSurface&) = delete;

  cairo_surface_t* Surface() const { return mSurface; }
  cairo_t* Context() const { return mContext; }

private:
  cairo_surface_t* mSurface;
  cairo_t* mContext;
};
