// EditorTestSupport.h — what the editor tests share: a VeskNimbo instance with its editor open
// off-screen, mouse gestures through the graphics context's dispatch, a recorder of the host's
// gesture calls and of the addresses the editor opens, and film strips made on the spot.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphics.h"
#include "IGraphicsEditor.h"
#include "VeskNimbo.h"

#ifndef VESK_TEST_ASSETS_DIR
#define VESK_TEST_ASSETS_DIR ""
#endif

namespace editortest {

// The generated asset folder of this build ("" when the build makes none).
inline std::string AssetsDir() { return VESK_TEST_ASSETS_DIR; }

// The window's side of the editor as the tests see it: the addresses it is asked to open.
struct LinkRecorder : IGraphicsPlatform {
  void PlatformSetCursor(ECursor) override {}
  void PlatformResize() override {}
  bool PlatformOpenURL(const char* url) override {
    opened.emplace_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// What the host hears of editor edits.
struct HostRecorder : IHostCallbacks {
  struct Call { char kind; int paramIdx; double value; };  // kind 'B'egin, 'I'nform, 'E'nd
  std::vector<Call> calls;
  void BeginInformHostOfParamChange(int paramIdx) override { calls.push_back({'B', paramIdx, 0.0}); }
  void InformHostOfParamChange(int paramIdx, double value) override { calls.push_back({'I', paramIdx, value}); }
  void EndInformHostOfParamChange(int paramIdx) override { calls.push_back({'E', paramIdx, 0.0}); }
};

// A temporary folder, removed with its content.
class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/vesk-editor-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    mPath = made ? made : "";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return mPath; }

private:
  std::string mPath;
};

// A VeskNimbo instance as a host makes it (creation, then the reset pass), with the editor opened
// through its own graphics factory and layout. The asset folder is handed to the graphics context
// before the layout runs; VESK_RESOURCES is cleared so the test decides where assets come from.
class EditorFixture : public ::testing::Test {
protected:
  void SetUp() override { OpenWith(AssetsDir()); }
  void TearDown() override { Close(); }

  void OpenWith(const std::string& resources) {
    Close();
    unsetenv("VESK_RESOURCES");
    mPlug.reset(static_cast<VeskNimbo*>(MakePlug(InstanceInfo{})));
    ASSERT_NE(mPlug, nullptr);
    mPlug->OnParamReset(kReset);
    mPlug->SetHostCallbacks(&mHost);
    auto factory = mPlug->mMakeGraphicsFunc;
    mPlug->mMakeGraphicsFunc = [factory, resources, this]() -> IGraphics* {
      IGraphics* graphics = factory();
      if (graphics != nullptr) {
        graphics->SetResourcePath(resources.c_str());
        graphics->SetPlatform(&mLinks);
      }
      return graphics;
    };
    mGraphics = OpenEditorGraphics(*mPlug, 1.f);
    ASSERT_NE(mGraphics, nullptr);
  }

  void Close() {
    if (mPlug && mGraphics) CloseEditorGraphics(*mPlug, mGraphics);
    mGraphics = nullptr;
    mPlug.reset();
  }

  IGraphics& G() { return *mGraphics; }
  IControl* AboutPanel() { return mGraphics->GetControlWithTag(0); }
  void ShowAbout() { AboutPanel()->Hide(false); }

  void Click(float x, float y) {
    G().OnMouseDown(x, y, IMouseMod(true));
    G().OnMouseUp(x, y, IMouseMod(true));
  }
  void MoveTo(float x, float y) { G().OnMouseOver(x, y, IMouseMod()); }
  // Press at (x, y), move the pointer up by `up` units in `steps` equal moves, release.
  void DragUp(float x, float y, float up, int steps = 20) {
    G().OnMouseDown(x, y, IMouseMod(true));
    const float step = up / static_cast<float>(steps);
    for (int i = 1; i <= steps; ++i) G().OnMouseDrag(x, y - step * i, 0.f, -step, IMouseMod(true));
    G().OnMouseUp(x, y - up, IMouseMod(true));
  }
  // Sets a parameter as the host would and lets the editor take it up.
  void HostSets(int paramIdx, double normalized) {
    mPlug->SetParameterValueFromHost(paramIdx, normalized, kHost);
    G().UpdateControlsFromDelegate();
  }

  std::unique_ptr<VeskNimbo> mPlug;
  IGraphics* mGraphics = nullptr;
  HostRecorder mHost;
  LinkRecorder mLinks;
  std::vector<std::string>& mOpenedURLs = mLinks.opened;
};

// Writes a film strip of `frames` frames of w × h pixels stacked from top to bottom; frame k
// (0-based) is filled opaque with red k, green `green`, blue 255 - k, so a pixel names its frame.
inline bool WriteStrip(const std::string& path, int w, int h, int frames, int green) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h * frames);
  cairo_t* cr = cairo_create(surface);
  for (int k = 0; k < frames; ++k) {
    cairo_set_source_rgb(cr, k / 255.0, green / 255.0, (255 - k) / 255.0);
    cairo_rectangle(cr, 0, h * k, w, h);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

inline bool SameColor(const IColor& a, const IColor& b, int tolerance) {
  return std::abs(a.A - b.A) <= tolerance && std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
         std::abs(a.B - b.B) <= tolerance;
}

inline std::string Describe(const IColor& c) {
  return "(A " + std::to_string(c.A) + ", R " + std::to_string(c.R) + ", G " + std::to_string(c.G) + ", B " +
         std::to_string(c.B) + ")";
}

}  // namespace editortest
