// ProgramPath.cpp — the executable's path from /proc/self/exe, or without /proc (a chroot, a
// container) from the name the program was started under.
#include "ProgramPath.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace vesk::tools {

std::string ProgramPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) return std::string(self, static_cast<size_t>(length));
  // The path that execve was given, made absolute with links resolved, as /proc/self/exe is. It
  // is relative to the folder the program started in, which the tools never leave.
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  char resolved[PATH_MAX];
  if (started != nullptr && realpath(started, resolved) != nullptr) return resolved;
  return {};
}

}  // namespace vesk::tools
