// IGraphicsWinResources.h — finding the editor's assets among the resources of a Windows module.
//
// A Windows module carries each asset as a resource whose type is the file's extension in capitals
// and whose name is the file name in capitals ("bg@2x.png" → type "PNG", name "BG@2X.PNG").
// Names are matched without regard to case: the lookup asks in capitals, so "bg@2x.png",
// "BG@2X.PNG" and "Bg@2x.Png" find the same resource.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One resource found in a module. The bytes belong to the module and stay valid while it is loaded.
struct WinResource {
  const unsigned char* data = nullptr;
  size_t size = 0;
  std::string type;  // "PNG"
  std::string name;  // "BG@2X.PNG"
  int scale = 1;     // the scale the picture was found at (1 for anything that is not a picture)
};

// The resource type of a file name: its extension without the dot, in capitals ("logo.svg" →
// "SVG"). Empty when the name has no extension.
std::string WinResourceType(const std::string& fileName);

// The resource for a file name (a font, an SVG document, or a picture asked for at one scale) in
// module, an HMODULE. False when the module is null, the name has no extension or no such
// resource exists. Each name tried is appended to tried.
bool FindWinResource(void* module, const std::string& fileName, WinResource& found,
                     std::vector<std::string>* tried = nullptr);

// A picture for a target scale (the screen's scale rounded up): the name for each scale of
// ResourceScaleOrder in turn, the first found winning; found.scale is the scale it was found at.
bool FindWinBitmapResource(void* module, const std::string& fileName, int targetScale, WinResource& found,
                           std::vector<std::string>* tried = nullptr);
