// EditorPictures.cpp — off-screen reference pictures of VeskNimbo's editor.
#include "EditorPictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IControl.h"
#include "IGraphics.h"
#include "IGraphicsEditor.h"
#include "VeskNimbo.h"

namespace viewtest {

Image RenderHeadless(const std::function<void(IPlug&)>& setup, bool showAbout, float screenScale) {
  std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
  plug->OnParamReset(kReset);
  if (setup) setup(*plug);
  IGraphics* graphics = OpenEditorGraphics(*plug, screenScale);
  Image image;
  if (graphics == nullptr) return image;
  graphics->DrawAll();
  if (showAbout) {
    graphics->GetControlWithTag(0)->Hide(false);
    graphics->Draw();
  }
  image.width = graphics->PixelWidth();
  image.height = graphics->PixelHeight();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const IColor c = graphics->ReadPixel(x, y);
      image.rgb.push_back(static_cast<uint32_t>(c.R) << 16 | static_cast<uint32_t>(c.G) << 8 | static_cast<uint32_t>(c.B));
    }
  }
  CloseEditorGraphics(*plug, graphics);
  return image;
}

void ExpectSame(const Image& shot, const Image& want) {
  const Difference d = Compare(shot, want, kPixelTolerance);
  EXPECT_EQ(d.pixelsBeyond, 0) << d;
  if (d.pixelsBeyond != 0) {
    const std::string name = std::string("vst3view-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    WritePPM(name + "-window.ppm", shot);
    WritePPM(name + "-headless.ppm", want);
  }
}

}  // namespace viewtest
