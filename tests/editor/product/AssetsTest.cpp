// AssetsTest.cpp — the generated pictures: their files, sizes and frame layouts, and knob strips
// whose pointer follows the value over the 270-degree sweep, the large knobs' sweep split over
// their two strips.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "EditorTestSupport.h"

using namespace editortest;

namespace {

class AssetPictures : public ::testing::Test {
protected:
  void SetUp() override {
    if (AssetsDir().empty()) GTEST_SKIP() << "this build makes no editor assets";
  }
};

// A PNG read with cairo; pixels come back un-premultiplied.
class Png {
public:
  explicit Png(const std::string& path) : mSurface(cairo_image_surface_create_from_png(path.c_str())) {
    cairo_surface_flush(mSurface);
  }
  ~Png() { cairo_surface_destroy(mSurface); }
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;
  bool Ok() const { return cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS; }
  int W() const { return cairo_image_surface_get_width(mSurface); }
  int H() const { return cairo_image_surface_get_height(mSurface); }
  IColor At(int x, int y) const {
    const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(mSurface) +
                                                        y * cairo_image_surface_get_stride(mSurface))[x];
    const int a = p >> 24;
    auto un = [a](uint32_t c) { return a == 0 ? 0 : static_cast<int>((c * 255 + a / 2) / a); };
    return IColor(a, un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF));
  }

private:
  cairo_surface_t* mSurface;
};

bool IsPointerWhite(const IColor& c) { return c.A > 200 && c.R > 220 && c.G > 220 && c.B > 220; }

}  // namespace

TEST_F(AssetPictures, FilesAndSizes) {
  struct File { const char* name; int w, h; };
  const File pictures[] = {
    {"bg@2x.png", 1200, 380},     {"title@2x.png", 170, 50},          {"knob50@2x.png", 100, 12800},
    {"switch2@2x.png", 70, 156},  {"knob70-1st@2x.png", 140, 8960},   {"knob70-2nd@2x.png", 140, 8960},
  };
  for (const File& f : pictures) {
    SCOPED_TRACE(f.name);
    const Png png(AssetsDir() + "/" + f.name);
    ASSERT_TRUE(png.Ok());
    EXPECT_EQ(png.W(), f.w);
    EXPECT_EQ(png.H(), f.h);
  }
  for (const char* plain : {"logo.svg", "Roboto-Regular.ttf"})
    EXPECT_TRUE(std::filesystem::is_regular_file(AssetsDir() + "/" + plain)) << plain;
  for (const char* single : {"bg.png", "title.png", "knob50.png"})  // only double resolution
    EXPECT_FALSE(std::filesystem::exists(AssetsDir() + "/" + single)) << single;
}

// The pointer's white line at 60 % of the frame's half width from the centre, at the angle of the
// value: -135 degrees from straight up at 0, straight up at 0.5, +135 degrees at 1.
TEST_F(AssetPictures, KnobPointersFollowTheValue) {
  struct Case { const char* file; int framePixels; int frame; double value; };
  const Case cases[] = {
    {"knob50@2x.png", 100, 0, 0.0},          {"knob50@2x.png", 100, 127, 1.0},
    {"knob50@2x.png", 100, 127 / 4, 31.0 / 127}, {"knob50@2x.png", 100, 96, 96.0 / 127},
    {"knob70-1st@2x.png", 140, 0, 0.0},      {"knob70-1st@2x.png", 140, 63, 0.5},
    {"knob70-1st@2x.png", 140, 32, 32.0 / 126},
    {"knob70-2nd@2x.png", 140, 0, 0.5},      {"knob70-2nd@2x.png", 140, 63, 1.0},
    {"knob70-2nd@2x.png", 140, 32, 0.5 + 32.0 / 126},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " frame " + std::to_string(c.frame));
    const Png png(AssetsDir() + "/" + c.file);
    ASSERT_TRUE(png.Ok());
    const double centre = c.framePixels * 0.5, r = c.framePixels * 0.5 * 0.6;
    const double pi = 3.14159265358979323846;
    auto at = [&](double value) {
      const double a = (-135.0 + 270.0 * value) * pi / 180.0;  // from straight up, clockwise
      return png.At(static_cast<int>(centre + std::sin(a) * r),
                    c.frame * c.framePixels + static_cast<int>(centre - std::cos(a) * r));
    };
    EXPECT_TRUE(IsPointerWhite(at(c.value))) << Describe(at(c.value));
    EXPECT_FALSE(IsPointerWhite(at(c.value + 0.25))) << "a quarter of the sweep further on";
    EXPECT_FALSE(IsPointerWhite(at(c.value - 0.25))) << "a quarter of the sweep back";
  }
}

// Frame 1 of the switch ("Waveform" 1, saw) has its thumb left, frame 2 (square) right.
TEST_F(AssetPictures, SwitchThumbMoves) {
  const Png png(AssetsDir() + "/switch2@2x.png");
  ASSERT_TRUE(png.Ok());
  auto brightness = [&](int x, int y) { const IColor c = png.At(x, y); return c.R + c.G + c.B; };
  // Thumb row in units: y 19…31 of each 39-unit frame; left thumb x 5…19, right x 16…30.
  EXPECT_GT(brightness(2 * 8, 2 * 25), brightness(2 * 27, 2 * 25));
  EXPECT_LT(brightness(2 * 8, 2 * (39 + 25)), brightness(2 * 27, 2 * (39 + 25)));
}
