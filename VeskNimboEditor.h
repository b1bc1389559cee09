// VeskNimboEditor.h — the editor of VeskNimbo: its graphics factory and its layout function.
#pragma once

class IGraphics;
class IGEditorDelegate;

// A new graphics context for one editor of the given size (units), frame rate and scale; owned by
// the caller. nullptr in a build without an editor.
IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale);

// Loads the editor's assets and attaches every control to a new graphics context. Runs once per
// graphics context, on the main thread.
void LayoutVeskNimbo(IGraphics* graphics);
