// IPlugConstants.h — small enumerations and constants shared by the framework layers.
#pragma once

#include <cstdint>

// Who changed a parameter; passed with the three-argument OnParamChange.
enum EParamSource {
  kReset = 0,         // initialisation pass of a host wrapper
  kHost = 1,          // host automation or a host's parameter update
  kPresetRecall = 2,  // state restore
  kUI = 3,            // an edit made in the editor
  kDelegate = 4,
  kRecompile = 5,
  kUnknown = 6,
};

// Direction of a bus.
enum ERoute { kInput = 0, kOutput = 1 };

// Sample type of ProcessBlock: the voice renders in double precision.
using sample = double;

// The host sample rates a plug-in is run at, in hertz: 8 kHz and up, below 2^31 (the voice keeps
// its rate in whole 32-bit hertz). Wrappers refuse any other rate and keep the one they had.
constexpr double kMinSampleRate = 8000.0;
constexpr double kMaxSampleRateBound = 2147483648.0;  // 2^31, itself refused
constexpr bool IsServedSampleRate(double rate) { return rate >= kMinSampleRate && rate < kMaxSampleRateBound; }

constexpr int kNoParameter = -1;
constexpr int kNoTag = -1;

// A four-character code packed into 32 bits, the first character in the most significant byte.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
