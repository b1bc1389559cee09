// Vst3PlatformAbi.h (Linux, macOS) — the values of the binary interface that differ per platform:
// result codes are small integers and identifiers keep each 32-bit word big-endian.
#pragma once

#include <cstdint>

namespace vst3 {

enum class ByteOrder { kNonCom, kCom };
inline constexpr ByteOrder kPlatformByteOrder = ByteOrder::kNonCom;

inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultTrue = kResultOk;
inline constexpr int32_t kResultFalse = 1;
inline constexpr int32_t kNoInterface = -1;
inline constexpr int32_t kInvalidArgument = 2;
inline constexpr int32_t kNotImplemented = 3;
inline constexpr int32_t kInternalError = 4;
inline constexpr int32_t kNotInitialized = 5;
inline constexpr int32_t kOutOfMemory = 6;

}  // namespace vst3
