// Golden renders: the demo phrase (slides, accents, both waveforms, a filter sweep moved at block
// starts) summarised as its RMS level per 10 ms and its first samples, compared with the tables
// in tests/golden. Each table's second row holds the tolerance of each column.
//
// When a change of the sound is intended, rewrite the tables with
//   cmake --build <build folder> --target bless-render-golden
// then review the diff of tests/golden and listen to the render before committing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace vesk::render {
namespace {

namespace fs = std::filesystem;

struct GoldenRender {
  const char* file;  // in tests/golden
  std::vector<std::string> args;
};

// 44100 Hz with the usual block; 48000 Hz with an odd block, so that the rate-dependent
// coefficients and other block boundaries for the parameter moves are covered too.
const GoldenRender kGoldenRenders[] = {
  {"render-demo-44100.csv", {}},
  {"render-demo-48000-block100.csv", {"--rate", "48000", "--block", "100"}},
};

using Table = std::vector<std::vector<std::string>>;

Table ReadCsv(const std::string& path) {
  Table table;
  std::istringstream in(test::ReadFileText(path));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream cellsIn(line);
    while (std::getline(cellsIn, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    table.push_back(cells);
  }
  return table;
}

bool RenderTable(const GoldenRender& golden, const std::string& path, const fs::path& scratchDir,
                 std::string& error) {
  std::vector<std::string> args = golden.args;
  args.insert(args.end(), {"--analysis", path});
  const test::ProgramResult result = test::RunRenderer(args, scratchDir.string());
  error = result.err;
  return result.exitCode == 0;
}

class GoldenRenderTest : public ::testing::TestWithParam<GoldenRender> {};

TEST_P(GoldenRenderTest, MatchesTheGoldenTable) {
  const GoldenRender& golden = GetParam();
  const std::string goldenPath = std::string(VESK_GOLDEN_DIR) + "/" + golden.file;
  ASSERT_TRUE(fs::exists(goldenPath)) << goldenPath
                                      << " is missing; write it with the build target bless-render-golden";

  const fs::path dir = fs::temp_directory_path() / ("vesk-golden-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string renderedPath = (dir / golden.file).string();
  std::string error;
  ASSERT_TRUE(RenderTable(golden, renderedPath, dir, error)) << error;
  const Table want = ReadCsv(goldenPath), got = ReadCsv(renderedPath);
  fs::remove_all(dir);

  ASSERT_GE(want.size(), 3u);
  ASSERT_EQ(got.size(), want.size()) << "rows";
  ASSERT_EQ(got[0], want[0]) << "header";
  const std::vector<std::string>& tolerance = want[1];
  int failures = 0;
  for (size_t row = 2; row < want.size() && failures < 10; ++row) {
    ASSERT_EQ(got[row].size(), want[row].size()) << "row " << row;
    for (size_t col = 0; col < want[row].size(); ++col) {
      const std::string& w = want[row][col];
      const std::string& g = got[row][col];
      if (w.empty() || g.empty()) {
        EXPECT_EQ(g, w) << want[0][col] << " at row " << row;
        continue;
      }
      const double diff = std::abs(std::stod(g) - std::stod(w));
      if (!(diff <= std::stod(tolerance[col]))) {
        ADD_FAILURE() << want[0][col] << " at " << want[row][0] << " ms (row " << row << "): got " << g
                      << ", golden " << w << ", tolerance " << tolerance[col];
        ++failures;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, GoldenRenderTest, ::testing::ValuesIn(kGoldenRenders),
                         [](const ::testing::TestParamInfo<GoldenRender>& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace

namespace test {

int BlessGoldenRenders() {
  fs::create_directories(VESK_GOLDEN_DIR);
  const fs::path scratch = fs::temp_directory_path() / ("vesk-bless-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  int result = 0;
  for (const GoldenRender& golden : kGoldenRenders) {
    const std::string path = std::string(VESK_GOLDEN_DIR) + "/" + golden.file;
    std::string error;
    if (!RenderTable(golden, path, scratch, error)) {
      std::fprintf(stderr, "%s", error.c_str());
      result = 1;
      break;
    }
    std::printf("wrote %s\n", path.c_str());
  }
  fs::remove_all(scratch);
  return result;
}

}  // namespace test
}  // namespace vesk::render
