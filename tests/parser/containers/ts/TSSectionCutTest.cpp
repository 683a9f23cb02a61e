// Sections whose first bytes are the last bytes of a transport packet: the
// size comes from the next packet of the PID, for every cut inside table_id
// and section_length and every packet stride; a lost packet between the
// pieces drops the section instead of joining bytes across the gap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "parser/containers/ts/TSTable.h"
#include "parser/containers/ts/TSTablePMT.h"
#include "tests/parser/containers/ts/SupervisorTestSupport.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"

namespace {

using TSTest::Bytes;

constexpr uint16_t kPMTPID = 0x1000;

// Program 1: MPEG-2 video and MPEG audio.
Bytes ProgramOnePMT() {
    return TSTest::PMTSection(1, 0x100, {}, {{0x02, 0x100, {}}, {0x03, 0x101, {}}});
}

// Program 2's PMT, exactly size bytes long (a private descriptor fills it).
Bytes FillerPMT(uint32_t size) {
    const uint32_t info = size - 16;
    Bytes descriptor = {0x80, static_cast<uint8_t>(info - 2)};
    descriptor.resize(info, 0x5A);
    Bytes section = TSTest::PMTSection(2, 0x1FFF, descriptor, {});
    EXPECT_EQ(section.size(), size);
    return section;
}

// The PAT, then one packet holding program 2's PMT and the first cut bytes
// of program 1's, whose rest is in the next packet of the PID.
std::vector<Bytes> CutPMTPackets(uint32_t cut) {
    uint8_t patCounter = 0;
    std::vector<Bytes> packets =
        TSTest::PacketizeSection(0, TSTest::PATSection(1, {{1, kPMTPID}, {2, kPMTPID}}), patCounter);
    const std::vector<Bytes> pmt = TSTest::PacketizeRun(kPMTPID, TSTest::Join({FillerPMT(183 - cut), ProgramOnePMT()}));
    EXPECT_EQ(pmt.size(), 2u);
    packets.insert(packets.end(), pmt.begin(), pmt.end());
    return packets;
}

std::unique_ptr<TSTest::TSLoop> RunStream(const std::vector<Bytes>& packets, uint32_t stride) {
    auto loop = std::make_unique<TSTest::TSLoop>();
    loop->GetParser().SetWindow(stride);
    loop->GetConsumer().SetPacketSize(static_cast<uint8_t>(stride));
    TSTest::FeedLoop(*loop, TSTest::Lay(packets, stride));
    return loop;
}

TEST(TSSectionCutTest, SectionCutInsideItsSizeFieldIsReadWhole) {
    for (const uint32_t stride : {188u, 192u, 204u}) {
        for (const uint32_t cut : {1u, 2u, 3u}) {
            SCOPED_TRACE("stride " + std::to_string(stride) + ", " + std::to_string(cut) + " bytes in the first packet");
            const std::vector<Bytes> packets = CutPMTPackets(cut);
            ASSERT_EQ(packets.back()[1] & 0x40, 0x00);  // the rest is a continuation
            const auto loop = RunStream(packets, stride);
            TSTest::RecordingTransportStream& ts = loop->GetStream();
            const SPL_TS::TSTablePMT* one = ts.FindProgramPMT(1);
            ASSERT_NE(one, nullptr);
            ASSERT_EQ(one->GetEntryCount(), 2u);
            EXPECT_EQ(one->GetEntryPMT(0)->GetElementaryPID(), 0x100);
            EXPECT_EQ(one->GetEntryPMT(1)->GetElementaryPID(), 0x101);
            EXPECT_EQ(one->GetPCRPID(), 0x100);
            EXPECT_EQ(one->GetAccumulatedSize(), ProgramOnePMT().size());
            ASSERT_NE(ts.FindProgramPMT(2), nullptr);
            EXPECT_EQ(ts.created, (std::vector<uint16_t>{0x100, 0x101}));
        }
    }
}

TEST(TSSectionCutTest, LostPacketAfterTheCutDropsTheSection) {
    // The packet with the rest of program 1's PMT is lost; the next one of the
    // PID continues another PMT of program 1 (three streams). Joined, the
    // pieces would make a section out of bytes that never belonged together.
    const Bytes other = TSTest::PMTSection(1, 0x100, {}, {{0x02, 0x100, {}}, {0x03, 0x101, {}}, {0x04, 0x1F0, {}}});
    for (const uint32_t cut : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::to_string(cut) + " bytes in the first packet");
        std::vector<Bytes> packets = CutPMTPackets(cut);
        packets.pop_back();
        packets.push_back(TSTest::Packet(kPMTPID, false, Bytes(other.begin() + cut, other.end()), -1, 2));
        // Program 1's PMT, whole, comes again.
        Bytes again = {0x00};
        const Bytes one = ProgramOnePMT();
        again.insert(again.end(), one.begin(), one.end());
        packets.push_back(TSTest::Packet(kPMTPID, true, again, -1, 3));

        const auto loop = RunStream(packets, 188);
        TSTest::RecordingTransportStream& ts = loop->GetStream();
        EXPECT_EQ(ts.created, (std::vector<uint16_t>{0x100, 0x101}));
        const SPL_TS::TSTablePMT* pmt = ts.FindProgramPMT(1);
        ASSERT_NE(pmt, nullptr);
        EXPECT_EQ(pmt->GetEntryCount(), 2u);
        EXPECT_NE(ts.FindProgramPMT(2), nullptr);
    }
}

// The table alone: a start of one or two bytes waits for the size field.
TEST(TSSectionCutTest, TableKeepsAShortStartUntilItsSizeIsKnown) {
    const Bytes section = ProgramOnePMT();
    for (uint32_t cut = 1; cut <= 3; ++cut) {
        for (uint32_t second = 1; second + cut <= 4; ++second) {
            SCOPED_TRACE(std::to_string(cut) + " then " + std::to_string(second) + " bytes");
            SPL_TS::TSTablePMT table;
            uint32_t taken = cut;
            ASSERT_TRUE(table.Parse(section.data(), taken, true));
            EXPECT_EQ(taken, cut);
            EXPECT_EQ(table.GetExpectedSize(), cut < 3 ? 0u : section.size());
            EXPECT_FALSE(table.IsComplete());

            // A copy made meanwhile goes on on its own.
            SPL_TS::TSTablePMT copy(table);
            for (SPL_TS::TSTablePMT* t : {&table, &copy}) {
                uint32_t offset = cut;
                taken = second;
                ASSERT_TRUE(t->Parse(section.data() + offset, taken, false));
                EXPECT_EQ(taken, second);
                offset += taken;
                taken = static_cast<uint32_t>(section.size()) + 10 - offset;
                Bytes rest(section.begin() + offset, section.end());
                rest.resize(rest.size() + 10, 0xFF);
                ASSERT_TRUE(t->Parse(rest.data(), taken, false));
                EXPECT_EQ(taken, section.size() - offset);
                ASSERT_TRUE(t->IsComplete());
                ASSERT_TRUE(t->ParseSection(t->GetSectionData(), t->GetAccumulatedSize()));
                EXPECT_EQ(t->GetEntryCount(), 2u);
            }
        }
    }
}

}  // namespace
