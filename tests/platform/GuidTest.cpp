/*
 * Checks GUID constants, comparison and conversion to and from text, all against one sample value.
 * The constant is first pinned field by field and byte by byte, and the later tests then use it as
 * the known answer. Both the runtime conversion functions and the parser used for constants are
 * covered.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Platform.h"

namespace {

PLATFORM_DEFINE_GUID(kSample, "{7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F53}");

TEST(GuidTest, TextConstantHasTheWindowsLayout) {
    EXPECT_EQ(kSample.Data1, 0x7A41C9E2u);
    EXPECT_EQ(kSample.Data2, 0x35B8u);
    EXPECT_EQ(kSample.Data3, 0x4D6Fu);
    // The last two text groups keep their order in Data4: 9E02 fills the first two bytes and the
    // final group the other six.
    const uint8_t tail[8] = {0x9E, 0x02, 0xB4, 0xC7, 0xD1, 0x8A, 0x6F, 0x53};
    EXPECT_EQ(std::memcmp(kSample.Data4, tail, 8), 0);
    // Little-endian bytes in memory, as the stream images store them.
    const uint8_t bytes[16] = {0xE2, 0xC9, 0x41, 0x7A, 0xB8, 0x35, 0x6F, 0x4D,
                               0x9E, 0x02, 0xB4, 0xC7, 0xD1, 0x8A, 0x6F, 0x53};
    EXPECT_EQ(std::memcmp(&kSample, bytes, 16), 0);
}

TEST(GuidTest, EqualityComparesAllSixteenBytes) {
    GUID other = kSample;
    EXPECT_TRUE(IsEqualGUID(other, kSample));
    EXPECT_TRUE(other == kSample);
    // Flips one bit in the very last byte, which a comparison that stopped early would miss.
    other.Data4[7] ^= 1;
    EXPECT_FALSE(IsEqualGUID(other, kSample));
    EXPECT_TRUE(other != kSample);
}

TEST(GuidTest, TextRoundTrip) {
    // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) and a terminator; the returned
    // 39 counts the terminator too.
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(Platform::WString(text), Platform::WString(WSTR("{7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F53}")));
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(text, &parsed), S_OK);
    EXPECT_TRUE(parsed == kSample);
}

TEST(GuidTest, LowerCaseTextParses) {
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(WSTR("{7a41c9e2-35b8-4d6f-9e02-b4c7d18a6f53}"), &parsed), S_OK);
    EXPECT_TRUE(parsed == kSample);
}

TEST(GuidTest, ShortBufferWritesNothing) {
    // One character too few: the text would fit but not its terminator, so the result is 0 and the
    // buffer keeps its 'x'.
    OLECHAR text[38] = {'x'};
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);
    EXPECT_EQ(text[0], 'x');
}

TEST(GuidTest, MalformedTextIsRefused) {
    // In order: no text, no braces, a digit short, a digit too many, trailing text, a wrong
    // separator, a letter beyond F and a hyphen one place late.
    const OLECHAR* cases[] = {
        WSTR(""),
        WSTR("7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F53"),
        WSTR("{7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F5}"),
        WSTR("{7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F533}"),
        WSTR("{7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F53}x"),
        WSTR("{7A41C9E2+35B8-4D6F-9E02-B4C7D18A6F53}"),
        WSTR("{7A41C9EG-35B8-4D6F-9E02-B4C7D18A6F53}"),
        WSTR("{7A41C9E2-35B84-D6F-9E02-B4C7D18A6F53}"),
    };
    for (const OLECHAR* text : cases) {
        // Starts as the sample rather than zeros, so an output cleared on refusal would fail the
        // check below.
        CLSID parsed = kSample;
        EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING) << Platform::Utf8FromWide(text);
#ifndef _WIN32
        // Ours leaves the output alone; Windows' own may write part of it before refusing.
        EXPECT_TRUE(parsed == kSample);
#endif
    }
    EXPECT_EQ(CLSIDFromString(nullptr, nullptr), E_INVALIDARG);
}

TEST(GuidTest, CompileTimeParserRefusesBadText) {
    GUID g{};
    EXPECT_FALSE(Platform::ParseGuidText("{7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F5Z}", g));
    EXPECT_FALSE(Platform::ParseGuidText("[7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F53]", g));
    EXPECT_TRUE(Platform::ParseGuidText("{00000000-0000-0000-C000-000000000046}", g));
    EXPECT_TRUE(g == IID_IUnknown);
}

}  // namespace
