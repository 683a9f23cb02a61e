/*
 * Pins down how a StreamIdentifier compares, sorts, prints itself and classifies its stream. Most
 * tests walk a table whose identifiers are built with the Id helper and run every row through the
 * same checks, with SCOPED_TRACE naming the row in a failure message. Comparison and printing
 * depend on the PID mode, while the stream id predicates don't, so the tables mix rows of both
 * modes. The tests share no state and can run in any order.
 */
#include "parser/framework/StreamIdentifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using SPL::StreamIdentifier;

// The defaults leave the substream id, pid and PID mode at zero, so a two-argument call gives an
// identifier outside PID mode. The substream id comes before the pid, which is why rows that need
// only a pid still pass a 0 ahead of it.
StreamIdentifier Id(uint32_t program, uint8_t streamId, uint8_t substreamId = 0, uint32_t pid = 0,
                    uint8_t pidMode = 0) {
    StreamIdentifier id;
    id.Set(program, streamId, substreamId, pid, pidMode);
    return id;
}

TEST(StreamIdentifierTest, NewIdentifierIsAllZero) {
    const StreamIdentifier id;
    EXPECT_EQ(id.program, 0u);
    EXPECT_EQ(id.streamId, 0u);
    EXPECT_EQ(id.substreamId, 0u);
    EXPECT_EQ(id.pid, 0u);
    EXPECT_EQ(id.pidMode, 0u);
}

// Both directions of Less are stored because equality has to show as neither side being less; one
// flag could not tell "equal" from "greater".
struct OrderCase {
    const char* name;
    StreamIdentifier a;
    StreamIdentifier b;
    bool aLessB;
    bool bLessA;
    bool aEqualsB;
};

TEST(StreamIdentifierTest, OrderingAndEqualityFollowTheLeftMode) {
    // In the first row the stream ids alone would put a first (0xC0 < 0xE0), but program 2 against
    // 1 makes b the lesser. The unsigned rows use 0x80000000 against 1: read as signed it would be
    // negative and sort first, so a signed comparison fails there.
    const OrderCase cases[] = {
        {"program decides before stream id", Id(2, 0xC0), Id(1, 0xE0), false, true, false},
        {"stream id decides", Id(1, 0xC0), Id(1, 0xE0), true, false, false},
        {"substream decides", Id(1, 0xBD, 0x80), Id(1, 0xBD, 0x81), true, false, false},
        {"all equal is not less", Id(1, 0xBD, 0x80), Id(1, 0xBD, 0x80), false, false, true},
        {"pid is ignored outside PID mode", Id(1, 0xE0, 0, 100), Id(1, 0xE0, 0, 200), false, false, true},
        {"PID mode compares pids only", Id(5, 0xE0, 0, 0x100, 1), Id(1, 0xC0, 0, 0x100, 1), false, false, true},
        {"PID mode orders by pid", Id(9, 0, 0, 0x100, 1), Id(1, 0, 0, 0x200, 1), true, false, false},
        {"pids compare unsigned", Id(0, 0, 0, 0x80000000u, 1), Id(0, 0, 0, 1, 1), false, true, false},
        {"programs compare unsigned", Id(0x80000000u, 0xE0), Id(1, 0xE0), false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.Less(c.b), c.aLessB);
        EXPECT_EQ(c.b.Less(c.a), c.bLessA);
        EXPECT_EQ(c.a.Equals(c.b), c.aEqualsB);
        EXPECT_EQ(c.a.NotEquals(c.b), !c.aEqualsB);
        // The operators must agree with the named methods, since std::map sorts through operator<.
        EXPECT_EQ(c.a == c.b, c.aEqualsB);
        EXPECT_EQ(c.a < c.b, c.aLessB);
    }
}

// The left operand's mode picks the fields to compare. With byPid on the left only the pids count,
// and 7 equals 7; with byStream on the left the programs 2 and 1 differ. Equality is therefore not
// symmetric between identifiers of different modes.
TEST(StreamIdentifierTest, OnlyTheLeftModeIsLookedAt) {
    const StreamIdentifier byPid = Id(1, 0xE0, 0, 7, 1);
    const StreamIdentifier byStream = Id(2, 0xE0, 0, 7, 0);
    EXPECT_TRUE(byPid.Equals(byStream));
    EXPECT_FALSE(byStream.Equals(byPid));
}

