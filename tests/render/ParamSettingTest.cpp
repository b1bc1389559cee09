// How the tools read numbers and "--set NAME=VALUE" (ParamSetting): one reading and one wording
// for the renderer and the snapshot tool. Before, the two disagreed: the snapshot tool rounded
// "Waveform=1.5" where the renderer refused it, an exponent beyond a double ("1e-400") was called
// "not a number", and an unknown name was worded two ways.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ParamSetting.h"

namespace vesk::tools {
namespace {

struct NumberCase {
  const char* text;
  NumberText kind;
  double value;  // for kNumber
};
constexpr NumberCase kNumberCases[] = {
  {"0.25", NumberText::kNumber, 0.25},
  {"-3", NumberText::kNumber, -3.0},
  {"1e3", NumberText::kNumber, 1000.0},
  {"0x1p-2", NumberText::kNumber, 0.25},                     // strtod's hexadecimal form
  {"0e-400", NumberText::kNumber, 0.0},                      // exactly 0, whatever the exponent
  {"2.2250738585072014e-308", NumberText::kNumber, 2.2250738585072014e-308},  // the smallest normal
  {"", NumberText::kNotANumber, 0.0},
  {" 1", NumberText::kNotANumber, 0.0},                      // strtod would skip the space
  {"1 ", NumberText::kNotANumber, 0.0},
  {"0.2x", NumberText::kNotANumber, 0.0},
  {"slow", NumberText::kNotANumber, 0.0},
  {"nan", NumberText::kNotANumber, 0.0},
  {"inf", NumberText::kNotANumber, 0.0},
  {"-infinity", NumberText::kNotANumber, 0.0},
  {"1e400", NumberText::kTooLarge, 0.0},
  {"-1e400", NumberText::kTooLarge, 0.0},
  {"1e-400", NumberText::kTooSmall, 0.0},
  {"-1e-400", NumberText::kTooSmall, 0.0},
  {"1e-310", NumberText::kTooSmall, 0.0},                    // held, but with digits lost
};

TEST(ReadNumber, TellsNumbersFromTextAndFromExponentsBeyondADouble) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    double value = -99.0;
    EXPECT_EQ(ReadNumber(c.text, value), c.kind);
    EXPECT_EQ(ParseNumber(c.text, value), c.kind == NumberText::kNumber);
    if (c.kind == NumberText::kNumber) {
      EXPECT_EQ(value, c.value);  // read, not computed
    }
  }
}

// The plug-in's kinds of range: one reaching 0, one kept away from it, a whole-number one; and a
// range below 0.
const std::vector<SettableParam> kParams = {
  {"Tune", 0.0, 2.0, false},
  {"Waveform", 1.0, 2.0, true},
  {"Cutoff", 0.02, 0.5, false},
  {"Offset", -1.0, -0.5, false},
};

struct SettingCase {
  const char* text;
  int index;          // -1: refused
  double value;
  const char* error;  // the whole message when refused
};
constexpr SettingCase kSettingCases[] = {
  // taken: names in any case, range ends included, whole values of a whole-number parameter
  {"Cutoff=0.2", 2, 0.2, ""},
  {"cUTOFF=0.02", 2, 0.02, ""},
  {"Cutoff=0.5", 2, 0.5, ""},
  {"Tune=0", 0, 0.0, ""},
  {"Waveform=2", 1, 2.0, ""},
  {"Waveform=2.0", 1, 2.0, ""},
  {"Offset=-0.75", 3, -0.75, ""},
  // the text
  {"Cutoff", -1, 0, "--set takes NAME=VALUE, not 'Cutoff'"},
  {"=0.2", -1, 0, "--set takes NAME=VALUE, not '=0.2'"},
  {"", -1, 0, "--set takes NAME=VALUE, not ''"},
  // the name
  {"Squelch=1", -1, 0, "unknown parameter 'Squelch' (parameters: Tune, Waveform, Cutoff, Offset)"},
  {"Cut off=0.2", -1, 0, "unknown parameter 'Cut off' (parameters: Tune, Waveform, Cutoff, Offset)"},
  // the value
  {"Cutoff=slow", -1, 0, "value of Cutoff is not a number: 'slow'"},
  {"Cutoff=", -1, 0, "value of Cutoff is not a number: ''"},
  {"Cutoff=nan", -1, 0, "value of Cutoff is not a number: 'nan'"},
  {"Cutoff=0.2=0.3", -1, 0, "value of Cutoff is not a number: '0.2=0.3'"},
  {"Cutoff=0.51", -1, 0, "Cutoff=0.51 is out of range: Cutoff takes 0.02 to 0.5"},
  {"Cutoff=0.019", -1, 0, "Cutoff=0.019 is out of range: Cutoff takes 0.02 to 0.5"},
  {"Waveform=1.5", -1, 0, "Waveform=1.5 is out of range: Waveform takes whole numbers 1 to 2"},
  {"Waveform=3", -1, 0, "Waveform=3 is out of range: Waveform takes whole numbers 1 to 2"},
  // exponents beyond a double: out of range where the range says so, else too near 0 to hold
  {"Cutoff=1e400", -1, 0, "Cutoff=1e400 is out of range: Cutoff takes 0.02 to 0.5"},
  {"Tune=-1e400", -1, 0, "Tune=-1e400 is out of range: Tune takes 0 to 2"},
  {"Cutoff=1e-400", -1, 0, "Cutoff=1e-400 is out of range: Cutoff takes 0.02 to 0.5"},
  {"Offset=-1e-400", -1, 0, "Offset=-1e-400 is out of range: Offset takes -1 to -0.5"},
  {"Waveform=1e-400", -1, 0, "Waveform=1e-400 is out of range: Waveform takes whole numbers 1 to 2"},
  {"Tune=1e-400", -1, 0, "Tune=1e-400 is too close to 0 to hold: Tune takes 0 to 2"},
  {"Tune=1e-310", -1, 0, "Tune=1e-310 is too close to 0 to hold: Tune takes 0 to 2"},
};

TEST(ParamSetting, TakesAValueOfTheParameterOrSaysWhyNot) {
  for (const SettingCase& c : kSettingCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    ParamSetting setting;
    std::string error;
    int index = -1;
    double value = -99.0;
    const bool taken = SplitParamSetting(c.text, setting, error) &&
                       ResolveParamSetting(setting, kParams, index, value, error);
    EXPECT_EQ(taken, c.index >= 0);
    if (c.index >= 0) {
      EXPECT_EQ(index, c.index);
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(value, -99.0);  // a refused setting leaves the value alone
    }
  }
}

}  // namespace
}  // namespace vesk::tools
