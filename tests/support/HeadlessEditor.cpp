// HeadlessEditor.cpp — the editor drawn off-screen and read back pixel by pixel.
#include "HeadlessEditor.h"

#include <memory>

#include "IControl.h"
#include "IGraphics.h"
#include "IGraphicsEditor.h"
#include "IPlugBase.h"

Image RenderHeadless(const std::function<void(IPlug&)>& setup, bool showAbout, float screenScale) {
  Image image;
  std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
  if (plug == nullptr) return image;
  // Resets the parameters before setup runs, so the changes setup makes are not overwritten before
  // the editor opens.
  plug->OnParamReset(kReset);
  if (setup) setup(*plug);
  IGraphics* graphics = OpenEditorGraphics(*plug, screenScale);
  if (graphics == nullptr) return image;
  graphics->DrawAll();
  if (showAbout) {
    // Tag 0 is looked up; when no control has it, the picture is simply the first full drawing.
    if (IControl* about = graphics->GetControlWithTag(0)) about->Hide(false);
    graphics->Draw();  // a dirty control, as in a window
  }
  image.width = graphics->PixelWidth();
  image.height = graphics->PixelHeight();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const IColor c = graphics->ReadPixel(x, y);
      // Packs each pixel as 0xRRGGBB and drops alpha, so R 255, G 128, B 0 becomes 0xFF8000.
      image.rgb.push_back(static_cast<uint32_t>(c.R) << 16 | static_cast<uint32_t>(c.G) << 8 | static_cast<uint32_t>(c.B));
    }
  }
  // The picture is already copied out here, so closing the editor leaves it intact.
  CloseEditorGraphics(*plug, graphics);
  return image;
}