TEST(StreamIdentifierTest, KeysAnOrderedMap) {
    std::map<StreamIdentifier, int> streams;
    streams[Id(0, 0xE0)] = 1;
    streams[Id(0, 0xC0)] = 2;
    streams[Id(0, 0xBD, 0x80)] = 3;
    // Equal to the first key, so this overwrites the value 1 with 4 and the map stays at three
    // entries.
    streams[Id(0, 0xE0)] = 4;
    ASSERT_EQ(streams.size(), 3u);
    auto it = streams.begin();
    // Iteration follows the stream ids upwards, 0xBD, 0xC0, 0xE0, and not the order of insertion.
    EXPECT_EQ(it->first.streamId, 0xBD);
    EXPECT_EQ((++it)->first.streamId, 0xC0);
    EXPECT_EQ((++it)->second, 4);
}

struct FormatCase {
    StreamIdentifier id;
    const char* text;
};

TEST(StreamIdentifierTest, FormatsEachMode) {
    // A substream id of zero is left out of the text, and PID mode prints the pid in place of both
    // stream ids (0x1011 is 4113). Program and pid print as signed numbers although they compare
    // unsigned, so 0xFFFFFFFF comes out as -1.
    const FormatCase cases[] = {
        {Id(1, 0xE0), "Prog 1, SID 224"},
        {Id(0, 0xBD), "Prog 0, SID 189"},  // private_stream_1 without a substream id
        {Id(3, 0xBD, 0x80), "Prog 3, SID 189, SubSID 128"},
        {Id(2, 0xE0, 0x80, 0x1011, 1), "Prog 2, PID 4113"},
        {Id(0xFFFFFFFFu, 0xE0), "Prog -1, SID 224"},
        {Id(0x80000000u, 0xFF, 0xFF), "Prog -2147483648, SID 255, SubSID 255"},
        {Id(0x80000000u, 0, 0, 0x80000000u, 1), "Prog -2147483648, PID -2147483648"},
    };
    for (const auto& c : cases) {
        char text[StreamIdentifier::kFormatBufferSize];
        // The filler makes a missing terminator show up as trailing x characters instead of being
        // hidden by zero bytes.
        std::memset(text, 'x', sizeof text);
        c.id.Format(text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(StreamIdentifierTest, LongestTextFitsInThirtySevenCharacters) {
    char text[64];
    std::memset(text, 'x', sizeof text);
    // The lowest signed program takes 11 characters and both ids take three digits, which gives 5
    // + 11 + 6 + 3 + 9 + 3 = 37. The longest PID mode text has only 33.
    Id(0x80000000u, 0xFF, 0xFF).Format(text);
    EXPECT_EQ(std::strlen(text), StreamIdentifier::kFormatBufferSize - 1);
}

TEST(StreamIdentifierTest, FormatNeverWritesPastTheGivenSize) {
    char text[16];
    std::memset(text, 'x', sizeof text);
    // The size counts the terminator: nine characters and a zero fill indexes 0 to 9, so index 10
    // must keep its filler.
    Id(0x80000000u, 0xFF, 0xFF).Format(text, 10);
    EXPECT_STREQ(text, "Prog -214");
    EXPECT_EQ(text[10], 'x');
    // A zero size and a null buffer must both be accepted; these two calls pass simply by
    // returning.
    Id(1, 0xE0).Format(text, 0);
    Id(1, 0xE0).Format(nullptr, 10);
}

// The rows fill the flags by position, so reordering these fields would silently shift every
// column of the table.
struct PredicateCase {
    StreamIdentifier id;
    bool video, audio, ps1, ps2, padding, ac3, dts, lpcm, subpicture, anyAudio;
};

TEST(StreamIdentifierTest, StreamIdPredicates) {
    // The rows sit on the edges of each range, for example 0xE0 and 0xEF for video with 0xF0 just
    // outside. The anyAudio column is true for the audio, AC3 and LPCM rows and false for the DTS
    // ones.
    const PredicateCase cases[] = {
        {Id(0, 0xE0), true, false, false, false, false, false, false, false, false, false},
        {Id(0, 0xEF), true, false, false, false, false, false, false, false, false, false},
        {Id(0, 0xF0), false, false, false, false, false, false, false, false, false, false},
        {Id(0, 0xC0), false, true, false, false, false, false, false, false, false, true},
        {Id(0, 0xDF), false, true, false, false, false, false, false, false, false, true},
        {Id(0, 0xBF), false, false, false, true, false, false, false, false, false, false},
        {Id(0, 0xBE), false, false, false, false, true, false, false, false, false, false},
        {Id(0, 0xBD), false, false, true, false, false, false, false, false, false, false},
        {Id(0, 0xBD, 0x80), false, false, true, false, false, true, false, false, false, true},
        {Id(0, 0xBD, 0x87), false, false, true, false, false, true, false, false, false, true},
        {Id(0, 0xBD, 0x88), false, false, true, false, false, false, true, false, false, false},
        {Id(0, 0xBD, 0x8F), false, false, true, false, false, false, true, false, false, false},
        {Id(0, 0xBD, 0xA0), false, false, true, false, false, false, false, true, false, true},
        {Id(0, 0xBD, 0xAF), false, false, true, false, false, false, false, true, false, true},
        {Id(0, 0xBD, 0x20), false, false, true, false, false, false, false, false, true, false},
        {Id(0, 0xBD, 0x3F), false, false, true, false, false, false, false, false, true, false},
        // A substream id means nothing outside private_stream_1.
        {Id(0, 0xC0, 0x80), false, true, false, false, false, false, false, false, false, true},
        {Id(0, 0xBF, 0xA0), false, false, false, true, false, false, false, false, false, false},
        // The stream-id tests ignore the PID mode.
        {Id(0, 0xE0, 0, 0x100, 1), true, false, false, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        char text[StreamIdentifier::kFormatBufferSize];
        c.id.Format(text);
        SCOPED_TRACE(text);
        EXPECT_EQ(c.id.IsVideo(), c.video);
        EXPECT_EQ(c.id.IsAudio(), c.audio);
        EXPECT_EQ(c.id.IsPrivateStream1(), c.ps1);
        EXPECT_EQ(c.id.IsPrivateStream2(), c.ps2);
        EXPECT_EQ(c.id.IsPadding(), c.padding);
        EXPECT_EQ(c.id.IsAC3(), c.ac3);
        EXPECT_EQ(c.id.IsDTS(), c.dts);
        EXPECT_EQ(c.id.IsLPCM(), c.lpcm);
        EXPECT_EQ(c.id.IsSubpicture(), c.subpicture);
        EXPECT_EQ(c.id.IsAnyAudio(), c.anyAudio);
    }
}

TEST(StreamIdentifierTest, CodeBytePredicatesCoverEveryByte) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int value = 0; value < 256; ++value) {
        const auto code = static_cast<uint8_t>(value);
        SCOPED_TRACE(value);
        EXPECT_EQ(StreamIdentifier::IsPrivateStream2Code(code), value == 0xBF);
        EXPECT_EQ(StreamIdentifier::IsPaddingCode(code), value == 0xBE);
        EXPECT_EQ(StreamIdentifier::IsAC3SubstreamCode(code), value >= 0x80 && value <= 0x87);
        EXPECT_EQ(StreamIdentifier::IsDTSSubstreamCode(code), value >= 0x88 && value <= 0x8F);
        EXPECT_EQ(StreamIdentifier::IsLPCMSubstreamCode(code), value >= 0xA0 && value <= 0xAF);
        EXPECT_EQ(StreamIdentifier::IsSubpictureSubstreamCode(code), value >= 0x20 && value <= 0x3F);
        // Known codes reach beyond the four substream predicates above: 0x60 to 0x7F and 0xB0 to
        // 0xC7 are known yet match none of them, while 0x90 to 0x9F is a gap.
        const bool known = (value >= 0x20 && value <= 0x3F) || (value >= 0x60 && value <= 0x8F) ||
                           (value >= 0xA0 && value <= 0xC7);
        EXPECT_EQ(StreamIdentifier::IsKnownSubstreamCode(code), known);
    }
}

}  // namespace
