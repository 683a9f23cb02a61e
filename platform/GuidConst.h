#pragma once
// GUID constants that read like their text form and compile the same on
// both platforms:
//
//   PLATFORM_DEFINE_GUID(IID_IThing, "{7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F53}");
//
// A malformed text is a compile error (the parse runs at compile time).

#include <cstddef>
#include <cstdint>

namespace Platform {

// Characters of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" without the terminator.
inline constexpr size_t kGuidTextLength = 38;

constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses exactly kGuidTextLength characters of the braced form; false (out
// untouched) on anything else.
template <typename GuidT>
constexpr bool ParseGuidText(const char* text, GuidT& out) {
    constexpr size_t kDashes[] = {9, 14, 19, 24};
    if (text[0] != '{' || text[kGuidTextLength - 1] != '}') return false;
    for (size_t dash : kDashes) {
        if (text[dash] != '-') return false;
    }
    uint8_t bytes[16] = {};
    size_t nibble = 0;
    for (size_t i = 1; i + 1 < kGuidTextLength; ++i) {
        if (i == kDashes[0] || i == kDashes[1] || i == kDashes[2] || i == kDashes[3]) continue;
        const int v = HexDigitValue(text[i]);
        if (v < 0) return false;
        bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | (v << ((nibble % 2) ? 0 : 4)));
        ++nibble;
    }
    if (nibble != 32) return false;
    GuidT g{};
    g.Data1 = static_cast<decltype(g.Data1)>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                                             (uint32_t{bytes[2]} << 8) | bytes[3]);
    g.Data2 = static_cast<decltype(g.Data2)>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<decltype(g.Data3)>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    out = g;
    return true;
}

template <typename GuidT>
consteval GuidT GuidFromText(const char (&text)[kGuidTextLength + 1]) {
    GuidT g{};
    if (!ParseGuidText(text, g)) {
        throw "malformed GUID text";  // only ever evaluated at compile time
    }
    return g;
}

}  // namespace Platform

#define PLATFORM_DEFINE_GUID(name, text) inline constexpr GUID name = ::Platform::GuidFromText<GUID>(text)
