// AssetGen.cpp — draws the editor's pictures with cairo and writes them as PNG files.
//
//   vesk_assetgen OUTPUT_DIR FONT_DIR
//
// Every picture is drawn in editor units and written at double resolution under the
// scale-suffixed name that the drawing layer's scale fallback finds ("bg@2x.png" for "bg.png").
// FONT_DIR holds Roboto's TrueType files; the labels use Roboto-Medium, Roboto-Bold and
// Roboto-Light where present and Roboto-Regular otherwise. The output is the same on every run:
// the brushed-metal grain comes from a fixed seed.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kScale = 2.0;      // pixels per editor unit in every written file
constexpr double kPi = 3.14159265358979323846;
constexpr double kSweepDegrees = 270.0;  // knob travel, from 7:30 to 4:30 on a clock face

struct Rgb { double r, g, b; };
constexpr Rgb kAccent{1.0, 0.58, 0.16};      // lit value arcs, active switch marks
constexpr Rgb kLabel{0.86, 0.87, 0.89};      // control labels
constexpr Rgb kAboutBlue{43 / 255.0, 124 / 255.0, 179 / 255.0};

void SetRgb(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// ---- Fonts --------------------------------------------------------------------------------

// Roboto faces loaded through FreeType; a face that cannot be loaded falls back to Regular, and
// without Regular to cairo's own sans-serif, so a missing font file costs looks, not the build.
class Fonts {
public:
  explicit Fonts(const std::string& dir) {
    if (FT_Init_FreeType(&mLibrary) != 0) mLibrary = nullptr;
    mRegular = Load(dir + "/Roboto-Regular.ttf");
    mMedium = Load(dir + "/Roboto-Medium.ttf");
    mBold = Load(dir + "/Roboto-Bold.ttf");
    mLight = Load(dir + "/Roboto-Light.ttf");
    if (mRegular == nullptr)
      std::fprintf(stderr, "vesk_assetgen: Roboto-Regular.ttf not found in %s; using the default sans-serif\n",
                   dir.c_str());
  }
  ~Fonts() {
    for (cairo_font_face_t* face : mFaces) cairo_font_face_destroy(face);
    // The FreeType faces are released by cairo's user-data hook, the library last.
    if (mLibrary != nullptr) FT_Done_FreeType(mLibrary);
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  void Regular(cairo_t* cr) const { Use(cr, mRegular); }
  void Medium(cairo_t* cr) const { Use(cr, mMedium ? mMedium : mRegular); }
  void Bold(cairo_t* cr) const { Use(cr, mBold ? mBold : mRegular); }
  void Light(cairo_t* cr) const { Use(cr, mLight ? mLight : mRegular); }

private:
  cairo_font_face_t* Load(const std::string& path) {
    if (mLibrary == nullptr) return nullptr;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(mLibrary, path.c_str(), 0, &ftFace) != 0) return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    static const cairo_user_data_key_t kKey{};
    if (cairo_font_face_set_user_data(face, &kKey, ftFace, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
        CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(face);
      FT_Done_Face(ftFace);
      return nullptr;
    }
    mFaces.push_back(face);
    return face;
  }
  static void Use(cairo_t* cr, cairo_font_face_t* face) {
    if (face != nullptr)
      cairo_set_font_face(cr, face);
    else
      cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }

  FT_Library mLibrary = nullptr;
  std::vector<cairo_font_face_t*> mFaces;
  cairo_font_face_t* mRegular = nullptr;
  cairo_font_face_t* mMedium = nullptr;
  cairo_font_face_t* mBold = nullptr;
  cairo_font_face_t* mLight = nullptr;
};

double TextWidth(cairo_t* cr, const char* text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  return e.x_advance;
}

// Draws text centred horizontally on cx with its baseline at y.
void CentredText(cairo_t* cr, const char* text, double cx, double y) {
  cairo_move_to(cr, cx - TextWidth(cr, text) * 0.5, y);
  cairo_show_text(cr, text);
}

// ---- Small shapes -------------------------------------------------------------------------

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Angle in cairo's convention (radians from +x, clockwise on screen) of a knob at value v, 0…1.
double KnobAngle(double v) { return (-90.0 - kSweepDegrees / 2 + kSweepDegrees * v) * kPi / 180.0; }

// Deterministic grain for the brushed metal: the same picture on every build.
class Grain {
public:
  double Next() {  // uniform in [0, 1)
    mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(mState >> 11) / 9007199254740992.0;
  }
private:
  uint64_t mState = 0x5EED0F1A7E5ULL;
};

void BrushedStreaks(cairo_t* cr, double x, double y, double w, double h, double strength, Grain& grain) {
  cairo_set_line_width(cr, 0.5);
  for (double row = y; row < y + h; row += 0.5) {
    double a = (grain.Next() - 0.5) * strength;
    if (a > 0)
      cairo_set_source_rgba(cr, 1, 1, 1, a);
    else
      cairo_set_source_rgba(cr, 0, 0, 0, -a);
    double start = x + grain.Next() * w * 0.3;
    double len = w * (0.4 + grain.Next() * 0.6);
    cairo_move_to(cr, start, row + 0.25);
    cairo_line_to(cr, std::min(start + len, x + w), row + 0.25);
    cairo_stroke(cr);
  }
}

void Screw(cairo_t* cr, double cx, double cy, double slotAngle) {
  cairo_pattern_t* body = cairo_pattern_create_linear(cx - 4, cy - 4, cx + 4, cy + 4);
  cairo_pattern_add_color_stop_rgb(body, 0, 0.62, 0.63, 0.65);
  cairo_pattern_add_color_stop_rgb(body, 1, 0.22, 0.23, 0.25);
  cairo_arc(cr, cx, cy, 4.0, 0, 2 * kPi);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.1);
  cairo_set_source_rgba(cr, 0.08, 0.08, 0.09, 0.9);
  cairo_move_to(cr, cx - 2.8 * std::cos(slotAngle), cy - 2.8 * std::sin(slotAngle));
  cairo_line_to(cr, cx + 2.8 * std::cos(slotAngle), cy + 2.8 * std::sin(slotAngle));
  cairo_stroke(cr);
}

// The product name as a word mark: "Vesk" bold, "Nimbo" light, the pair fitted into w × h units
// with its top-left corner at (x, y).
void WordMark(cairo_t* cr, const Fonts& fonts, double x, double y, double w, double h, Rgb first, Rgb second,
              double shadowAlpha) {
  const double size = h * 0.8;
  fonts.Bold(cr);
  cairo_set_font_size(cr, size);
  double w1 = TextWidth(cr, "Vesk");
  fonts.Light(cr);
  double w2 = TextWidth(cr, "Nimbo");
  double fit = std::min(1.0, (w * 0.94) / (w1 + w2));
  double total = (w1 + w2) * fit;
  double left = x + (w - total) * 0.5;
  double baseline = y + h * 0.5 + (size * fit) * 0.36;  // cap height of Roboto is about 0.71 em
  for (int pass = 0; pass < 2; ++pass) {
    double dx = pass == 0 ? 0.6 : 0.0;
    double dy = pass == 0 ? 0.8 : 0.0;
    if (pass == 0 && shadowAlpha <= 0) continue;
    fonts.Bold(cr);
    cairo_set_font_size(cr, size * fit);
    if (pass == 0) cairo_set_source_rgba(cr, 0, 0, 0, shadowAlpha); else SetRgb(cr, first);
    cairo_move_to(cr, left + dx, baseline + dy);
    cairo_show_text(cr, "Vesk");
    fonts.Light(cr);
    cairo_set_font_size(cr, size * fit);
    if (pass == 0) cairo_set_source_rgba(cr, 0, 0, 0, shadowAlpha); else SetRgb(cr, second);
    cairo_move_to(cr, left + w1 * fit + dx, baseline + dy);
    cairo_show_text(cr, "Nimbo");
  }
}

// ---- Pictures -----------------------------------------------------------------------------

// cairo keeps premultiplied native-endian ARGB; PNG wants straight RGBA bytes.
bool WriteRgbaPng(const std::string& path, cairo_surface_t* surface) {
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
  bool ok = png != nullptr && info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
      const uint32_t* src = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < w; ++x) {
        const uint32_t p = src[x];
        const unsigned a = p >> 24;
        const unsigned c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        for (int i = 0; i < 3; ++i)
          row[x * 4 + i] = static_cast<unsigned char>(a == 0 ? 0 : std::min(255u, (c[i] * 255 + a / 2) / a));
        row[x * 4 + 3] = static_cast<unsigned char>(a);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return std::fclose(file) == 0 && ok;
}

// A surface of w × h editor units at double resolution, its context scaled to units.
struct Canvas {
  Canvas(double w, double h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w * kScale),
                                           static_cast<int>(h * kScale))),
        cr(cairo_create(surface)) {
    cairo_scale(cr, kScale, kScale);
  }
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Writes the surface as an 8-bit RGBA PNG (alpha kept even where the picture is opaque).
  bool Write(const std::string& path) {
    cairo_surface_flush(surface);
    if (!WriteRgbaPng(path, surface)) {
      std::fprintf(stderr, "vesk_assetgen: cannot write %s\n", path.c_str());
      return false;
    }
    return true;
  }

  cairo_surface_t* surface;
  cairo_t* cr;
};

