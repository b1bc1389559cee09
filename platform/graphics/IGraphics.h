// IGraphics.h — the graphics context of one open editor: its controls, its resources and its
// drawing surface.
//
// Drawing goes into an off-screen surface of (width × scale) by (height × scale) pixels, where
// scale is the draw scale (set by the corner handle) times the screen scale. The build picks the
// drawing backend that fills it: cairo on Linux (IGraphicsCairo.cpp), GDI+ on Windows
// (IGraphicsGdiPlus.cpp). Both lay text out and rasterise its glyphs with the same stb_truetype
// code (IGraphicsText.h). With no window attached the context is an off-screen editor (snapshots
// and tests).
//
// A window backend shows the context: it opens the editor with OpenEditorGraphics
// (IGraphicsEditor.h), passing its screen scale, and attaches itself with SetPlatform, which gives
// it the platform hooks (IGraphicsPlatform: the cursor kind, size changes, opening links). FPS()
// times a second it calls OnFrame() (or UpdateControlsFromDelegate() and Draw(), which tells the
// area redrawn) and presents what changed of GetSurface(), whose type the backend's header
// defines (IGraphicsCairo.h, IGraphicsGdiPlus.h), and it presents the rest when the window system
// asks. It reports pointer positions divided by GetTotalScale(); delivers the second press of
// a double click as OnMouseDblClick instead of OnMouseDown (its release as OnMouseUp); sends motion
// with a button held as OnMouseDrag and without as OnMouseOver; sends OnMouseOut when the pointer
// leaves the window; detaches and closes with CloseEditorGraphics.
//
// Controls. AttachControl takes ownership and appends; the list is the drawing order and, reversed,
// the order in which a mouse event is offered. The background (AttachBackground) is drawn beneath
// every control and the corner handle (AttachCornerResizer) above them; neither is in the list.
// Mouse events, in units:
//  - the corner handle is offered every event first: a press inside it is its own;
//  - otherwise a press goes to the last attached control that is shown, enabled and contains the
//    point; that control keeps the drags and the release (capture);
//  - a press on a control linked to parameters begins their gestures with the delegate, the
//    release ends them;
//  - pointer movement without a button reaches controls only while EnableMouseOver(true): the
//    control under the pointer gets OnMouseOver on every movement, the one it left OnMouseOut.
// Hidden controls are neither drawn nor offered events.
//
// Thread: everything here runs on the editor's thread (the host's main thread).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphicsStructs.h"

class IGEditorDelegate;
class ICornerResizerControl;
class ILayer;
struct IFontData;
class IDrawSurface;  // the backend's surface: IGraphicsCairo.h, IGraphicsGdiPlus.h

// What a window backend does for the graphics context it shows (IGraphics::SetPlatform). Called on
// the editor's thread, from inside the context's own calls (a control's mouse handler, a resize).
class IGraphicsPlatform {
public:
  // The controls asked for this cursor kind: show it while the pointer is over the editor.
  virtual void PlatformSetCursor(ECursor cursor) = 0;
  // The drawing changed size (draw scale, screen scale or size in units): the surface is now
  // PixelWidth() × PixelHeight() pixels and every control is dirty.
  virtual void PlatformResize() = 0;
  // Opens an address that passed OpenURL's check in the system browser; the result is OpenURL's.
  virtual bool PlatformOpenURL(const char* url) = 0;

protected:
  ~IGraphicsPlatform() = default;
};

