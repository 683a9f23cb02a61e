// The sniff for sources that start like another container format: each
// rule on the shortest prefix that shows it, and the lengths below which a
// rule cannot apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/framework/ForeignContainer.h"

namespace {

// Taking ints lets a row mix hex bytes with character literals such as 'F'. Padding appends zeros
// up to padTo and does not shorten longer input.
std::vector<uint8_t> Bytes(std::initializer_list<int> values, size_t padTo = 0) {
    std::vector<uint8_t> b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    if (b.size() < padTo) b.resize(padTo, 0);
    return b;
}

std::vector<uint8_t> Text(const std::string& text, size_t padTo = 0, size_t at = 0) {
    // The zeros in front put the text at offset at: Text("ftyp", 16, 4) is four zeros, the type,
    // and eight more zeros.
    std::vector<uint8_t> b(at, 0);
    b.insert(b.end(), text.begin(), text.end());
    if (b.size() < padTo) b.resize(padTo, 0);
    return b;
}

// Rows come in near pairs that differ by one byte or by one byte of length, so each shows where a
// rule starts to apply. RIFF and Matroska are recognised from 4 bytes, while ASF, the box types,
// Ogg and FLV are not with 15 bytes but are with 16. Box types count at offset 4, behind the box
// size, and not at offset 0. For FLV the flags byte matters too: 0x05 and 0x00 pass, 0x08 does
// not.
TEST(ForeignContainer, EachRuleOnItsShortestPrefix) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* name;  // null: not foreign
    } cases[] = {
        {"empty", {}, nullptr},
        {"3 bytes of RIFF", Text("RIF"), nullptr},
        {"RIFF in 4 bytes", Text("RIFF"), "RIFF"},
        {"Matroska in 4 bytes", Bytes({0x1A, 0x45, 0xDF, 0xA3}), "Matroska"},
        {"Matroska's first 3 bytes", Bytes({0x1A, 0x45, 0xDF, 0xA2}), nullptr},
        {"ASF in 15 bytes", Bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62,
                                   0xCE}),
         nullptr},
        {"ASF in 16 bytes",
         Bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}), "ASF"},
        {"ftyp in 15 bytes", Text("ftyp", 15, 4), nullptr},
        {"ftyp", Text("ftyp", 16, 4), "ISO base media"},
        {"moov", Text("moov", 16, 4), "ISO base media"},
        {"moof", Text("moof", 16, 4), "ISO base media"},
        {"mfra", Text("mfra", 16, 4), "ISO base media"},
        {"mdat", Text("mdat", 16, 4), "ISO base media"},
        {"free", Text("free", 16, 4), "ISO base media"},
        {"skip", Text("skip", 16, 4), "ISO base media"},
        {"a box type at offset 0", Text("ftyp", 16), nullptr},
        {"Ogg in 16 bytes", Text("OggS", 16), "Ogg"},
        {"Ogg in 15 bytes", Text("OggS", 15), nullptr},
        {"MXF", Bytes({0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01}, 16), "MXF"},
        {"MXF's key changed in byte 13",
         Bytes({0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x02}, 16), nullptr},
        {"FLV audio and video", Bytes({'F', 'L', 'V', 1, 0x05}, 16), "FLV"},
        {"FLV without streams", Bytes({'F', 'L', 'V', 1, 0x00}, 16), "FLV"},
        {"FLV with a reserved flag", Bytes({'F', 'L', 'V', 1, 0x08}, 16), nullptr},
        {"FLV in 15 bytes", Bytes({'F', 'L', 'V', 1, 0x05}, 15), nullptr},
        {"a program stream", Bytes({0x00, 0x00, 0x01, 0xBA, 0x44}, 16), nullptr},
        {"a transport stream", Bytes({0x47, 0x40, 0x00, 0x10}, 16), nullptr},
    };
    for (const Case& c : cases) {
        const char* name = SPL::ForeignContainerName(c.bytes.data(), c.bytes.size());
        // For rows that are not foreign, both functions must agree: no name and a false answer.
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << c.what;
            EXPECT_FALSE(SPL::IsForeignContainer(c.bytes.data(), c.bytes.size())) << c.what;
        } else {
            // A missing name ends the whole test here, so the rows after it are not run.
            ASSERT_NE(name, nullptr) << c.what;
            EXPECT_STREQ(name, c.name) << c.what;
        }
    }
    // A null pointer gives no name even with a non-zero length, so the length alone must not lead
    // to a read.
    EXPECT_EQ(SPL::ForeignContainerName(nullptr, 100), nullptr);
}

}  // namespace