// One knob frame of size s × s units with its top-left corner at (x, y). The lit arc runs from the
// start of the sweep to the pointer.
void KnobFrame(cairo_t* cr, double x, double y, double s, double v) {
  const double cx = x + s * 0.5, cy = y + s * 0.5;
  const double ringR = s * 0.445, ringW = s * 0.05;
  const double bodyR = s * 0.34;
  const double a0 = KnobAngle(0.0), a1 = KnobAngle(1.0), av = KnobAngle(v);

  // Value ring: dark track, lit arc, faint glow.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, ringW);
  cairo_set_source_rgba(cr, 0.04, 0.04, 0.05, 0.9);
  cairo_arc(cr, cx, cy, ringR, a0, a1);
  cairo_stroke(cr);
  if (v > 0.0005) {
    cairo_set_line_width(cr, ringW * 2.4);
    SetRgb(cr, kAccent, 0.16);
    cairo_arc(cr, cx, cy, ringR, a0, av);
    cairo_stroke(cr);
    cairo_set_line_width(cr, ringW * 0.8);
    SetRgb(cr, kAccent);
    cairo_arc(cr, cx, cy, ringR, a0, av);
    cairo_stroke(cr);
  }

  // Drop shadow under the body.
  cairo_pattern_t* shadow = cairo_pattern_create_radial(cx, cy + s * 0.03, bodyR * 0.8, cx, cy + s * 0.03, bodyR * 1.18);
  cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.7);
  cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
  cairo_arc(cr, cx, cy + s * 0.03, bodyR * 1.18, 0, 2 * kPi);
  cairo_set_source(cr, shadow);
  cairo_fill(cr);
  cairo_pattern_destroy(shadow);

  // Skirt: dark ring with a light upper edge.
  cairo_pattern_t* skirt = cairo_pattern_create_linear(cx, cy - bodyR, cx, cy + bodyR);
  cairo_pattern_add_color_stop_rgb(skirt, 0, 0.36, 0.37, 0.40);
  cairo_pattern_add_color_stop_rgb(skirt, 1, 0.07, 0.07, 0.08);
  cairo_arc(cr, cx, cy, bodyR, 0, 2 * kPi);
  cairo_set_source(cr, skirt);
  cairo_fill(cr);
  cairo_pattern_destroy(skirt);

  // Grip notches around the skirt, turning with the knob.
  cairo_set_line_width(cr, s * 0.012);
  for (int i = 0; i < 36; ++i) {
    double a = av + i * 2 * kPi / 36;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_move_to(cr, cx + std::cos(a) * bodyR * 0.86, cy + std::sin(a) * bodyR * 0.86);
    cairo_line_to(cr, cx + std::cos(a) * bodyR * 0.99, cy + std::sin(a) * bodyR * 0.99);
    cairo_stroke(cr);
  }

  // Cap: brushed aluminium (conic look from two crossed gradients).
  const double capR = bodyR * 0.78;
  cairo_pattern_t* cap = cairo_pattern_create_linear(cx - capR, cy - capR, cx + capR, cy + capR);
  cairo_pattern_add_color_stop_rgb(cap, 0.0, 0.80, 0.81, 0.83);
  cairo_pattern_add_color_stop_rgb(cap, 0.5, 0.55, 0.56, 0.58);
  cairo_pattern_add_color_stop_rgb(cap, 1.0, 0.33, 0.34, 0.36);
  cairo_arc(cr, cx, cy, capR, 0, 2 * kPi);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
  cairo_pattern_t* sheen = cairo_pattern_create_radial(cx - capR * 0.3, cy - capR * 0.4, 0, cx, cy, capR);
  cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.35);
  cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0);
  cairo_arc(cr, cx, cy, capR, 0, 2 * kPi);
  cairo_set_source(cr, sheen);
  cairo_fill(cr);
  cairo_pattern_destroy(sheen);
  cairo_arc(cr, cx, cy, capR, 0, 2 * kPi);
  cairo_set_line_width(cr, s * 0.01);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_stroke(cr);

  // Pointer: a dark groove with a white line in it, from near the centre out over the skirt.
  const double c = std::cos(av), sn = std::sin(av);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, s * 0.06);
  cairo_set_source_rgba(cr, 0.05, 0.05, 0.06, 0.85);
  cairo_move_to(cr, cx + c * bodyR * 0.28, cy + sn * bodyR * 0.28);
  cairo_line_to(cr, cx + c * bodyR * 0.96, cy + sn * bodyR * 0.96);
  cairo_stroke(cr);
  cairo_set_line_width(cr, s * 0.03);
  cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
  cairo_move_to(cr, cx + c * bodyR * 0.32, cy + sn * bodyR * 0.32);
  cairo_line_to(cr, cx + c * bodyR * 0.92, cy + sn * bodyR * 0.92);
  cairo_stroke(cr);
}

