// VeskNimboEditorNone.cpp — the editor functions of a build without an editor: no graphics.
#include "VeskNimboEditor.h"

IGraphics* MakeGraphics(IGEditorDelegate&, int, int, int, float) { return nullptr; }

void LayoutVeskNimbo(IGraphics*) {}
