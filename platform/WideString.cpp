/*
 * Measures, copies, compares, parses and formats UTF-16 text and converts it to and from UTF-8,
 * keeping no state between calls. Numbers are printed by snprintf and floating-point ones read by
 * strtod, both in narrow text, with Widen and NarrowAscii carrying the characters across; decimal
 * integers are read straight from the UTF-16 units. WFormat hands its arguments to WFormatV, which
 * walks the format once and takes each argument as its directive is met. The two UTF-8 converters
 * take views with explicit lengths, so an embedded zero is converted like other characters.
 */
#include "platform/WideString.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Platform {

size_t WStrLen(const WCHAR* text) {
    if (text == nullptr) {
        return 0;
    }
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

size_t WStrCopy(WCHAR* target, size_t capacity, const WCHAR* source) {
    if (target == nullptr || capacity == 0) {
        return 0;
    }
    size_t n = 0;
    if (source != nullptr) {
        // The bound n + 1 < capacity keeps one unit for the terminator: with capacity 4, "abcdef"
        // becomes "abc" and 3 is returned.
        while (n + 1 < capacity && source[n] != 0) {
            target[n] = source[n];
            ++n;
        }
    }
    target[n] = 0;
    return n;
}

WCHAR WCharUpper(WCHAR c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<WCHAR>(c - ('a' - 'A'));
    }
    // Latin-1 small letters lie 0x20 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the
    // division sign, not a letter, and 0xFF stays unchanged because its capital lies outside
    // Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<WCHAR>(c - 0x20);
    }
    return c;
}

namespace {

// Serves both the exact and the case-folding comparison; fold is applied to both sides unit by
// unit. When one text is the start of the other, the shorter sorts first, since its terminator 0
// is below the unit it meets.
template <typename Fold>
int Compare(const WCHAR* a, const WCHAR* b, Fold fold) {
    static const WCHAR kEmpty[1] = {0};
    a = a != nullptr ? a : kEmpty;
    b = b != nullptr ? b : kEmpty;
    for (;; ++a, ++b) {
        const auto ca = static_cast<uint16_t>(fold(*a));
        const auto cb = static_cast<uint16_t>(fold(*b));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            return 0;
        }
    }
}

// Each byte becomes one unit without decoding, so the input must be non-null, terminated ASCII.
WString Widen(const char* ascii) {
    WString out;
    for (; *ascii != 0; ++ascii) {
        out.push_back(static_cast<WCHAR>(*ascii));
    }
    return out;
}

// The ASCII digits, sign and number characters of text, narrowed; stops at
// the first character outside ASCII.
std::string NarrowAscii(const WCHAR* text) {
    std::string out;
    for (; text != nullptr && *text != 0 && static_cast<uint16_t>(*text) < 0x80; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

}  // namespace

int WStrCmp(const WCHAR* a, const WCHAR* b) {
    return Compare(a, b, [](WCHAR c) { return c; });
}

int WStrICmp(const WCHAR* a, const WCHAR* b) { return Compare(a, b, WCharUpper); }

WString WStrFromInt64(int64_t value) {
    // The longest result, -9223372036854775808, needs 20 characters and a terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return Widen(buffer);
}

WString WStrFromUInt64(uint64_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64, value);
    return Widen(buffer);
}

WString WStrFromDouble(double value) {
    char buffer[400];  // "%f" of the largest double has 309 digits before the point
    // Sign, 309 digits, point, six decimals and terminator come to 318 characters at most.
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return Widen(buffer);
}

