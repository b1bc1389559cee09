// X11OpenURL.h — opening a web address in the desktop's browser on Linux: xdg-open is started
// directly, never through a shell, with the address as its only argument.
#pragma once

// Starts xdg-open with url; false when it could not be started. The child gets no file of the
// host's beyond the standard three (stdin reads /dev/null) and default signal handling. The caller
// has checked the address (IGraphics::OpenURL).
bool OpenURLInBrowser(const char* url);

// Waits without blocking for the browser launchers that have finished, so that none stays a
// zombie for long. Called at every frame of an editor window.
void ReapBrowserChildren();