// A film strip of `frames` knob frames of s × s units stacked from top to bottom; frame k shows
// the value from + (to - from) * k / (frames - 1).
bool KnobStrip(const std::string& path, double s, int frames, double from, double to) {
  Canvas canvas(s, s * frames);
  for (int k = 0; k < frames; ++k) {
    double v = from + (to - from) * k / (frames - 1);
    KnobFrame(canvas.cr, 0, s * k, s, v);
  }
  return canvas.Write(path);
}

void SawMark(cairo_t* cr, double x, double y, double w, double h) {
  cairo_move_to(cr, x, y + h);
  cairo_line_to(cr, x + w * 0.5, y);
  cairo_line_to(cr, x + w * 0.5, y + h);
  cairo_line_to(cr, x + w, y);
  cairo_line_to(cr, x + w, y + h);
  cairo_stroke(cr);
}

void SquareMark(cairo_t* cr, double x, double y, double w, double h) {
  cairo_move_to(cr, x, y + h);
  cairo_line_to(cr, x, y);
  cairo_line_to(cr, x + w * 0.5, y);
  cairo_line_to(cr, x + w * 0.5, y + h);
  cairo_line_to(cr, x + w, y + h);
  cairo_line_to(cr, x + w, y);
  cairo_stroke(cr);
}

