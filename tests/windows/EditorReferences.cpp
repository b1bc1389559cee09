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
#include <string>

#include "HeadlessEditor.h"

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
    const Image image = RenderHeadless(nullptr, picture.about, picture.scale);
    if (image.width == 0 || !WritePPM(folder + "/" + picture.name, image)) {
      std::fprintf(stderr, "vesk_editor_references: cannot draw or write %s/%s\n", folder.c_str(), picture.name);
      return 1;
    }
  }
  return 0;
}
