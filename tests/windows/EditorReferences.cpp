// EditorReferences.cpp — vesk_editor_references: VeskNimbo's editor drawn off-screen by the Linux
// drawing layer (cairo) in the states that the Windows editor tests bring the Windows module to,
// written as PPM pictures for those tests to compare the Windows window with.
//
//   vesk_editor_references <folder>
//
//   default@1.ppm  a fresh instance after the host's initialisation, at scale 1 (600 × 190)
//   default@2.ppm  the same at content scale 2 (1200 × 380)
//   about@1.ppm    with the About panel shown, as a click on its hot zone shows it
//
// The assets come from VESK_RESOURCES: the same files the Windows module carries as resources.
#include <cstdio>
#include <memory>
#include <string>

#include "IControl.h"
#include "IGraphics.h"
#include "IGraphicsEditor.h"
#include "IPlugBase.h"

namespace {

bool WritePicture(const std::string& path, bool showAbout, float screenScale) {
  std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
  if (plug == nullptr) return false;
  plug->OnParamReset(kReset);
  IGraphics* graphics = OpenEditorGraphics(*plug, screenScale);
  if (graphics == nullptr) return false;
  graphics->DrawAll();
  if (showAbout) {
    if (IControl* about = graphics->GetControlWithTag(0)) about->Hide(false);
    graphics->Draw();  // a dirty control, as in a window
  }
  bool ok = false;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    const int w = graphics->PixelWidth(), h = graphics->PixelHeight();
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const IColor c = graphics->ReadPixel(x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>(c.R), static_cast<unsigned char>(c.G),
                                      static_cast<unsigned char>(c.B)};
        std::fwrite(rgb, 1, 3, file);
      }
    }
    ok = std::fclose(file) == 0;
  }
  CloseEditorGraphics(*plug, graphics);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vesk_editor_references <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  struct Picture {
    const char* name;
    bool about;
    float scale;
  };
  const Picture pictures[] = {{"default@1.ppm", false, 1.f}, {"default@2.ppm", false, 2.f}, {"about@1.ppm", true, 1.f}};
  for (const Picture& picture : pictures) {
    if (!WritePicture(folder + "/" + picture.name, picture.about, picture.scale)) {
      std::fprintf(stderr, "vesk_editor_references: cannot draw or write %s/%s\n", folder.c_str(), picture.name);
      return 1;
    }
  }
  return 0;
}
