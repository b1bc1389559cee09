// Test entry point. "--bless" rewrites the golden renders instead of running the tests.
#include <gtest/gtest.h>

#include <cstring>

namespace vesk::render::test {
int BlessGoldenRenders();  // GoldenRenderTest.cpp
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--bless") == 0) return vesk::render::test::BlessGoldenRenders();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
