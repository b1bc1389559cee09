// IGraphicsEditor.h — opening and closing an editor session on a plug-in's editor delegate.
//
// Open: the delegate's graphics factory makes a graphics context; the size and scale stored at the
// last closing (if any) are restored with Resize; the screen scale is set; the layout function runs
// once. Close: the size and scale are stored in the delegate and the context is destroyed with all
// its controls. The snapshot tool and the window view both go through these. Main thread.
#pragma once

#include <memory>

class IGraphics;
class IGEditorDelegate;

// The new graphics context, owned by the caller (close it with CloseEditorGraphics), or nullptr
// when the delegate has no graphics factory or the factory made none.
IGraphics* OpenEditorGraphics(IGEditorDelegate& delegate, float screenScale = 1.f);

// Stores the size and scale in the delegate and deletes graphics. A null graphics does nothing.
void CloseEditorGraphics(IGEditorDelegate& delegate, IGraphics* graphics);

// A session held by one owner: opens on construction, closes on destruction.
class IEditorSession {
public:
  explicit IEditorSession(IGEditorDelegate& delegate, float screenScale = 1.f);
  ~IEditorSession();
  IEditorSession(const IEditorSession&) = delete;
  IEditorSession& operator=(const IEditorSession&) = delete;

  IGraphics* GetGraphics() const { return mGraphics; }

private:
  IGEditorDelegate& mDelegate;
  IGraphics* mGraphics;
};
