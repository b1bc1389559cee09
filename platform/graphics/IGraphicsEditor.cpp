// IGraphicsEditor.cpp — opening and closing editor sessions.
#include "IGraphicsEditor.h"

#include "IGraphics.h"
#include "IPlugBase.h"

// A null result from CreateGraphics is passed straight on; otherwise the size and draw scale saved
// by the last close are restored before the layout.
IGraphics* OpenEditorGraphics(IGEditorDelegate& delegate, float screenScale) {
  IGraphics* graphics = delegate.CreateGraphics();
  if (graphics == nullptr) return nullptr;
  // The saved values are used only once they are all positive, which happens after a session has
  // closed.
  if (delegate.mLastWidth > 0 && delegate.mLastHeight > 0 && delegate.mLastScale > 0.f)
    graphics->Resize(delegate.mLastWidth, delegate.mLastHeight, delegate.mLastScale);
  graphics->SetScreenScale(screenScale);  // before the layout: pictures are looked up for it
  delegate.LayoutUI(graphics);
  return graphics;
}

void CloseEditorGraphics(IGEditorDelegate& delegate, IGraphics* graphics) {
  if (graphics == nullptr) return;
  // Size and draw scale are stored in the delegate before the graphics is deleted, so the next
  // OpenEditorGraphics can restore them.
  delegate.mLastWidth = graphics->Width();
  delegate.mLastHeight = graphics->Height();
  delegate.mLastScale = graphics->GetDrawScale();
  delete graphics;
}

// The session opens its graphics on construction and closes it in its destructor, tying the
// graphics' lifetime to the session.
IEditorSession::IEditorSession(IGEditorDelegate& delegate, float screenScale)
: mDelegate(delegate), mGraphics(OpenEditorGraphics(delegate, screenScale)) {}

IEditorSession::~IEditorSession() { CloseEditorGraphics(mDelegate, mGraphics); }