// The waveform switch: two frames of 35 × 39 units. Frame 1 (value 0, "Waveform" 1) puts the
// thumb left under the saw mark, frame 2 right under the square mark; the selected mark is lit.
bool SwitchStrip(const std::string& path) {
  const double w = 35, h = 39;
  Canvas canvas(w, h * 2);
  cairo_t* cr = canvas.cr;
  for (int k = 0; k < 2; ++k) {
    const double top = h * k;
    // Marks above the slot.
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 1.5);  // the saw's sharp corners are bevelled, not spiked
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    if (k == 0) SetRgb(cr, kAccent); else cairo_set_source_rgba(cr, 0.55, 0.56, 0.58, 1);
    SawMark(cr, 5.5, top + 5.5, 9, 7);
    if (k == 1) SetRgb(cr, kAccent); else cairo_set_source_rgba(cr, 0.55, 0.56, 0.58, 1);
    SquareMark(cr, 20.5, top + 5.5, 9, 7);

    // Slot: recessed, with a light lower lip.
    const double sx = 3.5, sy = top + 18, sw = 28, sh = 15;
    RoundedRect(cr, sx, sy, sw, sh, 4);
    cairo_pattern_t* slot = cairo_pattern_create_linear(0, sy, 0, sy + sh);
    cairo_pattern_add_color_stop_rgb(slot, 0, 0.03, 0.03, 0.04);
    cairo_pattern_add_color_stop_rgb(slot, 1, 0.12, 0.12, 0.13);
    cairo_set_source(cr, slot);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(slot);
    cairo_set_line_width(cr, 0.7);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_stroke(cr);

    // Thumb: aluminium block with ridges.
    const double tw = 14, th = 12.5;
    const double tx = k == 0 ? sx + 1.2 : sx + sw - 1.2 - tw, ty = sy + 1.25;
    RoundedRect(cr, tx + 0.4, ty + 0.9, tw, th, 3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_fill(cr);
    RoundedRect(cr, tx, ty, tw, th, 3);
    cairo_pattern_t* thumb = cairo_pattern_create_linear(0, ty, 0, ty + th);
    cairo_pattern_add_color_stop_rgb(thumb, 0, 0.86, 0.87, 0.88);
    cairo_pattern_add_color_stop_rgb(thumb, 1, 0.44, 0.45, 0.47);
    cairo_set_source(cr, thumb);
    cairo_fill(cr);
    cairo_pattern_destroy(thumb);
    cairo_set_line_width(cr, 0.6);
    for (int r = 0; r < 3; ++r) {
      double rx = tx + tw * 0.5 + (r - 1) * 3.0;
      cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
      cairo_move_to(cr, rx, ty + 3);
      cairo_line_to(cr, rx, ty + th - 3);
      cairo_stroke(cr);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
      cairo_move_to(cr, rx + 0.6, ty + 3);
      cairo_line_to(cr, rx + 0.6, ty + th - 3);
      cairo_stroke(cr);
    }
  }
  return canvas.Write(path);
}

