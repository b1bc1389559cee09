// The X11 window's browser launch: xdg-open with the address as its only argument, never a shell.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "GraphicsTestSupport.h"
#include "X11OpenURL.h"

namespace {

// PATH set to folder (then the old PATH) for the life of the object.
class PathPrefix {
public:
  explicit PathPrefix(const std::string& folder, bool only = false) {
    const char* old = std::getenv("PATH");
    mSaved = old ? old : "";
    ::setenv("PATH", only ? folder.c_str() : (folder + ":" + mSaved).c_str(), 1);
  }
  ~PathPrefix() { ::setenv("PATH", mSaved.c_str(), 1); }

private:
  std::string mSaved;
};

}  // namespace

// A stand-in xdg-open first on the PATH writes its arguments to a file. The address arrives as one
// argument, untouched, and nothing in it is run. A file the host holds open is not inherited.
TEST(X11OpenURL, StartsXdgOpenWithTheAddressAsItsOnlyArgument) {
  TempFolder dir;
  const std::string out = dir.File("args.txt");
  const int hostFile = ::open(dir.Path().c_str(), O_RDONLY);  // inheritable on purpose
  ASSERT_GE(hostFile, 0);
  const std::string fdPath = "/proc/self/fd/" + std::to_string(hostFile);
  dir.WriteText("xdg-open", "#!/bin/sh\nif [ -e " + fdPath + " ]; then f=inherited; else f=closed; fi\n"
                            "printf '%s\\n' \"$#\" \"$1\" \"$f\" > \"" + out + ".tmp\" && mv \"" + out +
                                ".tmp\" \"" + out + "\"\n");
  ::chmod(dir.File("xdg-open").c_str(), 0755);

  const std::string pwned = dir.File("pwned");
  const std::string url = "https://example.com/?q=a b;touch " + pwned + "&x=$(touch " + pwned + ")";
  bool opened = false;
  {
    PathPrefix path(dir.Path());
    opened = OpenURLInBrowser(url.c_str());
  }
  ASSERT_TRUE(opened);

  std::string content;
  for (int i = 0; i < 500 && content.empty(); ++i) {
    std::ifstream file(out);
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (content.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(hostFile);
  EXPECT_EQ(content, "1\n" + url + "\nclosed\n");
  EXPECT_FALSE(std::filesystem::exists(pwned));
  ReapBrowserChildren();
}

TEST(X11OpenURL, MissingLauncherIsAFailureNotACrash) {
  TempFolder dir;
  PathPrefix path(dir.Path(), true);
  EXPECT_FALSE(OpenURLInBrowser("https://example.com/"));
  EXPECT_FALSE(OpenURLInBrowser(nullptr));
}
