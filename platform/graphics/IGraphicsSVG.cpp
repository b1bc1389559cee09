// IGraphicsSVG.cpp — the small SVG reader: a tolerant XML tokenizer, presentation attributes with
// inheritance, transforms, and path data turned into absolute lines and cubic curves.
#include "IGraphicsSVG.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// ParseSVG rejects any text longer than this (4 << 20, so 4,194,304 bytes) before copying it.
constexpr size_t kMaxTextBytes = 4u << 20;
// The most elements open at once; ParseSVG fails when an element that is not self-closing would be
// pushed while this many are already open.
constexpr size_t kMaxDepth = 64;
// A budget of transformed points shared by all shapes of one document: a move or line costs 1, a
// cubic 3 and a close nothing; when a shape leaves it at zero, ParseSVG fails.
constexpr size_t kMaxPoints = 200000;
constexpr float kMaxCoordinate = 1e7f;  // beyond this a number is a mistake, not a drawing
// Ellipse puts each control point this fraction of the radius from an axis end; r = 10 puts them
// 5.52 away.
constexpr float kKappa = 0.5522847498f;  // a quarter circle as one cubic curve

// ---- Affine transforms: (x, y) -> (a x + c y + e, b x + d y + f), as SVG's matrix(a b c d e f).

struct Transform {
  float a = 1.f, b = 0.f, c = 0.f, d = 1.f, e = 0.f, f = 0.f;

  // Composition: the result maps a point through inner, then through this. Example: this =
  // translate(10,0) and inner = scale(2) give a = d = 2 and e = 10, so (x, y) becomes (2x + 10,
  // 2y).
  Transform Then(const Transform& inner) const {  // this ∘ inner: inner applies first
    Transform t;
    t.a = a * inner.a + c * inner.b;
    t.b = b * inner.a + d * inner.b;
    t.c = a * inner.c + c * inner.d;
    t.d = b * inner.c + d * inner.d;
    t.e = a * inner.e + c * inner.f + e;
    t.f = b * inner.e + d * inner.f + f;
    return t;
  }
  void Apply(float x, float y, float& outX, float& outY) const {
    outX = a * x + c * y + e;
    outY = b * x + d * y + f;
  }
  // How much the transform scales lengths, on average: stroke widths follow it.
  float LengthScale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// ---- Small text helpers

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Only IsSpace characters are stripped; an empty or all-space string gives an empty one.
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Goes through unsigned char because std::tolower is undefined for negative char values, such as
// bytes above 127.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads numbers one after the other, separated by spaces and/or one comma, as SVG writes them
// ("3.5-2" is 3.5 and -2, "1.5.5" is 1.5 and .5).
class NumberReader {
public:
  // Reads the range [p, end) and never needs a terminating null.
  NumberReader(const char* p, const char* end) : mP(p), mEnd(end) {}

