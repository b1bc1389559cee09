// Vst3PlatformAbi.h (Windows) — the values of the binary interface that differ per platform:
// result codes are COM HRESULTs and identifiers use the GUID byte layout.
#pragma once

#include <cstdint>

namespace vst3 {

enum class ByteOrder { kNonCom, kCom };
inline constexpr ByteOrder kPlatformByteOrder = ByteOrder::kCom;

inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultTrue = kResultOk;
inline constexpr int32_t kResultFalse = 1;
inline constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002u);
inline constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t kInternalError = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kNotInitialized = static_cast<int32_t>(0x8000FFFFu);
inline constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);

}  // namespace vst3
