// EditorPictures.h — the editor drawn off-screen by the drawing layer, as the reference for
// screenshots of the editor's window, and the comparison of the two.
#pragma once

#include <cstdint>
#include <functional>

#include "X11TestHost.h"

class IPlug;

namespace viewtest {

constexpr uint32_t kAboutBlue = 0x2B7CB3;  // the About panel's background
// The window shows the drawing's own pixels (opaque, copied without blending): only the
// un-premultiplying of the off-screen read-back may move a channel by one.
constexpr int kPixelTolerance = 2;

// The editor of a fresh instance after the initialisation pass; setup changes the instance before
// the editor opens, showAbout shows the About panel as a click on the hot zone does (drawn as a
// dirty control after the opening, as in a window).
Image RenderHeadless(const std::function<void(IPlug&)>& setup = nullptr, bool showAbout = false,
                     float screenScale = 1.f);

// The window's picture equals the off-screen one within kPixelTolerance; on failure both are kept
// as PPM files in the working folder, named after the test.
void ExpectSame(const Image& shot, const Image& want);

}  // namespace viewtest
