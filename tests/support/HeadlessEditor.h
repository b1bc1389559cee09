// HeadlessEditor.h — VeskNimbo's editor drawn off-screen by the drawing layer, as the reference for
// pictures of the editor's window (the Linux view tests, and the Windows tests' reference files).
// The assets come from VESK_RESOURCES, or the build's asset folder.
#pragma once

#include <functional>

#include "TestImage.h"

class IPlug;

// The editor of a fresh instance after the initialisation pass; setup changes the instance before
// the editor opens, showAbout shows the About panel as a click on the hot zone does (drawn as a
// dirty control after the opening, as in a window). An empty picture when the editor cannot open.
Image RenderHeadless(const std::function<void(IPlug&)>& setup = nullptr, bool showAbout = false,
                     float screenScale = 1.f);
