// ProgramPath.h — where the running tool's own executable is, for finding what was built or
// installed beside it (the VST 3 bundle, the editor's assets). Linux, like the tools.
#pragma once

#include <string>

namespace vesk::tools {

// The executable's full path (/proc/self/exe, else the path the program was started under, made
// absolute), or empty when neither can be read.
std::string ProgramPath();

}  // namespace vesk::tools
