/*
 * Checks the binary form of filter registration records by encoding a record, decoding it again
 * and comparing the fields. The layout is a 16-byte header, then pin records of 24 bytes with
 * their 16-byte type entries, then a table that stores each distinct GUID once; the fixed byte
 * positions below follow from it. Damaged input, cut short or changed in one byte, must make the
 * decoder return false.
 */
#include <gtest/gtest.h>

#include "platform/DShow.h"
#include "platform/dshow/FilterData.h"

namespace {

// The type tables name eight GUIDs, but each repeats its major type, so six are distinct. That
// makes 16 + 112 + 96 = 224 bytes for the two-pin record.
const REGPINTYPES kTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
                              {&MEDIATYPE_Stream, &MEDIASUBTYPE_NULL}};
const REGPINTYPES kAudio[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload},
                              {&MEDIATYPE_Audio, &MEDIASUBTYPE_DOLBY_AC3}};
// The first pin has all its switches off and the second has three on, so a mixed-up flag shows.
// The pin names take no room in the encoded size.
const REGFILTERPINS kPins[] = {
    {const_cast<LPWSTR>(WSTR("Input")), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, kTypes},
    {const_cast<LPWSTR>(WSTR("Audio Output")), FALSE, TRUE, TRUE, TRUE, &CLSID_NULL, nullptr, 2, kAudio},
};

TEST(FilterDataTest, VersionOneRecordRoundTrips) {
    REGFILTER2 record{};
    record.dwVersion = 1;
    record.dwMerit = 0x00800100;
    record.cPins = 2;
    record.rgPins = kPins;
    const std::vector<BYTE> data = Platform::EncodeFilterData(record);
    // Header, two pins of 24 bytes with two types of 16 each, six distinct GUIDs.
    EXPECT_EQ(data.size(), 16u + 2 * (24 + 2 * 16) + 6 * 16);
    // The first pin record follows the header at 16, and its first type entry follows 24 bytes
    // later at 40.
    EXPECT_EQ(data[16], '0');
    EXPECT_EQ(data[17], 'p');
    EXPECT_EQ(data[40], '0');
    EXPECT_EQ(data[41], 't');

    Platform::FilterData decoded;
    ASSERT_TRUE(Platform::DecodeFilterData(data.data(), data.size(), decoded));
    // A version 1 record is stored in version 2 form, with its separate BOOL members turned into
    // pin flags.
    EXPECT_EQ(decoded.version, 2u);
    EXPECT_EQ(decoded.merit, 0x00800100u);
    ASSERT_EQ(decoded.pins.size(), 2u);
    EXPECT_EQ(decoded.pins[0].flags, 0u);
    EXPECT_EQ(decoded.pins[1].flags, static_cast<DWORD>(REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_ZERO | REG_PINFLAG_B_MANY));
    EXPECT_TRUE(IsEqualGUID(decoded.pins[0].mediaTypes[1].second, GUID_NULL));
    EXPECT_TRUE(IsEqualGUID(decoded.pins[1].mediaTypes[1].second, MEDIASUBTYPE_DOLBY_AC3));
    EXPECT_FALSE(decoded.pins[1].hasCategory);
}

TEST(FilterDataTest, VersionTwoRecordKeepsMediumsAndCategory) {
    const REGPINMEDIUM medium = {CLSID_LegacyAmFilterCategory, 7, 9};
    // The type count is 1, so only the first entry of kTypes is used.
    const REGFILTERPINS2 pin = {REG_PINFLAG_B_RENDERER, 3, 1, kTypes, 1, &medium, &CLSID_FilterGraph};
    REGFILTER2 record{};
    record.dwVersion = 2;
    record.dwMerit = MERIT_DO_NOT_USE;
    record.cPins2 = 1;
    record.rgPins2 = &pin;
    const std::vector<BYTE> data = Platform::EncodeFilterData(record);
    Platform::FilterData decoded;
    ASSERT_TRUE(Platform::DecodeFilterData(data.data(), data.size(), decoded));
    ASSERT_EQ(decoded.pins.size(), 1u);
    EXPECT_EQ(decoded.pins[0].flags, static_cast<DWORD>(REG_PINFLAG_B_RENDERER));
    EXPECT_EQ(decoded.pins[0].instances, 3u);
    ASSERT_TRUE(decoded.pins[0].hasCategory);
    EXPECT_TRUE(IsEqualGUID(decoded.pins[0].category, CLSID_FilterGraph));
    ASSERT_EQ(decoded.pins[0].mediums.size(), 1u);
    EXPECT_EQ(decoded.pins[0].mediums[0].dw1, 7u);
    EXPECT_EQ(decoded.pins[0].mediums[0].dw2, 9u);
}

TEST(FilterDataTest, MalformedDataIsRefusedWithoutOverreading) {
    REGFILTER2 record{};
    record.dwVersion = 1;
    record.dwMerit = 1;
    record.cPins = 2;
    record.rgPins = kPins;
    const std::vector<BYTE> good = Platform::EncodeFilterData(record);
    Platform::FilterData decoded;
    // Tries each length short of the full one. Even the longest must fail, because the last
    // missing byte belongs to a GUID in the table at the end.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<BYTE> truncated(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_FALSE(Platform::DecodeFilterData(truncated.data(), truncated.size(), decoded)) << cut;
    }
    struct Case {
        size_t at;
        BYTE value;
    };
    // Numbers are stored low byte first, so 0xFF at 8 claims 255 pins, far more than 224 bytes can
    // hold. 0xF0 at 48 makes an offset of 240, past the end of the data.
    const Case corruptions[] = {
        {0, 3},      // version
        {8, 0xFF},   // pin count
        {17, 'x'},   // pin signature
        {28, 0xFF},  // type count of the first pin
        {48, 0xF0},  // a GUID offset beyond the end
    };
    for (const Case& c : corruptions) {
        // Starts from the intact record again, so a refusal is due to this one byte.
        std::vector<BYTE> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(Platform::DecodeFilterData(bad.data(), bad.size(), decoded)) << c.at;
    }
    EXPECT_FALSE(Platform::DecodeFilterData(nullptr, 0, decoded));
}

}  // namespace