bool WStrToInt64(const WCHAR* text, int64_t& value) {
    if (text == nullptr) {
        return false;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (*text < '0' || *text > '9') {
        return false;
    }
    // Accumulate the magnitude, saturating at the bound of the sign.
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const auto digit = static_cast<uint64_t>(*text - '0');
        // Testing before multiplying keeps the product from wrapping. With limit
        // 9223372036854775807 and magnitude 922337203685477580, a digit 7 still fits exactly; a
        // digit 8 lowers the bound to 922337203685477579, so the result becomes limit and stays
        // there for further digits.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become the lowest int64_t, which
    // has no positive counterpart.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool WStrToDouble(const WCHAR* text, double& value) {
    // Null narrows to an empty text, in which strtod finds no number, so the result is false. Text
    // after a number is ignored: "1.5 dB" gives 1.5.
    const std::string narrow = NarrowAscii(text);
    char* end = nullptr;
    const double parsed = std::strtod(narrow.c_str(), &end);
    if (end == narrow.c_str()) {
        return false;
    }
    value = parsed;
    return true;
}

namespace {

// Pads text to width (left-aligned when leftAlign), in place.
void Pad(WString& text, int width, bool leftAlign, WCHAR fill) {
    // A width of -1 means none was given. Text already as wide as asked is left whole; width never
    // cuts.
    if (width <= 0 || text.size() >= static_cast<size_t>(width)) return;
    const size_t missing = static_cast<size_t>(width) - text.size();
    if (leftAlign) {
        text.append(missing, ' ');
    } else {
        text.insert(0, missing, fill);
    }
}

}  // namespace

WString WFormatV(const WCHAR* format, va_list args) {
    WString out;
    if (format == nullptr) return out;
    for (const WCHAR* p = format; *p != 0; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        // start remembers the percent sign, so that an unknown directive can be copied out whole
        // after p has moved through it.
        const WCHAR* start = p++;
        std::string flags;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') flags.push_back(static_cast<char>(*p++));
        int width = -1;
        if (*p == '*') {
            width = va_arg(args, int);
            // A negative width argument asks for left alignment, as in printf: -8 becomes the flag
            // '-' and width 8.
            if (width < 0) {
                flags.push_back('-');
                width = -width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') width = (width < 0 ? 0 : width * 10) + (*p++ - '0');
        }
        // -1 stands for no precision, while a lone point means 0. A negative value taken through *
        // also counts as none, because both later uses test for precision >= 0.
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
            }
        }
        enum class Length { Int, Short, Long, LongLong, Size } length = Length::Int;
        if (*p == 'h') {
            length = Length::Short;
            ++p;
            if (*p == 'h') ++p;
        } else if (*p == 'l') {
            length = Length::Long;
            ++p;
            if (*p == 'l') {
                length = Length::LongLong;
                ++p;
            }
        } else if (*p == 'I' && p[1] == '6' && p[2] == '4') {
            length = Length::LongLong;
            p += 3;
        } else if (*p == 'I' && p[1] == '3' && p[2] == '2') {
            length = Length::Long;
            p += 3;
        } else if (*p == 'z') {
            length = Length::Size;
            ++p;
        }
        const WCHAR conversion = *p;
        const bool leftAlign = flags.find('-') != std::string::npos;
        // The directive is rebuilt in narrow text with each * already replaced by its number, so
        // snprintf needs only the value itself as argument.
        std::string spec(1, '%');
        spec.append(flags);
        if (width >= 0) spec.append(std::to_string(width));
        if (precision >= 0) {
            spec.push_back('.');
            spec.append(std::to_string(precision));
        }
        char buffer[512];
        switch (conversion) {
            case '%':
                out.push_back('%');
                break;
            case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': {
                const bool isSigned = conversion == 'd' || conversion == 'i';
                // The value is widened to long long whatever length the format named, so the
                // rebuilt directive has to say ll.
                spec += "ll";
                spec.push_back(static_cast<char>(conversion));
                long long value = 0;
                switch (length) {
                    case Length::LongLong: value = va_arg(args, long long); break;
                    case Length::Size: value = static_cast<long long>(va_arg(args, size_t)); break;
                    case Length::Long:  // 32 bits, as on Windows
                    case Length::Int:
                    case Length::Short: {
                        // A short passed through an ellipsis is promoted to int, so it is read as
                        // int and then narrowed: %hu with -1 prints 65535.
                        const int raw = va_arg(args, int);
                        if (length == Length::Short) {
                            value = isSigned ? static_cast<short>(raw) : static_cast<unsigned short>(raw);
                        } else {
                            // Going through unsigned prevents sign extension: %x with -1 prints
                            // ffffffff rather than sixteen f digits.
                            value = isSigned ? static_cast<long long>(raw) : static_cast<long long>(static_cast<unsigned>(raw));
                        }
                        break;
                    }
                }
                std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
                out += Widen(buffer);
                break;
            }
            case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
                spec.push_back(static_cast<char>(conversion));
                std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, double));
                out += Widen(buffer);
                break;
            }
            case 'c': {
                WString text(1, static_cast<WCHAR>(va_arg(args, int)));
                Pad(text, width, leftAlign, ' ');
                out += text;
                break;
            }
            case 's': {
                const WCHAR* arg = va_arg(args, const WCHAR*);
                WString text = arg != nullptr ? WString(arg) : WString(WSTR("(null)"));
                // Precision cuts before width pads, so %5.3s of "abcdef" gives two blanks and
                // "abc". The argument must be terminated even when a precision is given, because
                // it is copied whole first.
                if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(precision);
                Pad(text, width, leftAlign, ' ');
                out += text;
                break;
            }
            default:
                // Not a conversion this formatter knows: keep the text as written.
                out.append(start, (conversion == 0 ? p : p + 1) - start);
                break;
        }
        // The format ended inside a directive, so p is on the terminator and the loop's ++p would
        // step past it. "50%" comes out unchanged.
        if (conversion == 0) break;
    }
    return out;
}

WString WFormat(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    WString out = WFormatV(format, args);
    va_end(args);
    return out;
}

std::string Utf8FromWide(WStringView text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint16_t>(text[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits above the 0x10000 base: D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = 0x1F600. The extra ++i skips the low half just used.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A surrogate still here had no partner, including a high one at the very end of the text.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

WString WideFromUtf8(std::string_view text) {
    WString out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t extra = 0;
        // The smallest code point that needs this sequence length; 0 marks a single byte, which
        // skips the range check below.
        uint32_t minimum = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F, extra = 1, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F, extra = 2, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07, extra = 3, minimum = 0x10000;
        } else {
            extra = 0, cp = 0xFFFD;
        }
        size_t used = 1;
        for (size_t k = 0; k < extra; ++k) {
            // The byte that breaks the sequence is not counted in used, so it is decoded afresh:
            // E2 82 41 gives one U+FFFD and then "A".
            if (i + used >= text.size() || (static_cast<uint8_t>(text[i + used]) & 0xC0) != 0x80) {
                cp = 0xFFFD;
                extra = 0;
                break;
            }
            cp = (cp << 6) | (static_cast<uint8_t>(text[i + used]) & 0x3F);
            ++used;
        }
        // Rejects overlong forms, values past Unicode's end and encoded surrogates. C0 80 decodes
        // to 0, below the minimum 0x80, and becomes a single U+FFFD.
        if (minimum != 0 && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            cp = 0xFFFD;
        }
        i += used;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // The remaining 20 bits are split in two: 0x1F600 leaves 0xF600, giving D83D and DE00.
            out.push_back(static_cast<WCHAR>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<WCHAR>(cp));
        }
    }
    return out;
}

}  // namespace Platform