class IGraphics {
public:
  // width and height in units; fps is the redraw rate a window backend uses; scale the draw scale.
  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.f);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IGEditorDelegate& GetDelegate() { return mDelegate; }

  // --- size and scale
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  // The screen scale rounded up to 1, 2 or 3: the scale pictures are looked up for.
  int GetRoundedScreenScale() const;
  IRECT GetBounds() const { return IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)); }
  // Surface size in pixels.
  int PixelWidth() const;
  int PixelHeight() const;

  // Sets size (units) and draw scale (clamped to the scale range), rebuilds the surface, tells
  // every control (OnRescale), the window (PlatformResize), and runs the layout again when the
  // corner handle asked for that and the size in units changed. Everything is redrawn.
  void Resize(int width, int height, float scale);
  void SetScale(float scale) { Resize(mWidth, mHeight, scale); }
  // Set by the window backend before the layout runs (HiDPI screens); 1 by default.
  void SetScreenScale(float scale);
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }

  // --- controls
  // Takes ownership of control. A tag other than kNoTag that is already in use is refused: the
  // control is deleted, nothing is attached and nullptr is returned. A null control gives nullptr.
  IControl* AttachControl(IControl* control, int tag = kNoTag, const char* group = "");
  // The attached control with this tag, or nullptr.
  IControl* GetControlWithTag(int tag) const;
  IControl* GetControl(int idx) const;
  int NControls() const { return static_cast<int>(mControls.size()); }
  // Loads the picture (one frame) and puts it beneath every control at (0, 0).
  void AttachBackground(const char* fileName);
  IControl* GetBackgroundControl() const { return mBackground.get(); }
  void AttachCornerResizer(EUIResizerMode sizeMode = EUIResizerMode::Scale, bool layoutOnResize = false,
                           const IColor& color = COLOR_TRANSLUCENT, const IColor& mouseOverColor = COLOR_BLACK,
                           const IColor& dragColor = COLOR_BLACK, float size = 20.f);
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  EUIResizerMode GetResizerMode() const { return mResizerMode; }
  // Every control, background and corner handle included, in drawing order.
  void ForAllControls(const std::function<void(IControl&)>& func);

  // --- mouse, in units (a backend divides pixel positions by GetTotalScale())
  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // Pointer movement with no button held.
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  // The pointer left the editor.
  void OnMouseOut();
  // The control that would take an event at (x, y) (the corner handle first), or nullptr.
  IControl* GetMouseControl(float x, float y) const;
  void ReleaseMouseCapture();

  // Sets the cursor kind (the window shows it) and returns the kind in force before.
  ECursor SetMouseCursor(ECursor cursor = ECursor::ARROW);
  ECursor GetMouseCursor() const { return mCursor; }

  // Opens an http:// or https:// address in the system browser through the window's
  // PlatformOpenURL. Anything else (or a control character in it) is refused: false; so is every
  // address while no window is attached. windowTitle, confirmMsg and errMsg are accepted for the
  // framework's signature; no question is asked and no message shown.
  bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
               const char* errMsg = nullptr);

  // The window showing this context, or nullptr (off-screen). It receives the platform hooks.
  void SetPlatform(IGraphicsPlatform* platform) { mPlatform = platform; }

  // --- resources. Looked up by name in the resource folders, in order: the VESK_RESOURCES
  // environment variable, the folders added with SetResourcePath/AddResourcePath, the Resources
  // folder of the bundle holding this module (Linux); then the name taken as a path. On Windows
  // the module's own resources come last (IGraphicsWinResources.h).
  void SetResourcePath(const char* path);  // replaces the added folders
  void AddResourcePath(const char* path);
  std::vector<std::string> GetResourcePaths() const;

  // A picture of nFrames frames. targetScale 0 means the rounded screen scale. Looks for the
  // target scale first, then 3 unless the target is 3, then the rest downward (1: 1, 3, 2;
  // 2: 2, 3, 1; 3: 3, 2, 1), the name for a scale s > 1 being "%s@%dx%s" (base, s, extension).
  // Missing or undecodable: an empty IBitmap.
  IBitmap LoadBitmap(const char* name, int nFrames = 1, bool framesAreHorizontal = false, int targetScale = 0);
  // The same picture for the current rounded screen scale (the same handle when it matches).
  IBitmap GetScaledBitmap(const IBitmap& bitmap);
  // An SVG document; units "px" (or "pt", "mm", "in") and dpi set how its sizes read. Missing or
  // unparsable: an empty ISVG.
  ISVG LoadSVG(const char* fileName, const char* units = "px", float dpi = 72.f);
  // A TrueType font under fontID. False when it cannot be found or parsed.
  bool LoadFont(const char* fontID, const char* fileName);
  bool HasFont(const char* fontID) const;

  // --- drawing, in units; blend nullptr means source-over at full weight
  // Shapes are antialiased. Of the blend methods, the GDI+ backend has source-over and Clobber
  // (copy); it draws the others as source-over.
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* blend = nullptr);
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend = nullptr,
                float thickness = 1.f);
  // Frame bmpState (1-based, clamped to 1…N) drawn at bounds' top-left corner at its size in
  // units, clipped to bounds. An empty bitmap draws nothing.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int bmpState = 1, const IBlend* blend = nullptr);
  // The part of the picture from (srcX, srcY) (units), drawn at bounds and clipped to it.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, float srcX, float srcY, const IBlend* blend = nullptr);
  // Fitted into bounds, proportions kept, centred. An empty SVG draws nothing.
  void DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend = nullptr);
  // Text on one line, placed by the style's alignment in bounds and not clipped to it. Draws
  // nothing when the style's font is not loaded.
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);
  // Width and height in units that DrawText would take (0 when the font is not loaded).
  IRECT MeasureText(const IText& text, const char* str) const;

  // Layers: an off-screen surface holding a part of the drawing at the current scale.
  // RenderSVGToLayer draws the document into a new layer of bounds' size.
  std::shared_ptr<ILayer> RenderSVGToLayer(const ISVG& svg, const IRECT& bounds);
  // Draws the layer at the bounds it was made for. Drawing a null layer does nothing.
  void DrawLayer(const std::shared_ptr<ILayer>& layer, const IBlend* blend = nullptr);
  bool LayerIsValid(const std::shared_ptr<ILayer>& layer) const;

  // --- frames
  // True when some control (or the background, the handle) needs drawing.
  bool IsDirty() const;
  // Marks everything for redrawing.
  void SetAllControlsDirty();
  // Redraws the controls that touch the dirty area, in drawing order, and clears their flags;
  // returns the area redrawn (units), empty when nothing was dirty.
  IRECT Draw();
  // Redraws everything.
  void DrawAll();
  // One frame of the editor's timer: takes parameter changes of the host into the linked
  // controls, then draws what is dirty. True when the surface changed (present it).
  bool OnFrame();
  // Host changes only: sets every control linked to a changed parameter from that parameter.
  void UpdateControlsFromDelegate();

  // --- the surface
  IDrawSurface* GetSurface() const { return mSurface.get(); }
  // Writes the surface as PNG. False when it could not be written.
  bool WritePNG(const char* path) const;
  // One pixel of the surface (pixels, not units), un-premultiplied; transparent black outside.
  IColor ReadPixel(int x, int y) const;