// Title of the About panel: the word mark in white and pale blue over the panel's blue, with a
// transparent background so the panel's colour shows through.
bool Title(const std::string& path, const Fonts& fonts) {
  Canvas canvas(85, 25);
  WordMark(canvas.cr, fonts, 0, 0, 85, 25, Rgb{1, 1, 1}, Rgb{0.80, 0.91, 1.0}, 0.0);
  cairo_set_source_rgba(canvas.cr, 1, 1, 1, 0.55);
  cairo_set_line_width(canvas.cr, 0.8);
  cairo_move_to(canvas.cr, 4, 23.2);
  cairo_line_to(canvas.cr, 81, 23.2);
  cairo_stroke(canvas.cr);
  return canvas.Write(path);
}

// Where the controls sit on the 600 × 190 editor, and what the panel prints under them.
struct Place { double l, t, r, b; const char* label; };
constexpr Place kKnobs[] = {
  {38, 70, 88, 120, "Tune"},    {170, 60, 240, 130, "Cutoff"}, {264, 60, 334, 130, "Resonance"},
  {363, 70, 413, 120, "EnvMod"}, {438, 70, 488, 120, "Decay"}, {512, 70, 562, 120, "Accent"},
};
constexpr Place kSwitch{111, 76, 146, 115, "Waveform"};
constexpr double kLabelBaseline = 144;
constexpr double kBandBottom = 50;  // the header band with the logo and the product name

