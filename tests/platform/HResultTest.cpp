/*
 * Pins result codes, their macros, integer widths and task memory calls to Windows' behaviour, so
 * that code built on them acts the same on other platforms.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"

namespace {

TEST(HResultTest, CodesHaveTheirWindowsValues) {
    struct Case {
        HRESULT code;
        uint32_t value;
    };
    const Case cases[] = {
        {S_OK, 0},
        {S_FALSE, 1},
        {E_NOTIMPL, 0x80004001},
        {E_NOINTERFACE, 0x80004002},
        {E_POINTER, 0x80004003},
        {E_ABORT, 0x80004004},
        {E_FAIL, 0x80004005},
        {E_UNEXPECTED, 0x8000FFFF},
        {E_ACCESSDENIED, 0x80070005},
        {E_OUTOFMEMORY, 0x8007000E},
        {E_INVALIDARG, 0x80070057},
    };
    for (const Case& c : cases) {
        // Compared as unsigned, because failure codes have the top bit set and are negative as
        // HRESULTs.
        EXPECT_EQ(static_cast<uint32_t>(c.code), c.value);
    }
    static_assert(sizeof(HRESULT) == 4);
}

TEST(HResultTest, SuccessAndFailure) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    // S_FALSE is 1 yet counts as success: only the sign decides, so comparing with S_OK is not a
    // test for failure.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_FALSE(FAILED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_FALSE(SUCCEEDED(E_UNEXPECTED));
}

TEST(HResultTest, Win32ErrorsBecomeWin32FacilityFailures) {
    // Zero must stay zero instead of gaining the Win32 facility bits. Other errors get 0x8007 in
    // the upper half, so error 2 becomes 0x80070002.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), E_INVALIDARG);
    EXPECT_EQ(static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), 0x80070002u);
    EXPECT_EQ(HRESULT_CODE(HRESULT_FROM_WIN32(ERROR_MORE_DATA)), static_cast<uint32_t>(ERROR_MORE_DATA));
    EXPECT_EQ(HRESULT_FACILITY(E_INVALIDARG), static_cast<uint32_t>(FACILITY_WIN32));
}

TEST(HResultTest, TypesHaveWindowsWidths) {
    static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4);
    static_assert(sizeof(ULONG) == 4 && sizeof(LONG) == 4 && sizeof(LONGLONG) == 8);
    static_assert(sizeof(WCHAR) == 2 && sizeof(OLECHAR) == 2);
    static_assert(sizeof(LARGE_INTEGER) == 8 && sizeof(ULARGE_INTEGER) == 8);
    static_assert(static_cast<LONG>(-1) < 0);
    // The checks above are settled when the file compiles; this only records a result at run time.
    SUCCEED();
}

TEST(HResultTest, TaskMemoryRoundTrip) {
    void* block = CoTaskMemAlloc(16);
    ASSERT_NE(block, nullptr);
    // Reallocation may move the block, so the returned pointer replaces the old one.
    block = CoTaskMemRealloc(block, 64);
    ASSERT_NE(block, nullptr);
    CoTaskMemFree(block);
    // Freeing null must be harmless.
    CoTaskMemFree(nullptr);
}

}  // namespace
