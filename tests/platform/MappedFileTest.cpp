/*
 * Checks that a mapped file shows the same bytes as the file on disk, and that closing it or
 * failing to open it leaves the object empty.
 */
#include "platform/MappedFile.h"

#include "tests/platform/host/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Copies the UTF-8 bytes from char8_t into a plain string, the form handed to Open, so paths are
// not converted through a local code page.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

TEST(MappedFileTest, MapsTheWholeFile) {
    // An odd size is no whole number of memory pages, so the last page is only partly file data.
    const std::vector<uint8_t> bytes = TestFiles::PatternBytes(300001, 3);
    TestFiles::TempFile file("mapped.bin", bytes);
    Platform::MappedFile mapped;
    ASSERT_TRUE(mapped.Open(Utf8(file.Path())));
    ASSERT_TRUE(mapped.IsOpen());
    ASSERT_EQ(mapped.Size(), bytes.size());
    EXPECT_EQ(std::memcmp(mapped.Data(), bytes.data(), bytes.size()), 0);
    mapped.Close();
    EXPECT_FALSE(mapped.IsOpen());
    EXPECT_EQ(mapped.Size(), 0u);
}

TEST(MappedFileTest, RefusesWhatItCannotMap) {
    TestFiles::TempFile empty("empty.bin");
    const struct {
        const char* name;
        std::filesystem::path path;
    } cases[] = {
        {"an empty file", empty.Path()},
        {"a missing file", empty.Path().parent_path() / "dmx-no-such-file.bin"},
        {"a folder", empty.Path().parent_path()},
    };
    // A new object for each case keeps one result from affecting the next.
    for (const auto& c : cases) {
        Platform::MappedFile mapped;
        EXPECT_FALSE(mapped.Open(Utf8(c.path))) << c.name;
        EXPECT_FALSE(mapped.IsOpen()) << c.name;
        EXPECT_EQ(mapped.Data(), nullptr) << c.name;
    }
}

}  // namespace
