// IGraphicsSVG.h — a reader for the small part of SVG that flat vector logos use, for drawing
// backends without an SVG library (GDI+): it turns a document into filled and stroked outlines
// that the backend draws as its own paths, so the picture stays sharp at every scale.
//
// Read: the root <svg> (width, height, viewBox), <g>, <path> (commands M L H V C S Q T Z, absolute
// and relative), <circle>, <ellipse> and <rect> (no rounded corners); the presentation attributes
// fill, stroke, stroke-width, stroke-linecap, stroke-linejoin, stroke-miterlimit, fill-rule,
// opacity, fill-opacity and stroke-opacity, also inside style="…", inherited from <g>; transform
// with translate, scale, rotate and matrix. Colours are #rgb, #rrggbb, none and the keywords
// black and white. Everything else (text, gradients, arcs in paths, <defs>, <use>, CSS classes)
// is skipped: an unknown element is left out with its children, a path stops at the first command
// it cannot read (what came before it is kept), an attribute it cannot read keeps the inherited
// value.
//
// Example: <svg width="10" height="10"><circle cx="5" cy="5" r="4" fill="#f00"/></svg> gives one
// shape, a closed outline of four cubic curves around (5, 5), filled red, not stroked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One step of an outline, in the document's user units (the view box's coordinates) with every
// transform already applied.
struct SVGPathCommand {
  enum class Kind : uint8_t { Move, Line, Cubic, Close };
  Kind kind = Kind::Move;
  // Move and Line: the point in (x[0], y[0]). Cubic: control points 0 and 1, end point 2.
  float x[3] = {};
  float y[3] = {};
};

struct SVGPaint {
  bool none = true;
  uint8_t r = 0, g = 0, b = 0;
  float opacity = 1.f;  // 0…1, the element's opacity included
};

enum class SVGLineCap { Butt, Round, Square };
enum class SVGLineJoin { Miter, Round, Bevel };

struct SVGShape {
  std::vector<SVGPathCommand> path;
  SVGPaint fill;    // black unless said otherwise, as SVG's default
  SVGPaint stroke;  // none unless said otherwise
  float strokeWidth = 1.f;  // user units, scaled by the transform
  SVGLineCap cap = SVGLineCap::Butt;
  SVGLineJoin join = SVGLineJoin::Miter;
  float miterLimit = 4.f;
  bool evenOdd = false;  // fill rule; nonzero otherwise
};

struct SVGDocument {
  float width = 0.f;  // intrinsic size in units: width and height, else the view box's size
  float height = 0.f;
  float viewX = 0.f;  // the view box: user coordinates shown in the document's area
  float viewY = 0.f;
  float viewW = 0.f;
  float viewH = 0.f;
  std::vector<SVGShape> shapes;  // in drawing order
};

// Reads length bytes of text. False when it is no SVG document this reader can use: no <svg>
// root element, no positive size, or more than it accepts (4 MB of text, 64 nested elements,
// 200000 path points). A document with no shape it can read is valid and draws nothing.
bool ParseSVG(const char* text, size_t length, SVGDocument& document);

// How DrawSVG fits the view box into a rectangle of w × h units, proportions kept and centred (as
// preserveAspectRatio's default): a user-unit point (x, y) lands at (x * scale + dx, y * scale + dy)
// relative to the rectangle's top-left corner.
struct SVGFit {
  float scale = 1.f;
  float dx = 0.f;
  float dy = 0.f;
};
SVGFit FitSVG(const SVGDocument& document, float w, float h);
