/*
 * Runs tables of cases through the functions that choose a stream's kind number, once from a PMT
 * stream type with its descriptors and once from a PES stream id. The constants are whole
 * descriptors as raw bytes; Join strings them into a loop and List parses that loop into the
 * descriptor list the functions take. Classify also passes on the difference between an empty list
 * and no list at all. Most rows exist for precedence: which of stream type, ES descriptors,
 * program registration and stream id wins when they disagree.
 */
#include "parser/containers/StreamClassification.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "parser/containers/TSDescriptorsList.h"
#include "parser/framework/StreamIdentifier.h"

namespace {

using SPL::TSDescriptorsList;

using Bytes = std::vector<uint8_t>;

// An empty loop, which gives a list without descriptors. This is not the same as std::nullopt in a
// case, which gives no list.
const Bytes kNone = {};
// Registration descriptors: tag 0x05, a length byte, then a format identifier of four characters.
const Bytes kRegAC3 = {0x05, 0x04, 'A', 'C', '-', '3'};
const Bytes kRegEAC3 = {0x05, 0x04, 'E', 'A', 'C', '3'};
const Bytes kRegVC1 = {0x05, 0x04, 'V', 'C', '-', '1'};
const Bytes kRegBSSD = {0x05, 0x04, 'B', 'S', 'S', 'D'};
const Bytes kRegHDMV = {0x05, 0x04, 'H', 'D', 'M', 'V'};
const Bytes kRegGA94 = {0x05, 0x04, 'G', 'A', '9', '4'};
const Bytes kRegCUEI = {0x05, 0x04, 'C', 'U', 'E', 'I'};
const Bytes kRegOther = {0x05, 0x04, 'X', 'Y', 'Z', 'W'};
// Two body bytes cannot hold a four-character identifier, so this must count as no known
// registration although it begins like HDMV.
const Bytes kRegShort = {0x05, 0x02, 'H', 'D'};
// Length 8: the identifier and four more bytes. The sixth body byte, 0x80, is the coding type that
// the LPCM rows depend on.
const Bytes kRegHDMVLPCM = {0x05, 0x08, 'H', 'D', 'M', 'V', 0xFF, 0x80, 0x61, 0xFF};
// Differs from the one above only in the coding type, 0x81, so that a row using it shows that this
// byte is really looked at.
const Bytes kRegHDMVAC3 = {0x05, 0x08, 'H', 'D', 'M', 'V', 0xFF, 0x81, 0x61, 0xFF};
// Length 0: the tag alone has to be enough. The next constant is the same descriptor with a body.
const Bytes kAC3 = {0x6A, 0x00};
const Bytes kAC3Full = {0x6A, 0x03, 0xC0, 0x42, 0x08};
const Bytes kEAC3 = {0x7A, 0x00};
const Bytes kSubtitling = {0x59, 0x08, 'e', 'n', 'g', 0x10, 0x00, 0x01, 0x00, 0x01};
const Bytes kMPEG4Audio = {0x1C, 0x01, 0x52};
// Implies no kind and is no registration. It is put beside registrations to show that other
// descriptors do not disturb the lookup.
const Bytes kHDMVCopyControl = {0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC};

// Keeps the order of the parts, which matters because the first registration in a loop is the one
// that counts.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A badly built loop in a case fails here, instead of being classified as a shortened list. The
// list holds its own copies, so the bytes may be temporary, as they are for shortCuei below.
TSDescriptorsList List(const Bytes& loop) {
    TSDescriptorsList list;
    EXPECT_TRUE(list.AppendLoop(loop.data(), static_cast<uint32_t>(loop.size())));
    return list;
}

struct PMTCase {
    const char* name;
    uint8_t streamType;
    std::optional<Bytes> es;    // nullopt: no ES list given
    std::optional<Bytes> prog;  // nullopt: no program list given
    uint32_t kind;
};

// Both lists are locals so that the pointers stay valid during the call. For an absent optional
// the empty list is built but a null pointer is passed.
uint32_t Classify(const PMTCase& c) {
    const TSDescriptorsList es = c.es ? List(*c.es) : TSDescriptorsList();
    const TSDescriptorsList prog = c.prog ? List(*c.prog) : TSDescriptorsList();
    return SPL::StreamKindFromPMT(c.streamType, c.es ? &es : nullptr, c.prog ? &prog : nullptr);
}

TEST(StreamClassificationTest, StreamKindFromPMT) {
    // Some rows differ in one detail only. Stream type 0x80 under HDMV is 22 with the 8-byte ES
    // registration, but 0 when that registration has just the identifier or coding type 0x81.
    // Stream type 0x81 is 3 with no descriptors, yet 0 with only a DVB AC-3 descriptor or under a
    // program registration other than GA94, CUEI or HDMV.
    const PMTCase cases[] = {
        // Stream types that decide by themselves, descriptors or not.
        {"MPEG-1 video", 0x01, kNone, kNone, 1},
        {"MPEG-2 video", 0x02, kNone, kNone, 1},
        {"MPEG-1 audio", 0x03, kNone, kNone, 2},
        {"MP2", 0x04, kNone, kNone, 2},
        {"AAC ADTS", 0x0F, kNone, kNone, 4},
        {"MPEG-4 video", 0x10, kNone, kNone, 9},
        {"AAC LATM", 0x11, kNone, kNone, 5},
        {"SL in PES", 0x12, kNone, kNone, 26},
        {"SL in sections", 0x13, kNone, kNone, 25},
        {"H.264", 0x1B, kNone, kNone, 10},
        {"H.264 under HDMV", 0x1B, kNone, kRegHDMV, 10},
        {"H.264 without lists", 0x1B, std::nullopt, std::nullopt, 10},
        // Private PES data: the ES descriptors decide, 0 included.
        {"0x06 + AC-3 descriptor", 0x06, kAC3, kNone, 3},
        {"0x06 + registration AC-3 + 0x6A (system B)", 0x06, Join({kRegAC3, kAC3Full}), kNone, 3},
        {"0x06 + registration EAC3 + 0x7A (system B)", 0x06, Join({kRegEAC3, kEAC3}), kNone, 3},
        {"0x06 without descriptors", 0x06, kNone, kNone, 0},
        {"0x06 without descriptors under HDMV", 0x06, kNone, Join({kRegHDMV, kHDMVCopyControl}), 0},
        {"0x06 + VC-1", 0x06, kRegVC1, kNone, 17},
        {"0xEA + VC-1", 0xEA, kRegVC1, kNone, 17},
        {"0x06 + BSSD (SMPTE 302M)", 0x06, kRegBSSD, kNone, 13},
        {"0x06 + DVB subtitles", 0x06, kSubtitling, kNone, 14},
        {"0x06 + MPEG-4 audio", 0x06, kMPEG4Audio, kNone, 4},
        {"0x06 without ES list, no program registration", 0x06, std::nullopt, kNone, 0},
        // Program-level registrations.
        {"AC-3 under GA94", 0x81, kNone, kRegGA94, 3},
        {"AC-3 under CUEI", 0x81, kNone, kRegCUEI, 3},
        {"AC-3 under another registration", 0x81, kNone, kRegOther, 0},
        {"AC-3 under a short registration", 0x81, kNone, kRegShort, 0},
        {"AC-3 under HDMV", 0x81, kNone, kRegHDMV, 3},
        {"AC-3 under HDMV, ES registration AC-3 (m2ts)", 0x81, kRegAC3, Join({kRegHDMV, kHDMVCopyControl}), 3},
        {"secondary AC-3 under HDMV", 0xA1, kNone, kRegHDMV, 3},
        {"presentation graphics", 0x90, kNone, kRegHDMV, 19},
        {"interactive graphics", 0x91, kNone, kRegHDMV, 20},
        {"text subtitles", 0x92, kNone, kRegHDMV, 21},
        {"DTS-HD under HDMV", 0x86, kNone, kRegHDMV, 0},
        {"LPCM under HDMV with its ES registration", 0x80, kRegHDMVLPCM, kRegHDMV, 22},
        {"LPCM under HDMV without ES registration", 0x80, kNone, kRegHDMV, 0},
        {"LPCM under HDMV with a 6-byte ES registration", 0x80, kRegHDMV, kRegHDMV, 0},
        {"LPCM under HDMV, coding type 0x81", 0x80, kRegHDMVAC3, kRegHDMV, 0},
        // ES-level registrations above 0x80.
        {"LPCM, ES registration only", 0x80, kRegHDMVLPCM, kNone, 22},
        {"0x80, ES registration AC-3", 0x80, kRegAC3, kNone, 3},
        {"0x80, other ES registration", 0x80, kRegOther, kNone, 0},
        {"0x80 without descriptors", 0x80, kNone, kNone, 0},
        {"AC-3, ES registration AC-3", 0x81, kRegAC3, kNone, 3},
        {"AC-3, ES registration + program GA94", 0x81, kRegAC3, kRegGA94, 3},
        {"E-AC-3 0x87, ES registration EAC3", 0x87, kRegEAC3, kNone, 0},
        {"E-AC-3 0x87 without descriptors", 0x87, kNone, kNone, 0},
        {"0x87, ES registration AC-3", 0x87, kRegAC3, kNone, 3},
        // Rule 6 and the fallback.
        {"AC-3 with DVB AC-3 descriptor, no registration", 0x81, kAC3, kNone, 0},
        {"AC-3 plain", 0x81, kNone, kNone, 3},
        {"AC-3 without any list", 0x81, std::nullopt, std::nullopt, 3},
        {"unknown stream type", 0x05, kNone, kNone, 0},
        {"unknown stream type with AC-3 descriptor", 0x05, kAC3, kNone, 0},
    };
    // EXPECT with the row's name, so one run reports every failing row.
    for (const PMTCase& c : cases) {
        EXPECT_EQ(Classify(c), c.kind) << c.name;
    }
}

TEST(StreamClassificationTest, HasCUEIRegistrationLooksAtTheFirstRegistration) {
    // The copy control descriptor in front is no registration and is skipped, so CUEI is still the
    // first one.
    const TSDescriptorsList cuei = List(Join({kHDMVCopyControl, kRegCUEI}));
    // GA94 comes first and settles the answer; the CUEI after it is not looked at.
    const TSDescriptorsList cueiSecond = List(Join({kRegGA94, kRegCUEI}));
    // Three of the four characters match, but the body is too short to hold an identifier.
    const TSDescriptorsList shortCuei = List({0x05, 0x03, 'C', 'U', 'E'});
    EXPECT_TRUE(SPL::HasCUEIRegistration(&cuei));
    EXPECT_FALSE(SPL::HasCUEIRegistration(&cueiSecond));
    EXPECT_FALSE(SPL::HasCUEIRegistration(&shortCuei));
    EXPECT_FALSE(SPL::HasCUEIRegistration(nullptr));
}

struct StreamIdCase {
    const char* name;
    uint8_t streamId;
    bool pidMode;
    uint8_t streamType;
    Bytes descriptors;
    uint32_t kind;
};

TEST(StreamClassificationTest, StreamKindFromStreamId) {
    // In PID mode 0xBD, 0xBF and 0xBE lose their meaning and give 0, and 0xEA gives 17 instead of
    // video. A descriptor's kind beats an audio id, as with 0xC0 and AC-3, but private stream 1
    // stays 6 with stream type 0x81. With stream type 0x06 the AC-3 descriptor leaves 6, while
    // MPEG-4 audio gives 4.
    const StreamIdCase cases[] = {
        {"video", 0xE0, false, 0x02, kNone, 1},
        {"video 0xEF", 0xEF, false, 0x1B, kNone, 1},
        {"audio", 0xC0, false, 0x03, kNone, 2},
        {"audio 0xDF", 0xDF, false, 0x00, kNone, 2},
        {"private stream 1", 0xBD, false, 0x00, kNone, 6},
        {"private stream 1 in PID mode", 0xBD, true, 0x00, kNone, 0},
        {"private stream 2", 0xBF, false, 0x00, kNone, 7},
        {"private stream 2 in PID mode", 0xBF, true, 0x00, kNone, 0},
        {"padding", 0xBE, false, 0x00, kNone, 8},
        {"padding in PID mode", 0xBE, true, 0x00, kNone, 0},
        {"0xEA in PID mode", 0xEA, true, 0x00, kNone, 17},
        {"0xEA by stream id", 0xEA, false, 0x00, kNone, 1},
        {"unknown stream id", 0xF0, false, 0x00, kNone, 0},
        {"LATM with MPEG-4 audio descriptor", 0xC0, false, 0x11, kMPEG4Audio, 5},
        {"ADTS with MPEG-4 audio descriptor", 0xC0, false, 0x0F, kMPEG4Audio, 4},
        {"LATM, MPEG-4 audio descriptor after AC-3", 0xC0, false, 0x11, Join({kAC3, kMPEG4Audio}), 5},
        {"descriptor kind overrides the stream id", 0xC0, false, 0x81, kAC3, 3},
        {"VC-1 registration", 0xFD, false, 0xEA, kRegVC1, 17},
        {"private PES data", 0xC0, false, 0x06, kNone, 6},
        {"private PES data with AC-3", 0xFD, false, 0x06, kAC3, 6},
        {"private PES data with MPEG-4 audio", 0xBD, false, 0x06, kMPEG4Audio, 4},
        {"private stream 1 with AC-3 descriptor", 0xBD, false, 0x81, kAC3, 6},
        {"private stream 1, LATM descriptor", 0xBD, false, 0x11, kMPEG4Audio, 6},
    };
    for (const StreamIdCase& c : cases) {
        SPL::StreamIdentifier id;
        // Only the stream id and the mode vary between rows; the other three arguments are fixed.
        id.Set(1, c.streamId, 0, 0x100, c.pidMode);
        EXPECT_EQ(SPL::StreamKindFromStreamId(id, c.streamType, List(c.descriptors)), c.kind) << c.name;
    }
}

// Tests both sides of each bound of the range 1 to 26. The last value would be -1 if it were
// compared as a signed number.
TEST(StreamClassificationTest, IsValidStreamKind) {
    EXPECT_FALSE(SPL::IsValidStreamKind(0));
    EXPECT_TRUE(SPL::IsValidStreamKind(1));
    EXPECT_TRUE(SPL::IsValidStreamKind(26));
    EXPECT_FALSE(SPL::IsValidStreamKind(27));
    EXPECT_FALSE(SPL::IsValidStreamKind(0xFFFFFFFF));
}

}  // namespace
