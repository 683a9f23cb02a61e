// The program-stream scanner and the consumer that turns its start codes
// into pack, PES, system-header and map events.

#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

#include <gtest/gtest.h>

namespace {

using PSTest::Bytes;

// Fills up with 0x55, which cannot form a start code prefix. Input longer than the wanted size is
// kept whole, since the larger of the two sizes is used.
Bytes Padded(Bytes b, size_t to = 64) {
    b.resize(std::max(b.size(), to), 0x55);
    return b;
}

TEST(PSProgramStreamParserTest, StopsAtEveryStartCodePrefixWithMoreThan34BytesBehindIt) {
    Bytes b(100, 0x55);
    // Writing at 11 overwrites the 01 that the step for 10 put at 12, so bytes 10 to 13 end as 00
    // 00 00 01.
    for (size_t at : {0u, 10u, 11u, 65u}) {
        b[at] = 0;
        b[at + 1] = 0;
        b[at + 2] = 1;
    }
    SPL_PS::PSProgramStreamParser parser;
    parser.SetBuffer(b.data(), static_cast<int32_t>(b.size()));
    std::vector<long> hits;
    // FindNext moves on by itself from hit to hit and ends the loop with null.
    while (const uint8_t* p = parser.FindNext()) {
        hits.push_back(p - b.data());
    }
    // 11 overlaps 10's prefix (00 00 00 00 01): the first 00 00 01 is at 11
    // only.
    EXPECT_EQ(hits, (std::vector<long>{0, 11, 65}));
    // One that leaves exactly 34 bytes behind it is not tested.
    Bytes late(100, 0x55);
    // The count starts at the first byte of the prefix: 100 - 66 = 34 is too few, while the prefix
    // at 65 above had 35 and was found.
    late[66] = late[67] = 0;
    late[68] = 1;
    parser.SetBuffer(late.data(), static_cast<int32_t>(late.size()));
    EXPECT_EQ(parser.FindNext(), nullptr);
}

TEST(PSProgramStreamParserConsumerTest, TriesPackPESSystemHeaderAndMapInThatOrder) {
    SPL_PS::PSProgramStreamParserConsumer consumer;
    PSTest::PesFields pes;
    pes.streamId = 0xBD;
    pes.pts = 777;
    // The first payload byte doubles as the substream id, which the PES event below must report as
    // 0x80.
    pes.payload = Bytes{0x80, 1, 2, 3};
    const Bytes pack = Padded(PSTest::PackHeader(900, 3, 6000));
    const Bytes packet = Padded(PSTest::PesPacket(pes));
    const Bytes system = Padded(PSTest::SystemHeader(1000, 1, 1, {{0xE0, 1, 46}}));
    const Bytes map = Padded(PSTest::ProgramStreamMap(1, {}, {{0x1B, 0xE0, {}}, {0x03, 0xC0, {}}}));

    // The cast gives null both for no event and for an event of another type, so the check after
    // it covers the two. The same holds for the other three.
    auto* e1 = dynamic_cast<SPL_PS::PackHeaderEvent*>(consumer.OnHeader(10, pack.data(), 64));
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(e1->GetHeader()->GetSCRBase(), 900u);
    // Position and size are those passed to OnHeader: 64 is the size of the bytes handed over, not
    // the length of the pack header.
    EXPECT_EQ(e1->GetPosition(), 10u);
    EXPECT_EQ(e1->GetSize(), 64u);
    EXPECT_FALSE(e1->IsDiscontinuity());

    auto* e2 = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSPesPacket>*>(consumer.OnHeader(20, packet.data(), 64));
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->GetHeader()->GetSubstreamId(), 0x80);
    EXPECT_EQ(e2->GetHeader()->GetPTS(), 777u);

    auto* e3 = dynamic_cast<SPL_PS::SystemHeaderEvent*>(consumer.OnHeader(30, system.data(), 64));
    ASSERT_NE(e3, nullptr);
    EXPECT_EQ(e3->GetHeader()->GetEntries().size(), 1u);

    auto* e4 = dynamic_cast<SPL_PS::MapEvent*>(consumer.OnHeader(40, map.data(), 64));
    ASSERT_NE(e4, nullptr);
    EXPECT_EQ(e4->GetHeader()->GetEntries().size(), 2u);

    // A video sequence header has a valid prefix, but its 0xB3 fits none of the four parsers.
    const Bytes video = Padded(Bytes{0x00, 0x00, 0x01, 0xB3, 0x0B, 0x00, 0x90, 0x13});
    EXPECT_EQ(consumer.OnHeader(50, video.data(), 64), nullptr);
    EXPECT_EQ(consumer.OnHeader(50, pack.data(), 0), nullptr);
}

TEST(PSProgramStreamParserConsumerTest, AMapWhoseByte6Begins10IsTakenAsAPESPacket) {
    Bytes map = PSTest::ProgramStreamMap(1, {}, {{0x02, 0xE0, {}}});
    // The byte becomes 0x81, whose top bits '10' satisfy the strict PES check. PES is tried before
    // the map, so the map parser does not get its turn.
    map[6] = 0x80 | 0x01;  // current_next_indicator 1, reserved bits 0
    map = Padded(map);
    SPL_PS::PSProgramStreamParserConsumer consumer;
    auto* e = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSPesPacket>*>(consumer.OnHeader(0, map.data(), 64));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetHeader()->GetStreamId(), 0xBC);
}

}  // namespace
