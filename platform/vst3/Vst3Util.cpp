// Vst3Util.cpp — text conversions for the VST 3 layer's fixed-size fields.
#include "Vst3Util.h"

#include <algorithm>

namespace vst3 {

// Clears all n bytes first, so the result is always terminated and zero-padded, then copies at
// most n-1 bytes. For example, n=4 with "hello" gives "hel\0".
void CopyText(char8* dest, int n, const char* text) {
  if (dest == nullptr || n <= 0) return;
  std::memset(dest, 0, static_cast<size_t>(n));
  if (text == nullptr) return;
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(n - 1));
  std::memcpy(dest, text, length);
}

// A null text converts as an empty string, leaving dest all zeros. Truncation to n-1 happens after
// conversion, counted in UTF-16 units.
void CopyText(char16* dest, int n, const char* text) {
  CopyText(dest, n, ToUtf16(text ? text : "").c_str());
}

void CopyText(char16* dest, int n, const char16* text) {
  if (dest == nullptr || n <= 0) return;
  std::fill(dest, dest + n, u'\0');
  if (text == nullptr) return;
  for (int i = 0; i < n - 1 && text[i] != u'\0'; ++i) dest[i] = text[i];
}

// Decodes UTF-8 one code point at a time. The lead byte sets how many continuation bytes follow
// and keeps only its own payload bits.
std::u16string ToUtf16(const char* text) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (s != nullptr && *s != 0) {
    char32_t c = *s++;
    int more = 0;
    if (c >= 0xF0) { c &= 0x07; more = 3; }
    else if (c >= 0xE0) { c &= 0x0F; more = 2; }
    else if (c >= 0xC0) { c &= 0x1F; more = 1; }
    else if (c >= 0x80) { c = 0xFFFD; }  // stray continuation byte
    // Only bytes of the form 10xxxxxx are consumed. A byte that breaks a sequence is left in place
    // and decoded on the next pass.
    for (; more > 0 && (*s & 0xC0) == 0x80; --more) c = (c << 6) | (*s++ & 0x3F);
    // For example, E2 82 followed by 'A' leaves more at 1: the sequence yields U+FFFD and 'A' is
    // still decoded.
    if (more > 0) c = 0xFFFD;  // truncated sequence
    // Code points above the BMP become surrogate pairs. For U+1F600: 0xF600 gives high 0xD83D and
    // low 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16>(c));
    }
  }
  return out;
}

std::string ToUtf8(const char16* text, int n) {
  std::string out;
  for (int i = 0; text != nullptr && i < n && text[i] != u'\0'; ++i) {
    char32_t c = text[i];
    // A high surrogate is joined with a following low surrogate only if that unit still lies
    // within n. A lone surrogate falls through to the three-byte form.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // Encodes in one to four bytes by range. For example, U+00E9 becomes C3 A9.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace vst3
