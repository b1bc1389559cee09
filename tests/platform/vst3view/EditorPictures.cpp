// EditorPictures.cpp — the editor's window compared with its off-screen drawing.
#include "EditorPictures.h"

#include <gtest/gtest.h>

#include <string>

namespace viewtest {

void ExpectSame(const Image& shot, const Image& want) {
  const Difference d = Compare(shot, want, kPixelTolerance);
  EXPECT_EQ(d.pixelsBeyond, 0) << d;
  if (d.pixelsBeyond != 0) {
    const std::string name = std::string("vst3view-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    WritePPM(name + "-window.ppm", shot);
    WritePPM(name + "-headless.ppm", want);
  }
}

}  // namespace viewtest
