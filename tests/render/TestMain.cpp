// Test entry point. "--bless" rewrites the golden renders instead of running the tests.
#include <gtest/gtest.h>

#include <cstring>

namespace vesk::render::test {
int BlessGoldenRenders();  // GoldenRenderTest.cpp; 1 when the program under test is not built
}

#ifndef VESK_HAS_GOLDEN_TEST
int vesk::render::test::BlessGoldenRenders() { return 1; }
#endif

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--bless") == 0) return vesk::render::test::BlessGoldenRenders();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
