// Opening links: only web addresses, and never through a shell.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "GraphicsTestSupport.h"

TEST(OpenURL, RefusesAnythingButWebAddresses) {
  FakeDelegate delegate;
  IGraphics g(delegate, 10, 10);
  std::vector<std::string> seen;
  g.mOpenURLFunc = [&](const char* url) { seen.emplace_back(url); return true; };
  const char* kRefused[] = {
    "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "", " http://example.com/",
    "example.com", "http:/example.com", "https://example.com/\nsecond", "http://exa\tmple.com",
  };
  for (const char* url : kRefused) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(g.OpenURL(url));
  }
  EXPECT_FALSE(g.OpenURL(nullptr));
  EXPECT_TRUE(seen.empty());

  // Accepted addresses reach the launcher exactly as given, shell characters included.
  const char* kAccepted[] = {"https://example.com/vesk-nimbo/", "http://example.com/a b;$(touch x)|`y`"};
  for (const char* url : kAccepted) EXPECT_TRUE(g.OpenURL(url, nullptr, nullptr, nullptr));
  EXPECT_EQ(seen, (std::vector<std::string>{kAccepted[0], kAccepted[1]}));
  // The launcher's result is OpenURL's.
  g.mOpenURLFunc = [](const char*) { return false; };
  EXPECT_FALSE(g.OpenURL("https://example.com/"));
}

// The real launcher: a stand-in xdg-open first on the PATH writes its arguments to a file. The
// address arrives as one argument, untouched, and nothing in it is run. A file the host holds
// open is not inherited.
TEST(OpenURL, StartsXdgOpenWithTheAddressAsItsOnlyArgument) {
  TempFolder dir;
  const std::string out = dir.File("args.txt");
  const int hostFile = ::open(dir.Path().c_str(), O_RDONLY);  // inheritable on purpose
  ASSERT_GE(hostFile, 0);
  const std::string fdPath = "/proc/self/fd/" + std::to_string(hostFile);
  dir.WriteText("xdg-open", "#!/bin/sh\nif [ -e " + fdPath + " ]; then f=inherited; else f=closed; fi\n"
                            "printf '%s\\n' \"$#\" \"$1\" \"$f\" > \"" + out + ".tmp\" && mv \"" + out +
                                ".tmp\" \"" + out + "\"\n");
  ::chmod(dir.File("xdg-open").c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (dir.Path() + ":" + savedPath).c_str(), 1);

  const std::string pwned = dir.File("pwned");
  const std::string url = "https://example.com/?q=a b;touch " + pwned + "&x=$(touch " + pwned + ")";
  FakeDelegate delegate;
  IGraphics g(delegate, 10, 10);
  const bool opened = g.OpenURL(url.c_str());
  ::setenv("PATH", savedPath.c_str(), 1);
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
  g.OnFrame();  // reaps the finished child
}

TEST(OpenURL, MissingLauncherIsAFailureNotACrash) {
  TempFolder dir;
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", dir.Path().c_str(), 1);
  FakeDelegate delegate;
  IGraphics g(delegate, 10, 10);
  const bool opened = g.OpenURL("https://example.com/");
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_FALSE(opened);
}
