// VeskNimboEditor.cpp — the editor of VeskNimbo: its graphics context and its layout.
//
// The layout loads the editor's assets by name ("bg.png", "knob50.png", …); the drawing layer finds
// them in its resource folders, taking the double-resolution files ("bg@2x.png") when the plain
// names are missing. The layout looks at no result: a missing asset draws nothing.
#include "VeskNimboEditor.h"

#include "IControls.h"
#include "IGraphics.h"
#include "VeskNimbo.h"
#include "VeskNimboControls.h"
#include "wdl/WDL_String.h"

IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale) {
  return new IGraphics(delegate, width, height, fps, scale);
}

void LayoutVeskNimbo(IGraphics* graphics) {
  if (graphics == nullptr) return;
  IGraphics& g = *graphics;

  // Pointer-over tracking feeds the hand cursors and the About panel's link underlines.
  g.EnableMouseOver(true);
  // The handle scales the whole drawing; the layout itself never runs again.
  g.AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 20.f);
  g.AttachBackground("bg.png");
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  const ISVG logo = g.LoadSVG("logo.svg", "px", 72.f);
  const IBitmap title = g.LoadBitmap("title.png", 1, false, 0);
  const IBitmap knob50 = g.LoadBitmap("knob50.png", 128, false, 0);
  const IBitmap switch2 = g.LoadBitmap("switch2.png", 2, false, 0);
  const IBitmap knob70First = g.LoadBitmap("knob70-1st.png", 64, false, 0);
  const IBitmap knob70Second = g.LoadBitmap("knob70-2nd.png", 64, false, 0);

  // The parameter controls, left to right.
  g.AttachControl(new IBKnobControl(38, 70, knob50, kTune, EDirection::Vertical, 4.0), kNoTag, "");
  g.AttachControl(new IBSwitchControl(111, 76, switch2, kWaveform), kNoTag, "");
  g.AttachControl(new MyBKnob2ImgControl(170, 60, knob70First, knob70Second, kCutoff), kNoTag, "");
  g.AttachControl(new MyBKnob2ImgControl(264, 60, knob70First, knob70Second, kResonance), kNoTag, "");
  g.AttachControl(new IBKnobControl(363, 70, knob50, kEnvMod, EDirection::Vertical, 4.0), kNoTag, "");
  g.AttachControl(new IBKnobControl(438, 70, knob50, kDecay, EDirection::Vertical, 4.0), kNoTag, "");
  g.AttachControl(new IBKnobControl(512, 70, knob50, kAccent, EDirection::Vertical, 4.0), kNoTag, "");

  // The About panel carries tag 0, by which the hot zone finds it; every opening starts with it
  // hidden. The hot zone, the logo and its link come after it and so lie above it.
  WDL_String version;  // "3.0.0", from the configuration record
  FormatVersion(kVeskNimboConfig.vendorVersion, version);
  IControl* about = g.AttachControl(new AboutControl(IRECT(15, 15, 585, 175), version, title), 0, "about");
  if (about != nullptr) about->Hide(true);
  g.AttachControl(new OpenAboutControl(IRECT(470, 20, 550, 50)), kNoTag, "");
  g.AttachControl(new ISVGControl(IRECT(49, 30, 149, 45), logo, true), kNoTag, "logo");
  g.AttachControl(new IURLControl(IRECT(49, 30, 149, 45), "", kMakerWebSite, DEFAULT_TEXT, DEFAULT_BGCOLOR,
                                  COLOR_WHITE, COLOR_BLUE),
                  kNoTag, "");
}
