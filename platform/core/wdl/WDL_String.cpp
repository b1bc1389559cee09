/*
 * Builds printf-style text into the string, cut to at most maxLength bytes; a non-positive
 * maxLength or a null format gives empty text.
 */
#include "WDL_String.h"

#include <cstdio>
#include <vector>

namespace {
std::string Format(int maxLength, const char* format, va_list args) {
  if (maxLength <= 0 || format == nullptr) return {};
  std::vector<char> buffer(static_cast<size_t>(maxLength) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return buffer.data();
}
}  // namespace

void WDL_String::SetFormatted(int maxLength, const char* format, ...) {
  va_list args;
  va_start(args, format);
  mText = Format(maxLength, format, args);
  va_end(args);
}

