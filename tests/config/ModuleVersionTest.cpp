/*
 * Checks that a version resource becomes four dotted numbers, and that a truncated or null one
 * gives empty text.
 */
#include "config/ModuleVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The fixed information sits at offset 40 after zero bytes, and the buffer ends exactly where it
// ends.
std::vector<BYTE> VersionResource(DWORD mostSignificant, DWORD leastSignificant) {
    std::vector<BYTE> resource(40 + sizeof(VS_FIXEDFILEINFO), 0);
    VS_FIXEDFILEINFO info{};
    info.dwSignature = 0xFEEF04BD;
    info.dwFileVersionMS = mostSignificant;
    info.dwFileVersionLS = leastSignificant;
    std::memcpy(resource.data() + 40, &info, sizeof info);
    return resource;
}

TEST(ModuleVersionTest, FourNumbersFromTheFixedFileInformation) {
    // Each DWORD carries two numbers, high word first: 0x00020003 gives 2 and 3.
    std::vector<BYTE> resource = VersionResource(0x00020003, 0x00040005);
    EXPECT_EQ(Platform::Utf8FromWide(ModuleVersion::FileVersionTextFromResource(resource.data(), resource.size())),
              "2.3.4.5");
    resource = VersionResource(0xFFFF0000, 0x0001FFFF);
    EXPECT_EQ(Platform::Utf8FromWide(ModuleVersion::FileVersionTextFromResource(resource.data(), resource.size())),
              "65535.0.1.65535");
}

TEST(ModuleVersionTest, TooShortAResourceGivesNoText) {
    const std::vector<BYTE> resource = VersionResource(0x00010000, 0);
    // One byte less cuts into the structure, so it must not be read.
    EXPECT_TRUE(ModuleVersion::FileVersionTextFromResource(resource.data(), resource.size() - 1).empty());
    EXPECT_TRUE(ModuleVersion::FileVersionTextFromResource(nullptr, 100).empty());
    EXPECT_TRUE(ModuleVersion::FileVersionText(nullptr).empty());
}

}  // namespace
