// ParamSetting.cpp — numbers and "--set NAME=VALUE" for the command-line tools.
#include "ParamSetting.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vesk::tools {
namespace {

// Each byte goes through tolower as an unsigned char, because a negative char value passed to
// tolower is undefined; this is the only case folding that names are compared with.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// %g gives six significant digits and drops trailing zeros, so a bound of 0.02 reads "0.02" and 2
// reads "2".
std::string Format(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

NumberText ReadNumber(const std::string& text, double& value) {
  // strtod would skip leading white space on its own, so " 5" is refused here; trailing text is
  // caught by the end check below.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return NumberText::kNotANumber;
  // strtod sets errno only on a range error and never clears it, so it must be zeroed first for
  // the ERANGE test to mean this call.
  errno = 0;
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return NumberText::kNotANumber;
  // strtod reads "nan" and "inf" as numbers; to a person they are not.
  if (std::isnan(read) || (std::isinf(read) && errno != ERANGE)) return NumberText::kNotANumber;
  // Overflow returns ±HUGE_VAL, at least DBL_MIN in size, so 1e400 is kTooLarge; 1e-400 gives 0
  // and 1e-310 a subnormal, both below DBL_MIN, so kTooSmall.
  if (errno == ERANGE) return std::fabs(read) >= DBL_MIN ? NumberText::kTooLarge : NumberText::kTooSmall;
  value = read;
  return NumberText::kNumber;
}

bool ParseNumber(const std::string& text, double& value) { return ReadNumber(text, value) == NumberText::kNumber; }

bool SplitParamSetting(const std::string& text, ParamSetting& setting, std::string& error) {
  // The first '=' splits, so "Gain=a=b" gives the value "a=b"; an empty value passes here and is
  // refused later as not a number.
  const size_t at = text.find('=');
  if (at == std::string::npos || at == 0) {
    error = "--set takes NAME=VALUE, not '" + text + "'";
    return false;
  }
  setting.name = text.substr(0, at);
  setting.value = text.substr(at + 1);
  return true;
}

bool ResolveParamSetting(const ParamSetting& setting, const std::vector<SettableParam>& params, int& index,
                         double& value, std::string& error) {
  index = -1;
  const std::string wanted = Lower(setting.name);
  // The loop stops at the first match, so names differing only in case resolve to the earliest.
  for (size_t i = 0; i < params.size() && index < 0; ++i)
    if (Lower(params[i].name) == wanted) index = static_cast<int>(i);
  if (index < 0) {
    std::string names;
    for (const SettableParam& p : params) names += (names.empty() ? "" : ", ") + p.name;
    error = "unknown parameter '" + setting.name + "' (parameters: " + names + ")";
    return false;
  }

  const SettableParam& p = params[static_cast<size_t>(index)];
  const std::string given = p.name + "=" + setting.value;
  const std::string range = p.name + " takes " + (p.isInteger ? "whole numbers " : "") + Format(p.minValue) +
                            " to " + Format(p.maxValue);
  double read = 0.0;
  switch (ReadNumber(setting.value, read)) {
    case NumberText::kNotANumber:
      error = "value of " + p.name + " is not a number: '" + setting.value + "'";
      return false;
    case NumberText::kTooLarge:
      error = given + " is out of range: " + range;
      return false;
    case NumberText::kTooSmall:
      // Nearer 0 than any number held: out of a range that keeps away from 0, else not a value
      // that can be given.
      error = given + (p.minValue > 0.0 || p.maxValue < 0.0 || p.isInteger ? " is out of range: "
                                                                           : " is too close to 0 to hold: ") + range;
      return false;
    case NumberText::kNumber:
      break;
  }
  // The floor test refuses fractions for whole-number parameters: Waveform=1.5 has floor 1, which
  // differs, so it is out of range.
  if (read < p.minValue || read > p.maxValue || (p.isInteger && read != std::floor(read))) {
    error = given + " is out of range: " + range;
    return false;
  }
  value = read;
  return true;
}

}  // namespace vesk::tools
