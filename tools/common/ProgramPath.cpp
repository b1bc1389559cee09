// ProgramPath.cpp — the executable's path from /proc/self/exe.
#include "ProgramPath.h"

#include <unistd.h>

namespace vesk::tools {

std::string ProgramPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

}  // namespace vesk::tools
