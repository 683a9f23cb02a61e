/*
 * Tests the non-Windows versions of some Win32 calls: reading INI files, converting text to wide
 * characters, and the performance counter, local time and thread id. The profile tests write a
 * small INI file and read it back through the same functions that Windows code would call. The
 * whole body is left out on Windows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Platform.h"

#ifndef _WIN32

namespace {

class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() : path_(std::filesystem::temp_directory_path() / ("dmx-profile-" + std::to_string(::getpid()) + ".ini")) {}
    ~ProfileTest() override { std::filesystem::remove(path_); }
    void Write(const std::string& bytes) {
        std::ofstream file(path_, std::ios::binary);
        file << bytes;
    }
    Platform::WString Path() const { return path_.u16string(); }
    // The function returns an unsigned value, so the default of -7 shows up as
    // static_cast<UINT>(-7) and cannot be mistaken for a parsed 0.
    UINT Int(const WCHAR* section, const WCHAR* key, INT def = -7) {
        return GetPrivateProfileIntW(section, key, def, Path().c_str());
    }
    std::string Text(const WCHAR* section, const WCHAR* key, DWORD size = 64) {
        // Callers may pass a smaller size to test truncation, but not more than 64.
        WCHAR buffer[64];
        GetPrivateProfileStringW(section, key, u"dflt", buffer, size, Path().c_str());
        return Platform::Utf8FromWide(buffer);
    }

    std::filesystem::path path_;
};

TEST_F(ProfileTest, SectionsKeysAndValues) {
    // Mixes line endings, spaces around names and values, and a commented-out key.
    Write("; comment\n[First]\nvalue=1\n[ Debug ]\r\n  Trace = 12 \r\n;Memory=3\nName=a b=c\nNeg=-4\nWord=x1\n");
    EXPECT_EQ(Int(u"debug", u"TRACE"), 12u);
    EXPECT_EQ(Int(u"Debug", u"Memory"), static_cast<UINT>(-7));
    // A key that exists but holds a negative number or no leading digits gives 0, not the default.
    EXPECT_EQ(Int(u"Debug", u"Neg"), 0u);
    EXPECT_EQ(Int(u"Debug", u"Word"), 0u);
    EXPECT_EQ(Int(u"Debug", u"value"), static_cast<UINT>(-7));
    EXPECT_EQ(Int(u"First", u"value"), 1u);
    // Only the first equals sign separates key and value.
    EXPECT_EQ(Text(u"Debug", u"name"), "a b=c");
    EXPECT_EQ(Text(u"Debug", u"missing"), "dflt");
    // Size 3 leaves room for two characters and the terminator.
    EXPECT_EQ(Text(u"Debug", u"name", 3), "a ");
}

TEST_F(ProfileTest, Utf16FilesAndMissingFiles) {
    const std::u16string text = u"[Debug]\nPath=C:\\Log\u00e9.txt\n";
    // The byte order mark of little-endian UTF-16, which is why the loop writes the low byte
    // first.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    Write(bytes);
    EXPECT_EQ(Text(u"Debug", u"Path"), "C:\\Log\xC3\xA9.txt");
    std::filesystem::remove(path_);
    // With the file gone, both calls fall back to their defaults.
    EXPECT_EQ(Int(u"Debug", u"Path", 5), 5u);
    EXPECT_EQ(Text(u"Debug", u"Path"), "dflt");
}

TEST(DiagnosticsTest, CodePageTextIsUtf8) {
    WCHAR wide[8];
    // Length -1 includes the terminator: the letter, the two-byte character as one unit, and the
    // null make three.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xC3\xA9", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xC3\xA9", -1, wide, 8), 3);
    EXPECT_EQ(wide[1], 0xE9);
    // Seven units are needed and three are offered, so the call fails instead of cutting the text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(DiagnosticsTest, CounterAndTime) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER first;
    LARGE_INTEGER second;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    EXPECT_GT(frequency.QuadPart, 0);
    EXPECT_GE(second.QuadPart, first.QuadPart);
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2020);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_NE(GetCurrentThreadId(), 0u);
}

}  // namespace

#endif
