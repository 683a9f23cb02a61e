/*
 * Checks the layout and length rules of BSTR text, and how the allocating functions treat null,
 * embedded zeros and overlapping input.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Platform.h"

namespace {

TEST(BstrTest, AllocatesLengthPrefixedTerminatedText) {
    BSTR text = SysAllocString(WSTR("abc"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    // Three 16-bit characters make 6 bytes; the count stored just ahead of the text leaves out the
    // terminator.
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const uint8_t*>(text) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);
}

TEST(BstrTest, NullAndEmpty) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    BSTR empty = SysAllocString(WSTR(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(BstrTest, LengthFormKeepsEmbeddedZerosAndZeroFills) {
    const WCHAR source[] = {'a', 0, 'b'};
    BSTR text = SysAllocStringLen(source, 3);
    ASSERT_NE(text, nullptr);
    // The length comes from the prefix, so the zero at index 1 does not end the text.
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[2], 'b');
    SysFreeString(text);
    BSTR zeros = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(SysStringLen(zeros), 4u);
    SysFreeString(zeros);
}

TEST(BstrTest, ReallocationReplacesEvenFromItsOwnText) {
    BSTR text = SysAllocString(WSTR("hello world"));
    // The source lies inside the string being replaced, so its text must be copied before the old
    // block is freed.
    ASSERT_TRUE(SysReAllocString(&text, text + 6));
    EXPECT_EQ(Platform::WString(text), Platform::WString(WSTR("world")));
    // A null source leaves a null string, from which the next call starts.
    ASSERT_TRUE(SysReAllocString(&text, nullptr));
    EXPECT_EQ(text, nullptr);
    ASSERT_TRUE(SysReAllocStringLen(&text, WSTR("xyz"), 2));
    EXPECT_EQ(Platform::WString(text), Platform::WString(WSTR("xy")));
    SysFreeString(text);
}

}  // namespace
