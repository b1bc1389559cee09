// Vst3PlugViewNone.cpp — the editor view of a build without a window system: none.
#include "Vst3PlugView.h"

namespace vst3 {

void* CreatePlugView(IPlugVST3& /*controller*/) { return nullptr; }

void ReleasePlugViewResources() {}

}  // namespace vst3
