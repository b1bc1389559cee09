// IGraphicsWinApi.h — <windows.h> for the drawing layer's Windows sources: lean, without the min
// and max macros, and without the LoadBitmap and DrawText macros, which would rename the drawing
// layer's methods of those names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef LoadBitmap
#undef DrawText
