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
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<WCHAR>(c - 0x20);
    }
    return c;
}

namespace {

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
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool WStrToDouble(const WCHAR* text, double& value) {
    const std::string narrow = NarrowAscii(text);
    char* end = nullptr;
    const double parsed = std::strtod(narrow.c_str(), &end);
    if (end == narrow.c_str()) {
        return false;
    }
    value = parsed;
    return true;
}

std::string Utf8FromWide(WStringView text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint16_t>(text[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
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
            if (i + used >= text.size() || (static_cast<uint8_t>(text[i + used]) & 0xC0) != 0x80) {
                cp = 0xFFFD;
                extra = 0;
                break;
            }
            cp = (cp << 6) | (static_cast<uint8_t>(text[i + used]) & 0x3F);
            ++used;
        }
        if (minimum != 0 && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            cp = 0xFFFD;
        }
        i += used;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<WCHAR>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<WCHAR>(cp));
        }
    }
    return out;
}

}  // namespace Platform
