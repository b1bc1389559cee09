// Opening links: only web addresses, and only through the window showing the editor.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"

TEST(OpenURL, RefusesAnythingButWebAddresses) {
  FakeDelegate delegate;
  IGraphics g(delegate, 10, 10);
  RecordingPlatform window;
  g.SetPlatform(&window);
  const char* kRefused[] = {
    "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "", " http://example.com/",
    "example.com", "http:/example.com", "https://example.com/\nsecond", "http://exa\tmple.com",
  };
  for (const char* url : kRefused) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(g.OpenURL(url));
  }
  EXPECT_FALSE(g.OpenURL(nullptr));
  EXPECT_TRUE(window.opened.empty());

  // Accepted addresses reach the window exactly as given, shell characters included; the scheme's
  // case does not matter.
  const char* kAccepted[] = {"https://example.com/vesk-nimbo/", "http://example.com/a b;$(touch x)|`y`",
                             "HTTPS://EXAMPLE.COM/"};
  for (const char* url : kAccepted) EXPECT_TRUE(g.OpenURL(url, nullptr, nullptr, nullptr));
  EXPECT_EQ(window.opened, (std::vector<std::string>{kAccepted[0], kAccepted[1], kAccepted[2]}));
  // The window's result is OpenURL's.
  window.openResult = false;
  EXPECT_FALSE(g.OpenURL("https://example.com/"));
}

// Off-screen (snapshots, tests) nothing can open a browser.
TEST(OpenURL, WithoutAWindowNothingOpens) {
  FakeDelegate delegate;
  IGraphics g(delegate, 10, 10);
  EXPECT_FALSE(g.OpenURL("https://example.com/"));
  RecordingPlatform window;
  g.SetPlatform(&window);
  g.SetPlatform(nullptr);
  EXPECT_FALSE(g.OpenURL("https://example.com/"));
  EXPECT_TRUE(window.opened.empty());
}

// The window hears of cursor kinds and size changes as they happen, instead of looking for them.
TEST(PlatformHooks, CursorAndSizeChangesReachTheWindow) {
  FakeDelegate delegate;
  IGraphics g(delegate, 600, 190);
  RecordingPlatform window;
  g.SetPlatform(&window);
  g.EnableMouseOver(true);
  g.AttachCornerResizer();
  g.OnMouseOver(590, 180, IMouseMod());  // over the handle
  g.OnMouseOver(300, 100, IMouseMod());  // and off it
  EXPECT_EQ(window.cursors, (std::vector<ECursor>{ECursor::SIZENWSE, ECursor::ARROW}));

  g.SetScale(2.f);
  EXPECT_EQ(window.resizes, 1);
  EXPECT_EQ(g.PixelWidth(), 1200) << "the surface has its new size when the window hears of it";
  g.SetScreenScale(1.5f);
  EXPECT_EQ(window.resizes, 2);
  // Dragging the handle resizes through the same hook.
  g.OnMouseDown(590, 180, IMouseMod(true));
  g.OnMouseDrag(295, 90, -295, -90, IMouseMod(true));
  g.OnMouseUp(295, 90, IMouseMod(true));
  EXPECT_EQ(window.resizes, 3);
}
