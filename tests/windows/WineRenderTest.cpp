// WineRenderTest.cpp — the Windows module's render of the demo, made under Wine by
// vesk_win_module_tests, against this build's Linux module rendering the same input.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DemoRender.h"

namespace {

TEST(WineRender, TheWindowsModuleRendersWhatTheLinuxModuleRenders) {
  std::vector<double> fromWindows, fromLinux;
  std::string error;
  // VESK_WINDOWS_RENDER names the file written by the Windows tests through --render-out.
  ASSERT_TRUE(vesk::wintest::ReadSamples(VESK_WINDOWS_RENDER, fromWindows, error)) << error;
  ASSERT_TRUE(vesk::wintest::RenderDemoThroughModule(VESK_NIMBO_BUNDLE, fromLinux, error)) << error;
  // A length mismatch stops the test before the loop indexes both vectors.
  ASSERT_EQ(fromWindows.size(), fromLinux.size());

  double peak = 0.0, largest = 0.0;
  size_t worst = 0, differing = 0;
  // Samples are interleaved stereo, so index i is frame i / 2 and channel i % 2, as reported in
  // the failure message.
  for (size_t i = 0; i < fromLinux.size(); ++i) {
    peak = std::max(peak, std::abs(fromLinux[i]));
    const double difference = std::abs(fromWindows[i] - fromLinux[i]);
    // Every difference above zero is counted, even within the tolerance, to show how many samples
    // are not bit-exact.
    if (difference > 0.0) ++differing;
    if (difference > largest) {
      largest = difference;
      worst = i;
    }
  }
  // The peak check keeps two silent renders from passing as a match.
  EXPECT_GT(peak, 0.1);
  EXPECT_LE(largest, 1e-9) << "largest difference " << largest << " at frame " << worst / 2 << " channel " << worst % 2
                           << "; " << differing << " of " << fromLinux.size() << " samples differ";
  // The figures are recorded as test properties so they appear in gtest's reports, and they are
  // also printed.
  RecordProperty("largest_difference", std::to_string(largest));
  RecordProperty("differing_samples", std::to_string(differing));
  std::printf("Windows and Linux renders: %zu samples, %zu differ, largest difference %.3g\n", fromLinux.size(), differing,
              largest);
}

}  // namespace