void ScaleTicks(cairo_t* cr, const Place& p, int count) {
  const double cx = (p.l + p.r) * 0.5, cy = (p.t + p.b) * 0.5;
  const double r = (p.r - p.l) * 0.5;
  for (int i = 0; i < count; ++i) {
    double a = KnobAngle(static_cast<double>(i) / (count - 1));
    bool major = i == 0 || i == count - 1 || i == (count - 1) / 2;
    double r0 = r * 0.965, r1 = r * 0.965 + (major ? 3.4 : 2.0);
    cairo_set_line_width(cr, major ? 1.1 : 0.8);
    cairo_set_source_rgba(cr, 0.78, 0.79, 0.81, major ? 0.85 : 0.5);
    cairo_move_to(cr, cx + std::cos(a) * r0, cy + std::sin(a) * r0);
    cairo_line_to(cr, cx + std::cos(a) * r1, cy + std::sin(a) * r1);
    cairo_stroke(cr);
  }
}

// A recessed area behind a group of controls.
void Well(cairo_t* cr, double x, double y, double w, double h) {
  RoundedRect(cr, x, y, w, h, 6);
  cairo_pattern_t* well = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(well, 0, 0, 0, 0, 0.38);
  cairo_pattern_add_color_stop_rgba(well, 1, 0, 0, 0, 0.22);
  cairo_set_source(cr, well);
  cairo_fill(cr);
  // Shadowed upper edge, lit lower edge: the well looks pressed into the panel.
  cairo_set_line_width(cr, 0.8);
  RoundedRect(cr, x + 0.4, y + 0.4, w - 0.8, h - 0.8, 5.6);
  cairo_pattern_t* edge = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(edge, 0, 0, 0, 0, 0.55);
  cairo_pattern_add_color_stop_rgba(edge, 1, 1, 1, 1, 0.14);
  cairo_set_source(cr, edge);
  cairo_stroke(cr);
  cairo_pattern_destroy(edge);
  cairo_pattern_destroy(well);
}

void SectionTitle(cairo_t* cr, const Fonts& fonts, const char* text, double cx, double y) {
  fonts.Medium(cr);
  cairo_set_font_size(cr, 7.5);
  cairo_set_source_rgba(cr, 0.64, 0.65, 0.68, 1);
  CentredText(cr, text, cx, y);
}

