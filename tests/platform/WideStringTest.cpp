/*
 * Checks the 16-bit string helpers in Platform: length, bounded copy, comparison, number
 * conversion, UTF-8 conversion and printf-style formatting. Most tests feed literal tables or edge
 * values to one helper and compare the result with a WSTR literal or with UTF-8 bytes. Null
 * pointers, full buffers, numeric limits and malformed text are included because callers rely on a
 * defined answer for them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/Platform.h"

namespace {

using Platform::WString;

TEST(WideStringTest, LiteralIsSixteenBitUnits) {
    // wchar_t is four bytes on many platforms other than Windows, so the literals have to come
    // from WSTR to match WCHAR.
    static_assert(sizeof(WSTR("a")[0]) == 2);
    EXPECT_EQ(Platform::WStrLen(WSTR("abc")), 3u);
    EXPECT_EQ(Platform::WStrLen(nullptr), 0u);
}

TEST(WideStringTest, CopyTruncatesAndTerminates) {
    WCHAR buffer[4] = {'x', 'x', 'x', 'x'};
    // The capacity includes the terminator: four units hold "abc" and a zero, and the return value
    // 3 counts the copied units alone. With capacity 0 not even a terminator may be written, which
    // is why the 'q' below survives.
    EXPECT_EQ(Platform::WStrCopy(buffer, 4, WSTR("abcdef")), 3u);
    EXPECT_EQ(WString(buffer), WString(WSTR("abc")));
    EXPECT_EQ(Platform::WStrCopy(buffer, 4, nullptr), 0u);
    EXPECT_EQ(buffer[0], 0);
    buffer[0] = 'q';
    EXPECT_EQ(Platform::WStrCopy(buffer, 0, WSTR("z")), 0u);
    EXPECT_EQ(buffer[0], 'q');
}

TEST(WideStringTest, Comparisons) {
    struct Case {
        const WCHAR* a;
        const WCHAR* b;
        int exact;
        int folded;
    };
    const Case cases[] = {
        {WSTR("abc"), WSTR("abc"), 0, 0},
        {WSTR("Software"), WSTR("SOFTWARE"), 1, 0},
        {WSTR("ab"), WSTR("abc"), -1, -1},
        {WSTR("b"), WSTR("a"), 1, 1},
        {nullptr, WSTR(""), 0, 0},
        {WSTR("\u00e9t\u00e9"), WSTR("\u00c9T\u00c9"), 1, 0},
        {WSTR("a_"), WSTR("A"), 1, 1},
    };
    for (const Case& c : cases) {
        // Reduces the result to -1, 0 or 1, since the comparison promises a sign and not a
        // particular magnitude.
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(Platform::WStrCmp(c.a, c.b)), c.exact);
        EXPECT_EQ(sign(Platform::WStrICmp(c.a, c.b)), c.folded);
    }
}

TEST(WideStringTest, NumbersToText) {
    EXPECT_EQ(Platform::WStrFromInt64(15000000), WString(WSTR("15000000")));
    // The smallest int64_t has no positive counterpart, so simply negating it before printing the
    // digits would overflow.
    EXPECT_EQ(Platform::WStrFromInt64(std::numeric_limits<int64_t>::min()), WString(WSTR("-9223372036854775808")));
    EXPECT_EQ(Platform::WStrFromUInt64(std::numeric_limits<uint64_t>::max()), WString(WSTR("18446744073709551615")));
    EXPECT_EQ(Platform::WStrFromDouble(1.5), WString(WSTR("1.500000")));
}

// The returned flag says whether digits were found, not whether the number fitted:
// 9223372036854775808 is clamped to the maximum and still reports true. Parsing stops at the first
// character that is not a digit, so "  -42x" gives -42.
TEST(WideStringTest, TextToInt64Saturates) {
    struct Case {
        const WCHAR* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {WSTR("15000000"), true, 15000000},
        {WSTR("  -42x"), true, -42},
        {WSTR("+7"), true, 7},
        {WSTR("9223372036854775807"), true, std::numeric_limits<int64_t>::max()},
        {WSTR("9223372036854775808"), true, std::numeric_limits<int64_t>::max()},
        {WSTR("99999999999999999999999"), true, std::numeric_limits<int64_t>::max()},
        {WSTR("-9223372036854775808"), true, std::numeric_limits<int64_t>::min()},
        {WSTR("-99999999999999999999"), true, std::numeric_limits<int64_t>::min()},
        {WSTR(""), false, 0},
        {WSTR("-"), false, 0},
        {WSTR("abc"), false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(Platform::WStrToInt64(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(WideStringTest, TextToDouble) {
    double value = 0;
    EXPECT_TRUE(Platform::WStrToDouble(WSTR("2.25"), value));
    EXPECT_EQ(value, 2.25);
    EXPECT_FALSE(Platform::WStrToDouble(WSTR("x"), value));
    // A failed parse leaves the earlier result in place.
    EXPECT_EQ(value, 2.25);
}

TEST(WideStringTest, Utf8RoundTrip) {
    // U+1F600 needs a surrogate pair in 16-bit units, and the pair must become one four-byte UTF-8
    // sequence, not two three-byte ones.
    const WString text = WSTR("Sample \u00e9\u4e2d\U0001F600");
    const std::string utf8 = Platform::Utf8FromWide(text);
    EXPECT_EQ(utf8, "Sample \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(Platform::WideFromUtf8(utf8), text);
}

TEST(WideStringTest, MalformedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(Platform::WideFromUtf8("a\xC3"), WString(WSTR("a\uFFFD")));
    // The literal is split because a hex escape would otherwise take the following "b" as another
    // digit.
    EXPECT_EQ(Platform::WideFromUtf8("\xFF" "b"), WString(WSTR("\uFFFDb")));
    // An overlong encoding of zero counts as one malformed sequence and must not decode to a NUL.
    EXPECT_EQ(Platform::WideFromUtf8("\xC0\x80"), WString(WSTR("\uFFFD")));
    const WCHAR lone[] = {0xD800, 'x', 0};
    EXPECT_EQ(Platform::Utf8FromWide(lone), "\xEF\xBF\xBDx");
}

}  // namespace

namespace {

// Arguments follow the size prefixes: %hd keeps the low 16 bits, so 70000 becomes 70000 - 65536 =
// 4464. A star takes its width or precision from the arguments before the value. 2.25 at one
// decimal is an exact tie and rounds to the even digit, giving 2.2.
TEST(WideFormatTest, Conversions) {
    struct Case {
        Platform::WString got;
        const char* expected;
    };
    const Case cases[] = {
        {Platform::WFormat(WSTR("%d|%5d|%-5d|%05d"), 42, 42, 42, -42), "42|   42|42   |-0042"},
        {Platform::WFormat(WSTR("%u %x %X %o"), 4294967295u, 255u, 255u, 8u), "4294967295 ff FF 10"},
        {Platform::WFormat(WSTR("%I64d %lld %I64u"), int64_t{-1} << 40, -3ll, ~uint64_t{0}),
         "-1099511627776 -3 18446744073709551615"},
        {Platform::WFormat(WSTR("%hd %hu"), 70000, 70000), "4464 4464"},
        {Platform::WFormat(WSTR("%zu"), size_t{12}), "12"},
        {Platform::WFormat(WSTR("[%s] [%.2s] [%6s] [%-6s]"), WSTR("abc"), WSTR("abc"), WSTR("abc"), WSTR("abc")),
         "[abc] [ab] [   abc] [abc   ]"},
        {Platform::WFormat(WSTR("%*d|%.*f"), 4, 7, 1, 2.25), "   7|2.2"},
        {Platform::WFormat(WSTR("%.3f %g %e"), 1.5, 0.25, 1000.0), "1.500 0.25 1.000000e+03"},
        {Platform::WFormat(WSTR("%c%c 100%%"), 'o', 'k'), "ok 100%"},
        {Platform::WFormat(WSTR("%s"), static_cast<const WCHAR*>(nullptr)), "(null)"},
        // Conversions it does not know are kept as text and consume nothing
        // (so %n never writes anywhere).
        {Platform::WFormat(WSTR("a%nb%qc%"), 1), "a%nb%qc%"},
        {Platform::WFormat(nullptr), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::Utf8FromWide(c.got), c.expected);
    }
}

}  // namespace
