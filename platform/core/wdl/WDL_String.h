// WDL_String.h — a small owning, growable text buffer (UTF-8), always terminated.
#pragma once

#include <cstdarg>
#include <string>

class WDL_String {
public:
  WDL_String() = default;
  WDL_String(const char* text) { Set(text); }  // NOLINT: implicit, as the framework's
  WDL_String(const WDL_String&) = default;
  WDL_String& operator=(const WDL_String&) = default;

  void Set(const char* text) { mText = text ? text : ""; }
  void Append(const char* text) { if (text) mText += text; }
  void SetFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));
  const char* Get() const { return mText.c_str(); }
  int GetLength() const { return static_cast<int>(mText.size()); }

private:
  std::string mText;
};