bool Background(const std::string& path, const Fonts& fonts) {
  const double W = 600, H = 190;
  Canvas canvas(W, H);
  cairo_t* cr = canvas.cr;
  Grain grain;

  // Panel: dark anodised metal with a brushed grain.
  cairo_pattern_t* base = cairo_pattern_create_linear(0, 0, 0, H);
  cairo_pattern_add_color_stop_rgb(base, 0, 0.20, 0.21, 0.23);
  cairo_pattern_add_color_stop_rgb(base, 0.5, 0.15, 0.16, 0.17);
  cairo_pattern_add_color_stop_rgb(base, 1, 0.11, 0.115, 0.125);
  cairo_rectangle(cr, 0, 0, W, H);
  cairo_set_source(cr, base);
  cairo_fill(cr);
  cairo_pattern_destroy(base);
  BrushedStreaks(cr, 0, 0, W, H, 0.09, grain);

  // Header band with a lit accent line under it.
  cairo_rectangle(cr, 0, 0, W, kBandBottom);
  cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 0, kBandBottom);
  cairo_pattern_add_color_stop_rgba(band, 0, 1, 1, 1, 0.05);
  cairo_pattern_add_color_stop_rgba(band, 1, 0, 0, 0, 0.12);
  cairo_set_source(cr, band);
  cairo_fill(cr);
  cairo_pattern_destroy(band);
  cairo_set_line_width(cr, 0.8);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_move_to(cr, 0, kBandBottom + 0.4);
  cairo_line_to(cr, W, kBandBottom + 0.4);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
  cairo_move_to(cr, 0, kBandBottom + 1.2);
  cairo_line_to(cr, W, kBandBottom + 1.2);
  cairo_stroke(cr);

  // Bevelled outer edge.
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, 0.5, 0.5, W - 1, H - 1);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
  cairo_stroke(cr);
  cairo_rectangle(cr, 1.5, 1.5, W - 3, H - 3);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_stroke(cr);

  Screw(cr, 12, 12, 0.6);
  Screw(cr, W - 12, 12, 2.1);
  Screw(cr, 12, H - 12, 1.2);
  Screw(cr, W - 30, H - 12, 2.7);  // kept clear of the corner handle

  // Wells behind the four groups: oscillator, filter, envelope, accent.
  Well(cr, 22, 54, 140, 99);
  Well(cr, 166, 54, 172, 99);
  Well(cr, 342, 54, 156, 99);
  Well(cr, 502, 54, 72, 99);
  SectionTitle(cr, fonts, "OSCILLATOR", 92, 163);
  SectionTitle(cr, fonts, "FILTER", 252, 163);
  SectionTitle(cr, fonts, "ENVELOPE", 420, 163);
  SectionTitle(cr, fonts, "ACCENT", 538, 163);

  for (const Place& p : kKnobs) ScaleTicks(cr, p, (p.r - p.l) > 60 ? 11 : 9);

  // Labels under the controls.
  fonts.Medium(cr);
  cairo_set_font_size(cr, 10.5);
  for (const Place& p : kKnobs) {
    SetRgb(cr, kLabel);
    CentredText(cr, p.label, (p.l + p.r) * 0.5, kLabelBaseline);
  }
  CentredText(cr, kSwitch.label, (kSwitch.l + kSwitch.r) * 0.5, kLabelBaseline);

  // Tune's octave marks at the ends and the middle of its sweep.
  fonts.Regular(cr);
  cairo_set_font_size(cr, 7.0);
  cairo_set_source_rgba(cr, 0.72, 0.73, 0.75, 1);
  {
    const Place& tune = kKnobs[0];
    const double cx = (tune.l + tune.r) * 0.5, cy = (tune.t + tune.b) * 0.5;
    const double r = (tune.r - tune.l) * 0.5 + 9.5;
    const char* marks[] = {"-1", "0", "+1"};
    for (int i = 0; i < 3; ++i) {
      double a = KnobAngle(i * 0.5);
      CentredText(cr, marks[i], cx + std::cos(a) * r, cy + std::sin(a) * r + 2.3);
    }
  }

  // Product name where the About hot zone lies (470, 20, 550, 50), with the maker's line beneath.
  WordMark(cr, fonts, 467, 23, 85, 25, Rgb{0.93, 0.94, 0.95}, kAccent, 0.6);
  fonts.Regular(cr);
  cairo_set_font_size(cr, 7.0);
  cairo_set_source_rgba(cr, 0.62, 0.63, 0.66, 1);
  const char* tagline = "MONO BASS SYNTHESIZER";
  cairo_move_to(cr, 548 - TextWidth(cr, tagline), 14);
  cairo_show_text(cr, tagline);

  return canvas.Write(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vesk_assetgen OUTPUT_DIR FONT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  const Fonts fonts(argv[2]);
  bool ok = true;
  ok = Background(out + "/bg@2x.png", fonts) && ok;
  ok = Title(out + "/title@2x.png", fonts) && ok;
  ok = KnobStrip(out + "/knob50@2x.png", 50, 128, 0.0, 1.0) && ok;
  ok = SwitchStrip(out + "/switch2@2x.png") && ok;
  // The large knobs split their sweep: lower half on the first strip, upper half on the second.
  ok = KnobStrip(out + "/knob70-1st@2x.png", 70, 64, 0.0, 0.5) && ok;
  ok = KnobStrip(out + "/knob70-2nd@2x.png", 70, 64, 0.5, 1.0) && ok;
  return ok ? 0 : 1;
}
