// IGraphicsWinApi.h — <windows.h> for the drawing layer's Windows sources: lean, without the min
// and max macros, and without the LoadBitmap and DrawText macros, which would rename the drawing
// layer's methods of those names; and the UTF-8 to UTF-16 conversion for the W functions.
#pragma once

#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef LoadBitmap
#undef DrawText

// The UTF-16 form of a UTF-8 text, as the W functions take it; empty when the text is not valid
// UTF-8 (or empty).
inline std::wstring WidenUTF8(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n) - 1);
  return wide;
}
