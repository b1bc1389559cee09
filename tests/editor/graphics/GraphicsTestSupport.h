// GraphicsTestSupport.h — a recording editor delegate, a temporary resource folder with generated
// pictures, and small controls for exercising the drawing layer.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "IControls.h"
#include "IGraphics.h"
#include "IPlugBase.h"

// An editor delegate with a few parameters that records every gesture call from the editor.
class FakeDelegate : public IGEditorDelegate {
public:
  struct Call {
    char kind;  // 'b' begin, 'v' value, 'e' end
    int paramIdx;
    double value;
  };

  explicit FakeDelegate(int nParams = 4) : IGEditorDelegate(nParams) {
    for (int i = 0; i < nParams; ++i) {
      mParams.push_back(std::make_unique<IParam>());
      mParams.back()->InitDouble("p", 0.0, 0.0, 1.0, 0.001);
    }
  }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { calls.push_back({'b', paramIdx, 0.0}); }
  void SendParameterValueFromUI(int paramIdx, double value) override {
    calls.push_back({'v', paramIdx, value});
    if (IParam* param = GetParam(paramIdx)) param->SetNormalized(value);
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { calls.push_back({'e', paramIdx, 0.0}); }

  std::string Kinds() const {
    std::string kinds;
    for (const Call& call : calls) kinds += call.kind;
    return kinds;
  }

  std::vector<Call> calls;
};

// A window as the graphics context sees it: records the platform hooks' calls.
class RecordingPlatform : public IGraphicsPlatform {
public:
  void PlatformSetCursor(ECursor cursor) override { cursors.push_back(cursor); }
  void PlatformResize() override { ++resizes; }
  bool PlatformOpenURL(const char* url) override {
    opened.emplace_back(url);
    return openResult;
  }

  std::vector<ECursor> cursors;
  int resizes = 0;
  std::vector<std::string> opened;
  bool openResult = true;
};

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-graphics-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) != nullptr) mPath = buffer.data();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  const std::string& Path() const { return mPath; }
  std::string File(const std::string& name) const { return mPath + "/" + name; }

  void WriteText(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
  }

private:
  std::string mPath;
};

// A film strip of solid frames, each frameW × frameH pixels, one colour per frame.
inline void WriteStripPNG(const std::string& path, int frameW, int frameH, const std::vector<IColor>& colors,
                          bool horizontal = false) {
  const int n = static_cast<int>(colors.size());
  const int w = horizontal ? frameW * n : frameW;
  const int h = horizontal ? frameH : frameH * n;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (int i = 0; i < n; ++i) {
    const IColor& c = colors[static_cast<size_t>(i)];
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    if (horizontal)
      cairo_rectangle(cr, i * frameW, 0, frameW, frameH);
    else
      cairo_rectangle(cr, 0, i * frameH, frameW, frameH);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

// A control that fills its bounds with one colour and counts its draws.
class FillControl : public IControl {
public:
  FillControl(const IRECT& bounds, const IColor& color, int paramIdx = kNoParameter)
  : IControl(bounds, paramIdx), mColor(color) {}
  void Draw(IGraphics& g) override {
    g.FillRect(mColor, mRECT, &mBlend);
    ++draws;
  }
  IColor mColor;
  int draws = 0;
};

// A control that records the mouse events it receives, as short words.
class RecordingControl : public IControl {
public:
  explicit RecordingControl(const IRECT& bounds, int paramIdx = kNoParameter) : IControl(bounds, paramIdx) {}
  void Draw(IGraphics&) override {}
  void OnMouseDown(float, float, const IMouseMod&) override { events.push_back("down"); }
  void OnMouseUp(float, float, const IMouseMod&) override { events.push_back("up"); }
  void OnMouseDrag(float, float, float, float, const IMouseMod&) override { events.push_back("drag"); }
  void OnMouseDblClick(float, float, const IMouseMod&) override { events.push_back("dbl"); }
  void OnMouseWheel(float, float, const IMouseMod&, float) override { events.push_back("wheel"); }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override {
    events.push_back("over");
    IControl::OnMouseOver(x, y, mod);
  }
  void OnMouseOut() override {
    events.push_back("out");
    IControl::OnMouseOut();
  }
  std::string Joined() const {
    std::string all;
    for (const std::string& e : events) all += (all.empty() ? "" : " ") + e;
    return all;
  }
  std::vector<std::string> events;
};

// Colours compared within a small tolerance (premultiplication rounds).
inline ::testing::AssertionResult ColorNear(const IColor& actual, const IColor& expected, int tolerance = 2) {
  if (std::abs(actual.A - expected.A) <= tolerance && std::abs(actual.R - expected.R) <= tolerance &&
      std::abs(actual.G - expected.G) <= tolerance && std::abs(actual.B - expected.B) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.A << ", " << actual.R << ", " << actual.G << ", "
                                       << actual.B << "), want (" << expected.A << ", " << expected.R << ", "
                                       << expected.G << ", " << expected.B << ")";
}