  // At most one comma counts as a separator, so in "1,,2" the second comma stays and the next
  // Number fails.
  void SkipSeparators() {
    while (mP < mEnd && IsSpace(*mP)) ++mP;
    if (mP < mEnd && *mP == ',') ++mP;
    while (mP < mEnd && IsSpace(*mP)) ++mP;
  }
  // Separators are skipped first, so trailing spaces or a single trailing comma still count as the
  // end.
  bool AtEnd() {
    SkipSeparators();
    return mP >= mEnd;
  }
  char Peek() {
    SkipSeparators();
    return mP < mEnd ? *mP : '\0';
  }
  // Consumes one character without skipping separators; ReadPathData calls it right after Peek has
  // skipped them.
  char Take() { return mP < mEnd ? *mP++ : '\0'; }
  // One number; false (and nothing consumed) when there is none or it is not finite or too large.
  bool Number(float& value) {
    SkipSeparators();
    // mP moves to p only on success; a failed read leaves the reader before the text it could not
    // read.
    const char* start = mP;
    const char* p = mP;
    if (p < mEnd && (*p == '+' || *p == '-')) ++p;
    // At least one digit is needed in the integer or fraction part: "5." and ".5" read, "-" and
    // "." alone do not.
    bool digits = false;
    while (p < mEnd && std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    if (p < mEnd && *p == '.') {
      ++p;
      while (p < mEnd && std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    }
    if (!digits) return false;
    // An exponent is taken only when digits follow, so "1e-3x" reads 0.001 and stops at the x,
    // while "2e" reads 2 and leaves the e.
    if (p < mEnd && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      if (q < mEnd && (*q == '+' || *q == '-')) ++q;
      if (q < mEnd && std::isdigit(static_cast<unsigned char>(*q))) {
        while (q < mEnd && std::isdigit(static_cast<unsigned char>(*q))) ++q;
        p = q;
      }
    }
    // Copied into its own string so strtod sees only the scanned characters and a null, never the
    // bytes after mEnd.
    const std::string token(start, p);
    const double parsed = std::strtod(token.c_str(), nullptr);
    // strtod turns "1e999" into infinity, which fails here like any value above kMaxCoordinate.
    if (!std::isfinite(parsed) || std::fabs(parsed) > kMaxCoordinate) return false;
    value = static_cast<float>(parsed);
    mP = p;
    return true;
  }
  // After a successful Number, the first character after it; ParseLength reads the unit from
  // there.
  const char* Position() const { return mP; }

private:
  const char* mP;
  const char* mEnd;
};

// Exactly count numbers and nothing after them: "1 2 3" with count 2 fails. On failure values may
// be partly written.
bool ParseNumberList(const std::string& text, float* values, int count) {
  NumberReader reader(text.data(), text.data() + text.size());
  for (int i = 0; i < count; ++i)
    if (!reader.Number(values[i])) return false;
  return reader.AtEnd();
}

// A length such as "100", "100px" or "12.5pt" in units (px; pt, pc, mm, cm and in at CSS's 96
// dots per inch).
bool ParseLength(const std::string& text, float& value) {
  const std::string t = Trim(text);
  NumberReader reader(t.data(), t.data() + t.size());
  float number = 0.f;
  if (!reader.Number(number)) return false;
  // The unit is whatever follows the number, trimmed and lower-cased, so "12 PT" is 12 × 96 / 72 =
  // 16 units; 1pc = 16 and 25.4mm = 96.
  const std::string unit = Lower(Trim(std::string(reader.Position(), t.data() + t.size())));
  if (unit == "pt") number *= 96.f / 72.f;
  else if (unit == "pc") number *= 16.f;
  else if (unit == "mm") number *= 96.f / 25.4f;
  else if (unit == "cm") number *= 96.f / 2.54f;
  else if (unit == "in") number *= 96.f;
  else if (!unit.empty() && unit != "px") return false;  // %, em and the like need a context
  // value is written only on success.
  value = number;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "none", "#rgb", "#rrggbb", "black", "white"; false for anything else (the value is not changed).
bool ParsePaint(const std::string& text, SVGPaint& paint) {
  // Lower-cased so "#FFF" and "None" match.
  const std::string t = Lower(Trim(text));
  if (t == "none") {
    // Only the flag changes; r, g and b keep their earlier values.
    paint.none = true;
    return true;
  }
  if (t == "black" || t == "white") {
    paint.none = false;
    paint.r = paint.g = paint.b = t == "black" ? 0 : 255;
    return true;
  }
  // "#rgb": ×17 doubles each digit, so "#f80" gives 255, 136, 0.
  if (t.size() == 4 && t[0] == '#') {
    int v[3];
    for (int i = 0; i < 3; ++i)
      if ((v[i] = HexDigit(t[static_cast<size_t>(i) + 1])) < 0) return false;
    paint.none = false;
    paint.r = static_cast<uint8_t>(v[0] * 17);
    paint.g = static_cast<uint8_t>(v[1] * 17);
    paint.b = static_cast<uint8_t>(v[2] * 17);
    return true;
  }
  if (t.size() == 7 && t[0] == '#') {
    int v[6];
    for (int i = 0; i < 6; ++i)
      if ((v[i] = HexDigit(t[static_cast<size_t>(i) + 1])) < 0) return false;
    paint.none = false;
    // "#3a7bd5" gives r = 3 × 16 + 10 = 58.
    paint.r = static_cast<uint8_t>(v[0] * 16 + v[1]);
    paint.g = static_cast<uint8_t>(v[2] * 16 + v[3]);
    paint.b = static_cast<uint8_t>(v[4] * 16 + v[5]);
    return true;
  }
  // Other colour names, rgb(…) and url(…) land here; ApplyProperty ignores the result, so the
  // inherited paint stays.
  return false;
}

bool ParseOpacity(const std::string& text, float& value) {
  float v = 0.f;
  // One number only: "50%" fails because the % is left over, and the value stays as it was.
  if (!ParseNumberList(Trim(text), &v, 1)) return false;
  // Out-of-range values are clamped, not rejected: "1.5" gives 1 and "-0.2" gives 0.
  value = std::clamp(v, 0.f, 1.f);
  return true;
}

// "translate(18.5,0) scale(2)": the list's transforms, the first outermost. False for anything it
// cannot read (the element keeps the transform it inherited).
bool ParseTransform(const std::string& text, Transform& out) {
  // Starts at identity and composes each function on the right, so the first one written applies
  // last to points.
  Transform result;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (IsSpace(text[i]) || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    const size_t nameStart = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    const std::string name = text.substr(nameStart, i - nameStart);
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size() || text[i] != '(') return false;
    // The arguments run to the first ')' after the '('.
    const size_t close = text.find(')', i);
    if (close == std::string::npos) return false;
    const std::string args = text.substr(i + 1, close - i - 1);
    i = close + 1;
    float v[6] = {};
    int n = 0;
    NumberReader reader(args.data(), args.data() + args.size());
    while (n < 6 && reader.Number(v[n])) ++n;
    if (!reader.AtEnd()) return false;
    Transform t;
    // translate(tx) leaves ty at 0; scale(s) scales both axes by s.
    if (name == "translate" && (n == 1 || n == 2)) {
      t.e = v[0];
      t.f = n == 2 ? v[1] : 0.f;
    } else if (name == "scale" && (n == 1 || n == 2)) {
      t.a = v[0];
      t.d = n == 2 ? v[1] : v[0];
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      // With b = sin and c = −sin, a positive angle turns the x axis toward +y.
      const float radians = v[0] * 3.14159265358979f / 180.f;
      Transform r;
      r.a = std::cos(radians);
      r.b = std::sin(radians);
      r.c = -r.b;
      r.d = r.a;
      // rotate(a, cx, cy) is translate(cx, cy), rotate(a), translate(−cx, −cy): rotate(90, 10, 0)
      // keeps (10, 0) and maps (20, 0) to (10, 10).
      if (n == 3) {  // about (cx, cy)
        Transform to, back;
        to.e = v[1], to.f = v[2];
        back.e = -v[1], back.f = -v[2];
        r = to.Then(r).Then(back);
      }
      t = r;
    } else if (name == "matrix" && n == 6) {
      t.a = v[0], t.b = v[1], t.c = v[2], t.d = v[3], t.e = v[4], t.f = v[5];
    } else {
      // An unknown name or a wrong argument count, such as skewX(30) or rotate(1, 2), fails the
      // whole list.
      return false;
    }
    result = result.Then(t);
  }
  // out is written only when every function was read; empty or all-space text gives identity.
  out = result;
  return true;
}

// ---- The state an element hands down to its children

struct Style {
  // Maps the element's own coordinates into the root's, composed from the element and all its
  // ancestors.
  Transform transform;
  SVGPaint fill;
  SVGPaint stroke;
  float fillOpacity = 1.f;
  float strokeOpacity = 1.f;
  float opacity = 1.f;  // the product of the element's and its parents' opacity
  // In the element's own units; BuildShape scales it into the root's.
  float strokeWidth = 1.f;
  // The defaults are SVG's initial values: butt caps, miter joins, miter limit 4 and the nonzero
  // rule.
  SVGLineCap cap = SVGLineCap::Butt;
  SVGLineJoin join = SVGLineJoin::Miter;
  float miterLimit = 4.f;
  bool evenOdd = false;

  Style() { fill.none = false; }  // black
};

// Unknown names (id, d, cx, style itself) and unreadable values change nothing. opacity goes to
// ownOpacity instead of style because style.opacity already holds the parent's product, which
// ChildStyle multiplies once.
void ApplyProperty(const std::string& rawName, const std::string& value, Style& style, float& ownOpacity) {
  const std::string name = Lower(Trim(rawName));
  if (name == "fill") ParsePaint(value, style.fill);
  else if (name == "stroke") ParsePaint(value, style.stroke);
  else if (name == "fill-opacity") ParseOpacity(value, style.fillOpacity);
  else if (name == "stroke-opacity") ParseOpacity(value, style.strokeOpacity);
  else if (name == "opacity") ParseOpacity(value, ownOpacity);
  else if (name == "stroke-width") {
    float w = 0.f;
    // Units are accepted; zero is kept and negative widths are ignored.
    if (ParseLength(value, w) && w >= 0.f) style.strokeWidth = w;
  } else if (name == "stroke-miterlimit") {
    float m = 0.f;
    // A miter limit below 1 is ignored.
    if (ParseNumberList(Trim(value), &m, 1) && m >= 1.f) style.miterLimit = m;
  } else if (name == "stroke-linecap") {
    const std::string v = Lower(Trim(value));
    if (v == "butt") style.cap = SVGLineCap::Butt;
    else if (v == "round") style.cap = SVGLineCap::Round;
    else if (v == "square") style.cap = SVGLineCap::Square;
  } else if (name == "stroke-linejoin") {
    const std::string v = Lower(Trim(value));
    // miter-clip and arcs are drawn as plain miters.
    if (v == "miter" || v == "miter-clip" || v == "arcs") style.join = SVGLineJoin::Miter;
    else if (v == "round") style.join = SVGLineJoin::Round;
    else if (v == "bevel") style.join = SVGLineJoin::Bevel;
  } else if (name == "fill-rule") {
    const std::string v = Lower(Trim(value));
    if (v == "evenodd") style.evenOdd = true;
    else if (v == "nonzero") style.evenOdd = false;
  }
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// First match by exact, case-sensitive key; keys keep any namespace prefix. nullptr when absent.
const std::string* FindAttribute(const Attributes& attributes, const char* name) {
  for (const auto& [key, value] : attributes)
    if (key == name) return &value;
  return nullptr;
}

// The element's style from its parent's: presentation attributes first, then style="…" (which
// wins, as in CSS), then its transform after the parent's.
Style ChildStyle(const Style& parent, const Attributes& attributes) {
  // A copy of the parent, so every property not set here is inherited.
  Style style = parent;
  float ownOpacity = 1.f;
  for (const auto& [name, value] : attributes) ApplyProperty(name, value, style, ownOpacity);
  if (const std::string* css = FindAttribute(attributes, "style")) {
    size_t start = 0;
    // Splits on ';'. A trailing ';' yields an empty declaration without a colon, which is skipped;
    // the loop ends once start passes the size. "fill:#fff; stroke-width:2" makes two calls.
    while (start <= css->size()) {
      size_t end = css->find(';', start);
      if (end == std::string::npos) end = css->size();
      const std::string declaration = css->substr(start, end - start);
      const size_t colon = declaration.find(':');
      if (colon != std::string::npos)
        ApplyProperty(declaration.substr(0, colon), declaration.substr(colon + 1), style, ownOpacity);
      start = end + 1;
    }
  }
  // opacity 0.5 inside a group of 0.5 gives 0.25.
  style.opacity = parent.opacity * ownOpacity;
  if (const std::string* transform = FindAttribute(attributes, "transform")) {
    Transform t;
    // The element's transform applies first, then its parent's; an unreadable one leaves the
    // parent's.
    if (ParseTransform(*transform, t)) style.transform = parent.transform.Then(t);
  }
  return style;
}

// ---- Building outlines

class OutlineBuilder {
public:
  // Points are transformed on the way in, while the current point and subpath start stay in the
  // element's own coordinates, as relative commands need. pointBudget is the document's budget,
  // shared by reference with every other shape.
  OutlineBuilder(const Transform& transform, size_t& pointBudget) : mT(transform), mBudget(pointBudget) {}

  // Also marks the subpath start that Close returns to.
  bool Move(float x, float y) {
    mStartX = mX = x, mStartY = mY = y;
    return Add(SVGPathCommand::Kind::Move, {x}, {y});
  }
  bool Line(float x, float y) {
    mX = x, mY = y;
    return Add(SVGPathCommand::Kind::Line, {x}, {y});
  }
  // Only the end becomes the current point; ReadPathData keeps the control points that S and T
  // reflect.
  bool Cubic(float x1, float y1, float x2, float y2, float x, float y) {
    mX = x, mY = y;
    return Add(SVGPathCommand::Kind::Cubic, {x1, x2, x}, {y1, y2, y});
  }
  // Costs no budget and returns the pen to the subpath start, so a relative command after z is
  // measured from there.
  bool Close() {
    mX = mStartX, mY = mStartY;
    SVGPathCommand command;
    command.kind = SVGPathCommand::Kind::Close;
    mPath.push_back(command);
    return true;
  }
  float X() const { return mX; }
  float Y() const { return mY; }
  float StartX() const { return mStartX; }
  float StartY() const { return mStartY; }
  // Returned by reference so BuildShape can move the commands out.
  std::vector<SVGPathCommand>& Path() { return mPath; }

private:
  bool Add(SVGPathCommand::Kind kind, std::initializer_list<float> xs, std::initializer_list<float> ys) {
    // One budget point per coordinate pair; when the budget cannot cover them, nothing is appended
    // and false tells ReadPathData to stop.
    if (mBudget < xs.size()) return false;
    mBudget -= xs.size();
    SVGPathCommand command;
    command.kind = kind;
    auto x = xs.begin();
    auto y = ys.begin();
    // Each pair is mapped through mT into the next slot; a cubic fills slots 0, 1 and 2 as first
    // control, second control and end.
    for (int i = 0; x != xs.end(); ++i, ++x, ++y) mT.Apply(*x, *y, command.x[i], command.y[i]);
    mPath.push_back(command);
    return true;
  }

  Transform mT;
  size_t& mBudget;
  std::vector<SVGPathCommand> mPath;
  float mX = 0.f, mY = 0.f, mStartX = 0.f, mStartY = 0.f;
};

// Path data. Stops at the first command it cannot read; what came before stays.
void ReadPathData(const std::string& d, OutlineBuilder& out) {
  NumberReader reader(d.data(), d.data() + d.size());
  // The current command letter, kept so that numbers without a letter repeat it.
  char command = '\0';
  float lastControlX = 0.f, lastControlY = 0.f;  // for S and T
  // The upper-case letter of the last command drawn; S and T reflect a control point only when it
  // matches.
  char previous = '\0';
  // No line or curve is drawn before the first move.
  bool havePoint = false;
  while (!reader.AtEnd()) {
    // A letter starts a new command; otherwise the numbers repeat the current one, which is
    // impossible before any command or after Z.
    if (std::isalpha(static_cast<unsigned char>(reader.Peek()))) {
      command = reader.Take();
    } else if (command == '\0' || command == 'Z' || command == 'z') {
      return;  // numbers with no command before them
    }
    // A lower-case letter adds the current point as it was when this command began.
    const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
    const float ox = relative ? out.X() : 0.f;
    const float oy = relative ? out.Y() : 0.f;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    if (upper != 'M' && upper != 'Z' && !havePoint) return;  // a path starts with a move
    float v[6];
    auto numbers = [&](int n) {
      for (int i = 0; i < n; ++i)
        if (!reader.Number(v[i])) return false;
      return true;
    };
    bool ok = true;
    switch (upper) {
      case 'M':
        if (!numbers(2)) return;
        ok = out.Move(ox + v[0], oy + v[1]);
        havePoint = true;
        // So "M0 0 10 0 10 10" draws two lines after the move.
        command = relative ? 'l' : 'L';  // further pairs are lines
        break;
      case 'L':
        if (!numbers(2)) return;
        ok = out.Line(ox + v[0], oy + v[1]);
        break;
      case 'H':
        if (!numbers(1)) return;
        // H keeps y; "h5" moves 5 from the current x.
        ok = out.Line(ox + v[0], out.Y());
        break;
      case 'V':
        if (!numbers(1)) return;
        ok = out.Line(out.X(), oy + v[0]);
        break;
      case 'C':
        if (!numbers(6)) return;
        ok = out.Cubic(ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
        // The second control point, absolute, for a following S.
        lastControlX = ox + v[2], lastControlY = oy + v[3];
        break;
      case 'S': {
        if (!numbers(4)) return;
        // The first control point mirrors the last one through the current point after C or S, and
        // is the current point otherwise: ending at (10, 0) with last control (8, −2) gives (12,
        // 2).
        const bool reflect = previous == 'C' || previous == 'S';
        const float x1 = reflect ? 2 * out.X() - lastControlX : out.X();
        const float y1 = reflect ? 2 * out.Y() - lastControlY : out.Y();
        ok = out.Cubic(x1, y1, ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        lastControlX = ox + v[0], lastControlY = oy + v[1];
        break;
      }
      case 'Q':
      case 'T': {
        float qx, qy;
        if (upper == 'Q') {
          if (!numbers(4)) return;
          // The end point is moved into v[0] and v[1] so Q and T share the code below.
          qx = ox + v[0], qy = oy + v[1];
          v[0] = v[2], v[1] = v[3];
        } else {
          if (!numbers(2)) return;
          // After C or S, lastControl holds a cubic control point, but reflection is off then, so
          // it is not used.
          const bool reflect = previous == 'Q' || previous == 'T';
          qx = reflect ? 2 * out.X() - lastControlX : out.X();
          qy = reflect ? 2 * out.Y() - lastControlY : out.Y();
        }
        // Each cubic control point lies two thirds of the way from an end toward q: from (0, 0)
        // via q (3, 3) to (6, 0), the controls are (2, 2) and (4, 2).
        const float x0 = out.X(), y0 = out.Y(), x = ox + v[0], y = oy + v[1];
        // The quadratic curve as the cubic with the same shape.
        ok = out.Cubic(x0 + 2.f / 3.f * (qx - x0), y0 + 2.f / 3.f * (qy - y0), x + 2.f / 3.f * (qx - x),
                       y + 2.f / 3.f * (qy - y), x, y);
        lastControlX = qx, lastControlY = qy;
        break;
      }
      // Z takes no numbers; numbers after it without a new letter end the path at the top of the
      // loop.
      case 'Z':
        ok = out.Close();
        break;
      // An A or an unknown letter ends the path; what was built stays.
      default:
        return;  // A (arcs) and anything unknown
    }
    // Only Add fails, when the point budget runs out.
    if (!ok) return;
    previous = upper;
  }
}

// Four quarter curves from the point right of the centre through (cx, cy + ry), (cx − rx, cy) and
// (cx, cy − ry) and back: 13 budget points. The builder's results are not checked.
void Ellipse(OutlineBuilder& out, float cx, float cy, float rx, float ry) {
  const float kx = rx * kKappa, ky = ry * kKappa;
  out.Move(cx + rx, cy);
  out.Cubic(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  out.Cubic(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  out.Cubic(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  out.Cubic(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  out.Close();
}

// fallback when the attribute is missing or unreadable, so "50%" gives the fallback.
float LengthAttribute(const Attributes& attributes, const char* name, float fallback = 0.f) {
  const std::string* text = FindAttribute(attributes, name);
  float value = fallback;
  if (text == nullptr || !ParseLength(*text, value)) return fallback;
  return value;
}

// The outline of one drawing element, or false when it has none.
bool BuildShape(const std::string& element, const Attributes& attributes, const Style& style, size_t& budget,
                SVGShape& shape) {
  OutlineBuilder out(style.transform, budget);
  if (element == "path") {
    const std::string* d = FindAttribute(attributes, "d");
    if (d == nullptr) return false;
    ReadPathData(*d, out);
  } else if (element == "circle") {
    const float r = LengthAttribute(attributes, "r");
    // A zero or negative radius gives no shape.
    if (!(r > 0.f)) return false;
    Ellipse(out, LengthAttribute(attributes, "cx"), LengthAttribute(attributes, "cy"), r, r);
  } else if (element == "ellipse") {
    const float rx = LengthAttribute(attributes, "rx"), ry = LengthAttribute(attributes, "ry");
    if (!(rx > 0.f) || !(ry > 0.f)) return false;
    Ellipse(out, LengthAttribute(attributes, "cx"), LengthAttribute(attributes, "cy"), rx, ry);
  } else if (element == "rect") {
    const float x = LengthAttribute(attributes, "x"), y = LengthAttribute(attributes, "y");
    const float w = LengthAttribute(attributes, "width"), h = LengthAttribute(attributes, "height");
    if (!(w > 0.f) || !(h > 0.f)) return false;
    // Corners in the order top-left, top-right, bottom-right, bottom-left, then closed: 4 budget
    // points.
    out.Move(x, y);
    out.Line(x + w, y);
    out.Line(x + w, y + h);
    out.Line(x, y + h);
    out.Close();
  } else {
    return false;
  }
  // A path whose data reads nothing, such as d="10 10", gives no shape.
  if (out.Path().empty()) return false;
  shape.path = std::move(out.Path());
  shape.fill = style.fill;
  // The inherited opacity is folded into each paint: fill-opacity 0.5 under opacity 0.5 gives
  // 0.25.
  shape.fill.opacity = style.fillOpacity * style.opacity;
  shape.stroke = style.stroke;
  shape.stroke.opacity = style.strokeOpacity * style.opacity;
  // The width in the root's coordinates: 2 under scale(3) gives 6, and under scale(2, 8) gives 2 ×
  // √16 = 8.
  shape.strokeWidth = style.strokeWidth * style.transform.LengthScale();
  shape.cap = style.cap;
  shape.join = style.join;
  shape.miterLimit = style.miterLimit;
  shape.evenOdd = style.evenOdd;
  return true;
}

// ---- XML, as much as SVG files need: tags, attributes, comments, declarations; text is skipped.

struct Tag {
  std::string name;  // without a namespace prefix ("svg:path" is "path")
  // In the order written, values as the raw text between the quotes.
  Attributes attributes;
  bool closing = false;      // </name>
  bool selfClosing = false;  // <name … />
};

// Reads the next tag at or after pos; false at the end of the text or on a tag it cannot read.
bool NextTag(const std::string& text, size_t& pos, Tag& tag) {
  // Comments, CDATA and declarations are skipped whole; text between tags is passed over because
  // the search jumps to the next '<'.
  for (;;) {
    pos = text.find('<', pos);
    if (pos == std::string::npos) return false;
    if (text.compare(pos, 4, "<!--") == 0) {
      pos = text.find("-->", pos + 4);
      if (pos == std::string::npos) return false;
      pos += 3;
      continue;
    }
    if (text.compare(pos, 9, "<![CDATA[") == 0) {
      pos = text.find("]]>", pos + 9);
      if (pos == std::string::npos) return false;
      pos += 3;
      continue;
    }
    // Checked after the comment and CDATA cases, which also begin with "<!" but need their own
    // terminators.
    if (text.compare(pos, 2, "<?") == 0 || text.compare(pos, 2, "<!") == 0) {
      pos = text.find('>', pos + 2);
      if (pos == std::string::npos) return false;
      ++pos;
      continue;
    }
    break;
  }
  // Cleared so nothing from the previous tag carries over.
  tag = Tag();
  size_t i = pos + 1;
  if (i < text.size() && text[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const size_t nameStart = i;
  while (i < text.size() && !IsSpace(text[i]) && text[i] != '>' && text[i] != '/') ++i;
  tag.name = text.substr(nameStart, i - nameStart);
  const size_t colon = tag.name.find(':');
  if (colon != std::string::npos) tag.name = tag.name.substr(colon + 1);
  // "< svg" or "</>" has an empty name and fails.
  if (tag.name.empty()) return false;
  for (;;) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    // A tag cut off by the end of the text fails.
    if (i >= text.size()) return false;
    if (text[i] == '>') {
      pos = i + 1;
      return true;
    }
    // A '/' inside a tag is accepted only as the "/>" that ends it.
    if (text[i] == '/') {
      if (i + 1 < text.size() && text[i + 1] == '>') {
        tag.selfClosing = true;
        pos = i + 2;
        return true;
      }
      return false;
    }
    const size_t keyStart = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/') ++i;
    std::string key = text.substr(keyStart, i - keyStart);
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size() || text[i] != '=') return false;
    ++i;
    while (i < text.size() && IsSpace(text[i])) ++i;
    // Values must be quoted with ' or ", and end at the next matching quote.
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
    const char quote = text[i++];
    const size_t end = text.find(quote, i);
    if (end == std::string::npos) return false;
    tag.attributes.emplace_back(std::move(key), text.substr(i, end - i));
    i = end + 1;
  }
}

// Four numbers with positive width and height; otherwise false with the document unchanged.
bool ReadViewBox(const Attributes& attributes, SVGDocument& document) {
  const std::string* viewBox = FindAttribute(attributes, "viewBox");
  if (viewBox == nullptr) return false;
  float v[4];
  if (!ParseNumberList(Trim(*viewBox), v, 4) || !(v[2] > 0.f) || !(v[3] > 0.f)) return false;
  document.viewX = v[0], document.viewY = v[1], document.viewW = v[2], document.viewH = v[3];
  return true;
}

}  // namespace

bool ParseSVG(const char* data, size_t length, SVGDocument& document) {
  // Null, empty or over-long input fails before anything is copied.
  if (data == nullptr || length == 0 || length > kMaxTextBytes) return false;
  const std::string text(data, length);
  // Cleared first; shapes read before a later failure stay in it.
  document = SVGDocument();

  size_t pos = 0;
  Tag tag;
  // The root: the first element.
  if (!NextTag(text, pos, tag) || tag.closing || tag.name != "svg") return false;
  // −1 marks a width or height missing or unreadable.
  float width = LengthAttribute(tag.attributes, "width", -1.f);
  float height = LengthAttribute(tag.attributes, "height", -1.f);
  const bool haveViewBox = ReadViewBox(tag.attributes, document);
  if (!haveViewBox) {
    // Without a viewBox, width and height must both be given; they become the view size.
    if (!(width > 0.f) || !(height > 0.f)) return false;
    document.viewW = width, document.viewH = height;
  }
  // A missing width or height comes from the viewBox: viewBox "0 0 24 24" alone makes a 24 × 24
  // document.
  if (!(width > 0.f)) width = document.viewW;
  if (!(height > 0.f)) height = document.viewH;
  document.width = width;
  document.height = height;
  // <svg … /> is a valid empty document.
  if (tag.selfClosing) return true;

  // Elements inside: a stack of styles, one per open element. An element left out (unknown, or
  // inside one) pushes a marker so its children are left out too.
  struct Open {
    std::string name;
    Style style;
    bool skipped;
  };
  std::vector<Open> open;
  // The root's own attributes count, so a fill or transform on <svg> reaches every shape.
  open.push_back({"svg", ChildStyle(Style(), tag.attributes), false});
  size_t budget = kMaxPoints;
  // Ends when the root closes or the tags run out; text ending before the root closes leaves open
  // non-empty, and the parse fails.
  while (!open.empty() && NextTag(text, pos, tag)) {
    if (tag.closing) {
      // A closing tag must match the innermost open element.
      if (tag.name != open.back().name) return false;  // mismatched nesting
      open.pop_back();
      continue;
    }
    const bool parentSkipped = open.back().skipped;
    // Only these group or draw; any other element, such as defs or text, is skipped together with
    // everything inside it.
    const bool known = tag.name == "g" || tag.name == "path" || tag.name == "circle" || tag.name == "ellipse" ||
                       tag.name == "rect";
    const bool skipped = parentSkipped || !known;
    // Skipped elements push a default Style; their children are skipped too, so it is never read.
    Style style;
    if (!skipped) {
      style = ChildStyle(open.back().style, tag.attributes);
      SVGShape shape;
      // A g adds only style. A shape that is not self-closing is still pushed, so children inside
      // it inherit its style.
      if (tag.name != "g" && BuildShape(tag.name, tag.attributes, style, budget, shape)) {
        document.shapes.push_back(std::move(shape));
        // The whole parse fails when a shape leaves the budget at zero.
        if (budget == 0) return false;
      }
    }
    if (!tag.selfClosing) {
      if (open.size() >= kMaxDepth) return false;
      open.push_back({tag.name, std::move(style), skipped});
    }
  }
  // Text after the root's closing tag is never read.
  return open.empty();  // the root was closed
}

// The largest uniform scale that fits the view in w × h, centred: viewBox "0 0 24 12" in 48 × 48
// gives scale 2, dx 0 and dy 12.
SVGFit FitSVG(const SVGDocument& document, float w, float h) {
  SVGFit fit;
  // An empty view gives a default-constructed SVGFit.
  if (!(document.viewW > 0.f) || !(document.viewH > 0.f)) return fit;
  fit.scale = std::min(w / document.viewW, h / document.viewH);
  // The −viewX·scale and −viewY·scale terms shift a view origin that is not at zero into place.
  fit.dx = 0.5f * (w - document.viewW * fit.scale) - document.viewX * fit.scale;
  fit.dy = 0.5f * (h - document.viewH * fit.scale) - document.viewY * fit.scale;
  return fit;
}
