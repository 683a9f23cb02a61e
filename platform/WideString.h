#pragma once
// UTF-16 text helpers shared by both platforms. WCHAR is wchar_t on Windows
// and char16_t on Linux; WSTR("text") is a literal of that type on both.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

#ifdef _WIN32
#define PLATFORM_WSTR_(text) L##text
#else
#define PLATFORM_WSTR_(text) u##text
#endif
#define WSTR(text) PLATFORM_WSTR_(text)

namespace Platform {

using WString = std::basic_string<WCHAR>;
using WStringView = std::basic_string_view<WCHAR>;

// Characters before the terminator; 0 for null.
size_t WStrLen(const WCHAR* text);

// Copies at most capacity - 1 characters of source and terminates; returns the
// characters copied. Nothing is written when capacity is 0; null copies as empty.
size_t WStrCopy(WCHAR* target, size_t capacity, const WCHAR* source);

// Three-way comparisons by UTF-16 unit; null compares as the empty text.
int WStrCmp(const WCHAR* a, const WCHAR* b);
// As WStrCmp after folding ASCII and Latin-1 letters to upper case.
int WStrICmp(const WCHAR* a, const WCHAR* b);
WCHAR WCharUpper(WCHAR c);

// Decimal text of a number.
WString WStrFromInt64(int64_t value);
WString WStrFromUInt64(uint64_t value);
// printf's "%f" of a double.
WString WStrFromDouble(double value);

// Reads optional blanks, an optional sign and decimal digits; values beyond
// the 64-bit range saturate. False (value untouched) when no digit follows.
bool WStrToInt64(const WCHAR* text, int64_t& value);
// Reads a decimal floating-point number; false when there is none.
bool WStrToDouble(const WCHAR* text, double& value);

// printf-style formatting into UTF-16, the same on both platforms. %s and
// %c take wide text and characters (WCHAR); the integer conversions
// (d i u o x X) take the length prefixes h, l (32-bit on both), ll, I64,
// I32 and z; f F e E g G a A take a double; %% is a percent sign. Flags,
// width and precision (also as *) work as in printf. An unknown
// conversion is copied as it stands.
WString WFormatV(const WCHAR* format, va_list args);
WString WFormat(const WCHAR* format, ...);

// UTF-8 <-> UTF-16 (unpaired surrogates and malformed bytes become U+FFFD).
std::string Utf8FromWide(WStringView text);
WString WideFromUtf8(std::string_view text);

}  // namespace Platform
