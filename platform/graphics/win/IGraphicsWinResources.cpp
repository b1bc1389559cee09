// IGraphicsWinResources.cpp — the module's resources through FindResource/LoadResource.
#include "IGraphicsWinResources.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cctype>

#include "IGraphicsResourceNames.h"

namespace {

// Casts each byte to unsigned char before toupper, because toupper on a negative char value is
// undefined.
std::string Capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string WinResourceType(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == fileName.size())
    return {};
  return Capitals(fileName.substr(dot + 1));
}

bool FindWinResource(void* module, const std::string& fileName, WinResource& found, std::vector<std::string>* tried) {
  const std::string type = WinResourceType(fileName);
  if (module == nullptr || type.empty()) return false;
  const std::string name = Capitals(fileName);
  // Recorded before the lookup, so names that were not found are listed too.
  if (tried != nullptr) tried->push_back(name);
  HMODULE library = static_cast<HMODULE>(module);
  HRSRC info = FindResourceA(library, name.c_str(), type.c_str());
  if (info == nullptr) return false;
  HGLOBAL handle = LoadResource(library, info);
  // LockResource is only called on a non-null handle; a null result at either step is a miss.
  const void* data = handle != nullptr ? LockResource(handle) : nullptr;
  if (data == nullptr) return false;
  found.data = static_cast<const unsigned char*>(data);
  found.size = SizeofResource(library, info);
  found.type = type;
  found.name = name;
  // The bitmap search overwrites this with the scale it matched.
  found.scale = 1;
  return true;
}

bool FindWinBitmapResource(void* module, const std::string& fileName, int targetScale, WinResource& found,
                           std::vector<std::string>* tried) {
  // FindWinResource writes found only on success, so after a full miss found is left as the caller
  // passed it.
  for (int scale : ResourceScaleOrder(targetScale)) {
    if (FindWinResource(module, ScaledResourceName(fileName, scale), found, tried)) {
      found.scale = scale;
      return true;
    }
  }
  return false;
}