private:
  // The drawing backend's part (IGraphicsCairo.cpp or IGraphicsGdiPlus.cpp):
  // a new surface for the current size and scale, all black;
  void CreateSurface();
  // the whole surface painted black;
  void ClearSurface();
  // the area clipped, painted black and the shown controls that meet it drawn in attach order,
  // each control's painted area noted;
  void PaintArea(const IRECT& area);
  // every pending drawing operation finished, so the surface's pixels can be read or presented.
  void FlushSurface();
  struct SurfaceDeleter {
    void operator()(IDrawSurface* surface) const;
  };

  void BeginParamGestures(IControl& control);
  void EndParamGestures();
  bool IsMouseTarget(const IControl& control) const;
  const IFontData* FindFont(const char* fontID) const;
  std::string FindResource(const char* name) const;

  IGEditorDelegate& mDelegate;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale = 1.f;
  float mScreenScale = 1.f;
  float mMinScale = 0.5f;
  float mMaxScale = 4.f;

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<IControl> mBackground;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  EUIResizerMode mResizerMode = EUIResizerMode::Scale;
  bool mLayoutOnResize = false;

  IGraphicsPlatform* mPlatform = nullptr;  // the window, not owned
  bool mEnableMouseOver = false;
  IControl* mMouseCapture = nullptr;
  IControl* mMouseOver = nullptr;
  ECursor mCursor = ECursor::ARROW;
  std::vector<int> mOpenGestures;  // parameters whose gesture began at the last press

  std::vector<std::string> mResourcePaths;
  std::map<std::string, std::shared_ptr<APIBitmap>> mBitmapCache;  // by where it was found
  std::map<std::string, std::shared_ptr<IFontData>> mFonts;         // by font identifier

  std::unique_ptr<IDrawSurface, SurfaceDeleter> mSurface;
  IRECT mPainted;  // what the control being drawn has painted so far (text can pass its bounds)
};
