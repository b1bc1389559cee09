// The small SVG reader of the Windows backend, checked where a full SVG library exists to judge it:
// the logo read by it and drawn with cairo against the same logo drawn by librsvg, at the scales
// the corner handle allows; path data, transforms, inheritance; and documents it must refuse.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "GraphicsTestSupport.h"
#include "IGraphicsSVG.h"

namespace {

bool Parse(const std::string& text, SVGDocument& document) { return ParseSVG(text.data(), text.size(), document); }

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The reader's outlines drawn with cairo, fitted into a w × h rectangle of a surface at a scale:
// what the GDI+ backend draws, with cairo's rasteriser instead of GDI+'s.
void DrawShapes(cairo_t* cr, const SVGDocument& document, float w, float h) {
  const SVGFit fit = FitSVG(document, w, h);
  cairo_save(cr);
  cairo_translate(cr, fit.dx, fit.dy);
  cairo_scale(cr, fit.scale, fit.scale);
  for (const SVGShape& shape : document.shapes) {
    cairo_new_path(cr);
    for (const SVGPathCommand& c : shape.path) {
      switch (c.kind) {
        case SVGPathCommand::Kind::Move: cairo_move_to(cr, c.x[0], c.y[0]); break;
        case SVGPathCommand::Kind::Line: cairo_line_to(cr, c.x[0], c.y[0]); break;
        case SVGPathCommand::Kind::Cubic: cairo_curve_to(cr, c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2]); break;
        case SVGPathCommand::Kind::Close: cairo_close_path(cr); break;
      }
    }
    cairo_set_fill_rule(cr, shape.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (!shape.fill.none) {
      cairo_set_source_rgba(cr, shape.fill.r / 255.0, shape.fill.g / 255.0, shape.fill.b / 255.0, shape.fill.opacity);
      cairo_fill_preserve(cr);
    }
    if (!shape.stroke.none) {
      cairo_set_source_rgba(cr, shape.stroke.r / 255.0, shape.stroke.g / 255.0, shape.stroke.b / 255.0,
                            shape.stroke.opacity);
      cairo_set_line_width(cr, shape.strokeWidth);
      cairo_set_line_cap(cr, shape.cap == SVGLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                             : shape.cap == SVGLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                               : CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, shape.join == SVGLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                              : shape.join == SVGLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                 : CAIRO_LINE_JOIN_MITER);
      cairo_set_miter_limit(cr, shape.miterLimit);
      cairo_stroke_preserve(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace

TEST(SVGReader, ReadsTheLogo) {
  SVGDocument logo;
  ASSERT_TRUE(Parse(ReadText(VESK_TEST_LOGO), logo));
  EXPECT_FLOAT_EQ(logo.width, 100.f);
  EXPECT_FLOAT_EQ(logo.height, 15.f);
  EXPECT_FLOAT_EQ(logo.viewW, 100.f);
  EXPECT_FLOAT_EQ(logo.viewH, 15.f);
  // The badge's disc and wave, four heavy letters, five light ones.
  ASSERT_EQ(logo.shapes.size(), 11u);
  const SVGShape& disc = logo.shapes[0];
  EXPECT_FALSE(disc.fill.none);
  EXPECT_EQ((disc.fill.r << 16) | (disc.fill.g << 8) | disc.fill.b, 0xFF9429);
  EXPECT_TRUE(disc.stroke.none);
  ASSERT_EQ(disc.path.size(), 6u);  // a move, four quarter curves, a close
  EXPECT_FLOAT_EQ(disc.path[0].x[0], 7.5f + 6.6f);
  const SVGShape& wave = logo.shapes[1];
  EXPECT_TRUE(wave.fill.none);
  EXPECT_FLOAT_EQ(wave.strokeWidth, 1.2f);
  EXPECT_EQ(wave.join, SVGLineJoin::Miter);
  EXPECT_FLOAT_EQ(wave.miterLimit, 1.5f);
  // The V inherits its group's stroke and lies where its translate puts it.
  const SVGShape& v = logo.shapes[2];
  EXPECT_EQ((v.stroke.r << 16) | (v.stroke.g << 8) | v.stroke.b, 0xF0F1F3);
  EXPECT_FLOAT_EQ(v.strokeWidth, 1.7f);
  EXPECT_FLOAT_EQ(v.miterLimit, 2.f);
  EXPECT_FLOAT_EQ(v.path[0].x[0], 18.5f);
  EXPECT_FLOAT_EQ(v.path[0].y[0], 3.5f);
  EXPECT_FLOAT_EQ(logo.shapes.back().strokeWidth, 1.f);
}

// What the GDI+ backend draws of the logo is what librsvg draws, at every scale from 0.5 to 4:
// drawn as outlines, it is as sharp at each of them as librsvg's.
TEST(SVGReader, TheLogoItReadsDrawsAsLibrsvgDrawsItAtEveryScale) {
  SVGDocument logo;
  ASSERT_TRUE(Parse(ReadText(VESK_TEST_LOGO), logo));
  const std::string folder = std::string(VESK_TEST_LOGO).substr(0, std::string(VESK_TEST_LOGO).rfind('/'));
  for (float scale : {0.5f, 0.75f, 1.f, 1.37f, 2.f, 2.5f, 3.f, 4.f}) {
    SCOPED_TRACE(scale);
    FakeDelegate delegate;
    IGraphics g(delegate, 100, 15, 60, scale);
    g.SetResourcePath(folder.c_str());
    const ISVG svg = g.LoadSVG("logo.svg");
    ASSERT_TRUE(svg.IsValid());
    g.FillRect(COLOR_BLACK, g.GetBounds());
    g.DrawSVG(svg, g.GetBounds());
    const int w = g.PixelWidth(), h = g.PixelHeight();

    cairo_surface_t* mine = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(mine);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_scale(cr, g.GetTotalScale(), g.GetTotalScale());
    DrawShapes(cr, logo, 100.f, 15.f);
    cairo_destroy(cr);
    cairo_surface_flush(mine);

    int agreeing = 0, lit = 0;
    const unsigned char* data = cairo_image_surface_get_data(mine);
    const int stride = cairo_image_surface_get_stride(mine);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        const IColor want = g.ReadPixel(x, y);
        const int d = std::max({std::abs(static_cast<int>((p >> 16) & 255) - want.R),
                                std::abs(static_cast<int>((p >> 8) & 255) - want.G),
                                std::abs(static_cast<int>(p & 255) - want.B)});
        if (d <= 8) ++agreeing;
        if (want.R > 128) ++lit;
      }
    }
    cairo_surface_destroy(mine);
    EXPECT_GT(lit, w * h / 20) << "the logo is drawn";
    EXPECT_GE(agreeing, w * h * 99 / 100) << agreeing << " of " << w * h << " pixels agree";
  }
}

// Path data as SVG writes it: relative and absolute commands, implicit lines after a move,
// numbers run together, the smooth and quadratic curves.
TEST(SVGReader, ReadsPathData) {
  struct Case {
    const char* d;
    std::vector<SVGPathCommand::Kind> kinds;
    float lastX, lastY;  // the last command's end point
  };
  using K = SVGPathCommand::Kind;
  const Case cases[] = {
    {"M1,2 L3,4", {K::Move, K::Line}, 3, 4},
    {"m1 2 3 4", {K::Move, K::Line}, 4, 6},                // relative pairs after a move are lines
    {"M1,1 h5 v2 H0 V0", {K::Move, K::Line, K::Line, K::Line, K::Line}, 0, 0},
    {"M0,0 L3.5-2", {K::Move, K::Line}, 3.5f, -2},          // a sign starts the next number
    {"M0 0L.5.5", {K::Move, K::Line}, 0.5f, 0.5f},         // so does a second point
    {"M0,0 L1e1,2E0", {K::Move, K::Line}, 10, 2},
    {"M0,0 C1,1 2,1 3,0 S5,-1 6,0", {K::Move, K::Cubic, K::Cubic}, 6, 0},
    {"M0,0 Q1,1 2,0 T4,0", {K::Move, K::Cubic, K::Cubic}, 4, 0},
    {"M0,0 l1,0 z m1,1 l1,0", {K::Move, K::Line, K::Close, K::Move, K::Line}, 2, 1},  // z returns to the start
    {"M0,0 L1,1 A1 1 0 0 1 3 3 L5,5", {K::Move, K::Line}, 1, 1},  // stops at an arc, keeps the rest
    {"L1,1", {}, 0, 0},                                   // no move first: nothing
    {"M0,0 L1", {K::Move}, 0, 0},                          // a point cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SVGDocument doc;
    ASSERT_TRUE(Parse(std::string("<svg width='10' height='10'><path d='") + c.d + "'/></svg>", doc));
    if (c.kinds.empty()) {
      EXPECT_TRUE(doc.shapes.empty());
      continue;
    }
    ASSERT_EQ(doc.shapes.size(), 1u);
    const std::vector<SVGPathCommand>& path = doc.shapes[0].path;
    ASSERT_EQ(path.size(), c.kinds.size());
    for (size_t i = 0; i < path.size(); ++i) EXPECT_EQ(path[i].kind, c.kinds[i]) << "command " << i;
    const SVGPathCommand& last = path.back();
    const int end = last.kind == K::Cubic ? 2 : 0;
    EXPECT_FLOAT_EQ(last.x[end], c.lastX);
    EXPECT_FLOAT_EQ(last.y[end], c.lastY);
  }
}

// Transforms nest (the parent's applies last); styles inherit and style="…" wins over attributes.
TEST(SVGReader, TransformsAndStylesInherit) {
  SVGDocument doc;
  ASSERT_TRUE(Parse("<svg viewBox='0 0 20 10'>"
                    "<g transform='translate(10,0)' fill='#f00' stroke='black' stroke-width='2' opacity='0.5'>"
                    "  <rect transform='scale(2)' x='1' y='1' width='1' height='1' style='fill:#00ff00; stroke:none'/>"
                    "  <g transform='rotate(90)'><path d='M1,0 L2,0' fill-opacity='.5'/></g>"
                    "  <circle cx='0' cy='0' r='1' fill='none' stroke-linecap='round' stroke-linejoin='bevel'/>"
                    "</g></svg>",
                    doc));
  EXPECT_FLOAT_EQ(doc.width, 20.f);  // no width: the view box's
  EXPECT_FLOAT_EQ(doc.height, 10.f);
  ASSERT_EQ(doc.shapes.size(), 3u);
  const SVGShape& rect = doc.shapes[0];
  EXPECT_FLOAT_EQ(rect.path[0].x[0], 12.f);  // (1, 1) scaled by 2, then moved by 10
  EXPECT_FLOAT_EQ(rect.path[0].y[0], 2.f);
  EXPECT_EQ(rect.fill.g, 255);
  EXPECT_EQ(rect.fill.r, 0);
  EXPECT_TRUE(rect.stroke.none);
  EXPECT_FLOAT_EQ(rect.fill.opacity, 0.5f);
  EXPECT_FLOAT_EQ(rect.strokeWidth, 4.f) << "stroke widths scale with the transform";
  const SVGShape& line = doc.shapes[1];
  EXPECT_NEAR(line.path[1].x[0], 10.f, 1e-5f);  // (2, 0) turned by 90 degrees, then moved
  EXPECT_NEAR(line.path[1].y[0], 2.f, 1e-5f);
  EXPECT_FLOAT_EQ(line.fill.opacity, 0.25f);
  EXPECT_FALSE(line.stroke.none);
  const SVGShape& circle = doc.shapes[2];
  EXPECT_TRUE(circle.fill.none);
  EXPECT_EQ(circle.cap, SVGLineCap::Round);
  EXPECT_EQ(circle.join, SVGLineJoin::Bevel);
}

// What the reader refuses never crashes it; what it cannot read inside a document it skips.
TEST(SVGReader, RefusesWhatItCannotReadAndSkipsWhatItDoesNotKnow) {
  struct Case {
    std::string text;
    bool valid;
    size_t shapes;
  };
  std::string deep = "<svg width='1' height='1'>";
  for (int i = 0; i < 70; ++i) deep += "<g>";
  for (int i = 0; i < 70; ++i) deep += "</g>";
  deep += "</svg>";
  const std::string huge = "<svg width='1' height='1'>" + std::string(4u << 20, ' ') + "</svg>";
  const Case cases[] = {
    {"", false, 0},
    {"<html></html>", false, 0},                                        // not an SVG document
    {"<svg></svg>", false, 0},                                          // no size
    {"<svg width='0' height='10'></svg>", false, 0},
    {"<svg width='1e999' height='10'></svg>", false, 0},                 // not a finite number
    {"<svg width='10' height='10'><g></svg>", false, 0},                 // mismatched nesting
    {"<svg width='10' height='10'><rect width='1' height='1'/>", false, 0},  // the root never closes
    {"<svg width='10' height='10'><rect width=1 height=1/></svg>", false, 0},  // unquoted attributes
    {deep, false, 0},
    {huge, false, 0},
    {"<?xml version='1.0'?><!-- a comment --><svg width='10' height='10'/>", true, 0},
    {"<svg width='10px' height='2.5mm'><rect width='1' height='1'/></svg>", true, 1},
    {"<svg width='10' height='10'><defs><rect width='1' height='1'/></defs><rect width='1' height='1'/></svg>", true, 1},
    {"<svg width='10' height='10'><text>hi<tspan>there</tspan></text><circle r='1'/></svg>", true, 1},
    {"<svg width='10' height='10'><circle r='-1'/><rect width='0' height='5'/><path/></svg>", true, 0},
    {"<svg width='10' height='10'><rect width='1' height='1' fill='url(#g)' transform='skewX(10)'/></svg>", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    SVGDocument doc;
    EXPECT_EQ(Parse(c.text, doc), c.valid);
    if (c.valid) {
      EXPECT_EQ(doc.shapes.size(), c.shapes);
    }
  }
  SVGDocument doc;
  EXPECT_FALSE(ParseSVG(nullptr, 10, doc));
}

TEST(SVGReader, FitsTheViewBoxCentredAndInProportion) {
  SVGDocument doc;
  ASSERT_TRUE(Parse("<svg viewBox='10 0 100 15'/>", doc));
  const SVGFit wide = FitSVG(doc, 300.f, 15.f);  // height decides: centred across
  EXPECT_FLOAT_EQ(wide.scale, 1.f);
  EXPECT_FLOAT_EQ(wide.dx, 100.f - 10.f);
  EXPECT_FLOAT_EQ(wide.dy, 0.f);
  const SVGFit tall = FitSVG(doc, 50.f, 100.f);  // width decides: centred down
  EXPECT_FLOAT_EQ(tall.scale, 0.5f);
  EXPECT_FLOAT_EQ(tall.dx, -5.f);
  EXPECT_FLOAT_EQ(tall.dy, 0.5f * (100.f - 7.5f));
}
