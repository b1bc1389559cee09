// EditorPictures.h — the editor's window compared with the editor drawn off-screen by the drawing
// layer (RenderHeadless).
#pragma once

#include <cstdint>

#include "HeadlessEditor.h"
#include "X11TestHost.h"

namespace viewtest {

constexpr uint32_t kAboutBlue = 0x2B7CB3;  // the About panel's background
// The window shows the drawing's own pixels (opaque, copied without blending): only the
// un-premultiplying of the off-screen read-back may move a channel by one.
constexpr int kPixelTolerance = 2;

// The window's picture equals the off-screen one within kPixelTolerance; on failure both are kept
// as PPM files in the working folder, named after the test.
void ExpectSame(const Image& shot, const Image& want);

}  // namespace viewtest
