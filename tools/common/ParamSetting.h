// ParamSetting.h — how the command-line tools read numbers and "--set NAME=VALUE": one reading,
// one set of messages, for the renderer and the snapshot tool alike.
//
// A setting names a parameter (in any case) and gives a plain value that the parameter takes: a
// number within its range, and a whole one for a whole-number parameter. Anything else is refused
// with one line:
//   --set takes NAME=VALUE, not 'Cutoff'
//   unknown parameter 'Squelch' (parameters: Tune, Waveform, Cutoff, ...)
//   value of Decay is not a number: 'slow'                      (also 'nan', 'inf', '')
//   Cutoff=0.51 is out of range: Cutoff takes 0.02 to 0.5       (also 1e400, beyond any number)
//   Waveform=1.5 is out of range: Waveform takes whole numbers 1 to 2
//   Tune=1e-400 is too close to 0 to hold: Tune takes 0 to 2    (nearer 0 than a number can be)
#pragma once

#include <string>
#include <vector>

namespace vesk::tools {

// What reading a whole text as a number gave.
enum class NumberText {
  kNumber,      // a finite number, held exactly as far as doubles go
  kNotANumber,  // empty, leading space, trailing text, or nan/inf
  kTooLarge,    // a number beyond the largest double (1e400)
  kTooSmall,    // a number other than 0 too near 0 to be held (1e-400), or held only with
                // lost digits (1e-310)
};
// The whole text, as strtod reads it (decimal or hexadecimal, with an exponent or not), with
// nothing before or after. value is set for kNumber only.
NumberText ReadNumber(const std::string& text, double& value);
// True for kNumber.
bool ParseNumber(const std::string& text, double& value);

// A parameter as a tool sees it.
struct SettableParam {
  std::string name;
  double minValue = 0.0;
  double maxValue = 1.0;
  bool isInteger = false;  // takes whole values only
};

// A "--set" argument split at its first '=', as given.
struct ParamSetting {
  std::string name;
  std::string value;
};

// Splits "NAME=VALUE"; false with the reason when there is no '=' or no name.
bool SplitParamSetting(const std::string& text, ParamSetting& setting, std::string& error);

// The index of the named parameter and the value it is set to; false with the reason.
bool ResolveParamSetting(const ParamSetting& setting, const std::vector<SettableParam>& params, int& index,
                         double& value, std::string& error);

}  // namespace vesk::tools
