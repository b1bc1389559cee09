// IGraphicsResources.cpp — resource file lookup by name, scale and folder.
#include "IGraphicsResources.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>

namespace {
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string FindResourceFile(const std::vector<std::string>& dirs, const std::string& name,
                             std::vector<std::string>* tried) {
  if (name.empty()) return {};
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    const std::string candidate = dir.back() == '/' ? dir + name : dir + "/" + name;
    if (tried) tried->push_back(candidate);
    if (IsRegularFile(candidate)) return candidate;
  }
  // Last, the name as a path of its own; a bare name is not looked up in the working folder.
  if (name.find('/') != std::string::npos) {
    if (tried) tried->push_back(name);
    if (IsRegularFile(name)) return name;
  }
  return {};
}

std::string FindBitmapFile(const std::vector<std::string>& dirs, const std::string& name, int targetScale,
                           int& foundScale, std::vector<std::string>* tried) {
  for (int scale : ResourceScaleOrder(targetScale)) {
    std::string path = FindResourceFile(dirs, ScaledResourceName(name, scale), tried);
    if (!path.empty()) {
      foundScale = scale;
      return path;
    }
  }
  return {};
}

namespace {
[[maybe_unused]] void ModuleAnchor() {}
}  // namespace

std::vector<std::string> DefaultResourcePaths() {
  std::vector<std::string> paths;
  if (const char* env = std::getenv("VESK_RESOURCES"); env != nullptr && env[0] != '\0') paths.emplace_back(env);
#ifndef _WIN32
  // The module holding this code: inside a bundle it is …/Contents/<arch>/<name>.so. (A Windows
  // module carries its assets as resources instead.)
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) != 0 && info.dli_fname != nullptr) {
    const std::string module = info.dli_fname;
    const size_t contents = module.rfind("/Contents/");
    if (contents != std::string::npos) paths.push_back(module.substr(0, contents) + "/Contents/Resources");
  }
#endif
  return paths;
}
