// The table supervisor over hand-built packets: section PIDs, section
// assembly across and within packets, PMT repetitions, versions and shared
// PMT PIDs, and the payload spans it hands back.
#include "parser/containers/ts/TSTableSupervisor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/parser/containers/ts/SupervisorTestSupport.h"

namespace {

using TSTest::Bytes;
using TSTest::RecordingSupervisor;
using SectionKind = SPL_TS::TSTableSupervisor::E_SectionKind;

// Most of the tests here carry their PMTs on this one PID, so whatever is counted per PID covers
// all the programs that share it.
constexpr uint16_t kPMTPID = 0x0100;

// n elementary streams from PID base, each with a language descriptor: a
// section of 16 + 11 n bytes.
std::vector<TSTest::ESRecord> Streams(uint16_t base, uint32_t n, uint8_t streamType = 0x03) {
    std::vector<TSTest::ESRecord> out;
    for (uint32_t i = 0; i < n; ++i) {
        out.push_back({streamType, static_cast<uint16_t>(base + i), {0x0A, 0x04, 'e', 'n', 'g', 0x00}});
    }
    return out;
}

// Each program gets its own block of 0x40 stream PIDs: program 1 starts at 0x240, program 2 at
// 0x280, program 3 at 0x2C0. The blocks stay apart as long as a program has no more than 64
// streams, which lets a test tell from a stream PID which PMT it came from.
Bytes PMT(uint16_t program, uint32_t streams, uint8_t version = 0, uint16_t pcrPid = 0x1FFF) {
    return TSTest::PMTSection(program, pcrPid, {}, Streams(static_cast<uint16_t>(0x200 + program * 0x40), streams),
                              version);
}

// The counter is local, so the packets of each PAT start again from the same counter value,
// however many PATs a test feeds.
std::vector<Bytes> PAT(const std::vector<TSTest::ProgramRecord>& programs, uint8_t version = 0) {
    uint8_t counter = 0;
    return TSTest::PacketizeSection(0, TSTest::PATSection(1, programs, version), counter);
}

void FeedAll(RecordingSupervisor& s, const std::vector<Bytes>& packets) {
    for (const Bytes& p : packets) s.Feed(p);
}

// The supervisor after a PAT announcing programs 1 to 3 on the PMT PID.
struct Fixture {
    // Only the PAT is fed, so a test starts with the PMT PID registered, no PMT held and a PMT
    // count of zero. The supervisor is a member and so exists before this body runs.
    Fixture() { FeedAll(s, PAT({{1, kPMTPID}, {2, kPMTPID}, {3, kPMTPID}})); }
    RecordingSupervisor s;
};

TEST(TSTableSupervisorTest, PATRegistersItsPIDs) {
    RecordingSupervisor s;
    // PID 0 counts as a section PID before anything is fed, as otherwise no first PAT could be
    // read. The PMT PID becomes one only through the PAT.
    EXPECT_TRUE(s.IsSectionPID(0));
    EXPECT_FALSE(s.IsSectionPID(kPMTPID));
    FeedAll(s, PAT({{0, 0x0010}, {1, kPMTPID}, {2, 0x0101}}));
    EXPECT_EQ(s.patCount, 1u);
    ASSERT_TRUE(s.GetCurrentPAT().IsValid());
    // The entry for program number 0 counts as one of the three, although its PID is registered as
    // a network PID and not as a PMT PID.
    EXPECT_EQ(s.GetCurrentPAT().GetPrograms().size(), 3u);
    EXPECT_TRUE(s.IsSectionPID(kPMTPID));
    EXPECT_TRUE(s.IsSectionPID(0x0101));
    EXPECT_FALSE(s.IsSectionPID(0x0102));
    ASSERT_NE(s.FindSectionPID(0x0010), nullptr);
    EXPECT_EQ(s.FindSectionPID(0x0010)->kind, SectionKind::SectionKind_Network);
    EXPECT_EQ(s.FindSectionPID(kPMTPID)->kind, SectionKind::SectionKind_PMT);
    EXPECT_EQ(s.FindSectionPID(kPMTPID)->pmtCount, 0u);
}

TEST(TSTableSupervisorTest, NetworkPIDSectionsAreNotParsed) {
    RecordingSupervisor s;
    FeedAll(s, PAT({{0, 0x0010}, {1, kPMTPID}}));
    uint8_t counter = 0;
    // The bytes are a well-formed PMT for program 1, so only the kind of the PID keeps them from
    // being parsed. Feed still returns true for the packet: its result alone does not say that a
    // table was delivered.
    for (const Bytes& p : TSTest::PacketizeSection(0x0010, PMT(1, 2), counter)) {
        EXPECT_TRUE(s.Feed(p));
    }
    EXPECT_TRUE(s.pmts.empty());
    EXPECT_EQ(s.FindProgramPMT(1), nullptr);
}

TEST(TSTableSupervisorTest, SinglePacketPMTRepeatedWithTheSameVersion) {
    Fixture f;
    uint8_t counter = 0;
    // The counter lives outside the loop and runs on from one repetition to the next, as it would
    // in a stream.
    for (int i = 0; i < 3; ++i) {
        FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, 2), counter));
    }
    ASSERT_EQ(f.s.pmts.size(), 3u);
    // Every repetition is announced and counted, but all three announcements refer to the same PMT
    // object.
    EXPECT_EQ(f.s.pmts[0].object, f.s.pmts[1].object);
    EXPECT_EQ(f.s.pmts[1].object, f.s.pmts[2].object);
    EXPECT_EQ(f.s.pmts[2].entries, 2u);
    EXPECT_EQ(f.s.pmts[2].pid, kPMTPID);
    EXPECT_EQ(f.s.FindSectionPID(kPMTPID)->pmtCount, 3u);
    EXPECT_EQ(f.s.GetLargestPMTCount(), 3u);

    // A section of the same version whose bytes differ is a new PMT: some
    // muxers change a PMT without changing its version.
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, 5, 0, 0x0222), counter));
    ASSERT_EQ(f.s.pmts.size(), 4u);
    EXPECT_EQ(f.s.pmts[3].entries, 5u);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetEntryCount(), 5u);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetPCRPID(), 0x0222);
    // Only the PCR_PID differs (same length): new as well.
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, 5, 0, 0x0223), counter));
    ASSERT_EQ(f.s.pmts.size(), 5u);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetPCRPID(), 0x0223);
}

// A repetition leaves the kept PAT and PMT as they are (no copy, so no
// allocation per repeat, and pointers into them stay good); a change still
// replaces them. Sections of one packet and of three.
TEST(TSTableSupervisorTest, RepeatedTablesAreKeptWithoutCopying) {
    // 2 streams give a 38-byte section in one packet, 36 give 412 bytes in three, so the
    // repetition has to be recognised both at once and across continuations.
    for (const uint32_t streams : {2u, 36u}) {
        SCOPED_TRACE(streams);
        Fixture f;
        uint8_t counter = 0;
        const auto pat = PAT({{1, kPMTPID}, {2, kPMTPID}, {3, kPMTPID}});
        FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, streams), counter));
        // These addresses are taken before the repetitions and compared after them. A repetition
        // that was parsed into a new buffer or new entries would move at least one of them, even
        // if the contents came out equal.
        const uint8_t* patBytes = f.s.GetCurrentPAT().GetSectionData();
        const SPL_TS::TSTablePMT* held = f.s.FindProgramPMT(1);
        ASSERT_NE(held, nullptr);
        const uint8_t* pmtBytes = held->GetSectionData();
        const SPL_TS::TSTablePMT::EntryPMT* last = held->GetEntryPMT(streams - 1);
        for (int i = 0; i < 3; ++i) {
            FeedAll(f.s, pat);
            FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, streams), counter));
        }
        // One announcement of each table came before the loop and three in it: repetitions are
        // reported even though nothing is stored again.
        EXPECT_EQ(f.s.patCount, 4u);
        EXPECT_EQ(f.s.pmts.size(), 4u);
        EXPECT_EQ(f.s.GetCurrentPAT().GetSectionData(), patBytes);
        // This has to stop the test on failure, because the checks after it read through the old
        // pointer, which is good only while the same object is held.
        ASSERT_EQ(f.s.FindProgramPMT(1), held);
        EXPECT_EQ(held->GetSectionData(), pmtBytes);
        EXPECT_EQ(held->GetEntryPMT(streams - 1), last);
        // The last stream's PID is 0x241 for 2 streams and 0x263 for 36. The lookup by PID must
        // lead to the very entry found before the repetitions.
        EXPECT_EQ(f.s.FindPMTEntry(static_cast<uint16_t>(0x240 + streams - 1)), last);

        // Both tables now change version and content. From here on everything is fetched anew,
        // since pointers taken earlier are only promised to survive repetitions, not a
        // replacement.
        FeedAll(f.s, PAT({{1, kPMTPID}, {2, kPMTPID}, {3, kPMTPID}, {4, 0x0101}}, 1));
        FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, streams + 1, 1), counter));
        EXPECT_EQ(f.s.GetCurrentPAT().GetPrograms().size(), 4u);
        EXPECT_TRUE(f.s.IsSectionPID(0x0101));
        EXPECT_EQ(f.s.FindProgramPMT(1)->GetEntryCount(), streams + 1);
        EXPECT_EQ(f.s.FindProgramPMT(1)->GetVersionNumber(), 1);
    }
}

TEST(TSTableSupervisorTest, MultiPacketPMTRepeatedWithTheSameVersion) {
    // Three-packet sections of one version: repeated identically, then
    // changed in the last packet only, then in the first packet.
    const Bytes base = PMT(1, 36);
    Bytes changedLate = base;
    // The last 4 bytes are the CRC and the 6 before them the last stream's descriptor, so size - 8
    // is its third byte, 'e', which becomes 'd'. At offset 404 of 412 it lies in the third packet,
    // which begins at offset 367; the first two packets stay equal to the base.
    changedLate[changedLate.size() - 8] ^= 0x01;  // a descriptor byte of the last stream
    Bytes changedEarly = base;
    // Bytes 8 and 9 hold the PCR_PID behind its reserved bits. Flipping the lowest bit turns
    // 0x1FFF into 0x1FFE, within the first packet.
    changedEarly[9] ^= 0x01;  // the PCR_PID
    for (Bytes* section : {&changedLate, &changedEarly}) {
        // The CRC covers all but its own 4 bytes and is stored with the highest byte first (shifts
        // 24, 16, 8, 0). Without the new value the changed sections would be damaged ones and not
        // new tables.
        const uint32_t crc = SPL_TS::ComputeSectionCRC(section->data(), static_cast<uint32_t>(section->size() - 4));
        for (int i = 0; i < 4; ++i) (*section)[section->size() - 4 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    Fixture f;
    uint8_t counter = 0;
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, base, counter));
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, base, counter));
    ASSERT_EQ(f.s.pmts.size(), 2u);
    EXPECT_EQ(f.s.pmts[1].entries, 36u);
    // Kept by value, because the PMT it is read from is replaced by the next feeds.
    const uint8_t lastByte = f.s.FindProgramPMT(1)->GetEntryPMT(35)->GetDescriptorBytes()[2];

    // Two of the three packets match what is held, so the change shows only when the last one
    // arrives; the table must then still come out whole, with all 36 streams.
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, changedLate, counter));
    ASSERT_EQ(f.s.pmts.size(), 3u);
    ASSERT_EQ(f.s.FindProgramPMT(1)->GetEntryCount(), 36u);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetEntryPMT(35)->GetDescriptorBytes()[2], lastByte ^ 0x01);

    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, changedEarly, counter));
    ASSERT_EQ(f.s.pmts.size(), 4u);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetPCRPID(), 0x1FFE);
    // This variant was made from the base and not from the late change, so the descriptor byte is
    // back at its first value. A mix of the new first packet with the old continuations would show
    // here.
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetEntryPMT(35)->GetDescriptorBytes()[2], lastByte);
    // And back to the first, whose continuation now differs from the held one.
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, base, counter));
    ASSERT_EQ(f.s.pmts.size(), 5u);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetPCRPID(), 0x1FFF);
    EXPECT_EQ(f.s.FindSectionPID(kPMTPID)->pmtCount, 5u);
}

TEST(TSTableSupervisorTest, VersionChangeIsParsed) {
    Fixture f;
    uint8_t counter = 0;
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, 2, 4), counter));
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, 3, 5, 0x0241), counter));
    // The same section once more: it adds a third announcement but leaves the held PMT at version
    // 5.
    FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(1, 3, 5, 0x0241), counter));
    ASSERT_EQ(f.s.pmts.size(), 3u);
    EXPECT_EQ(f.s.pmts[0].version, 4);
    EXPECT_EQ(f.s.pmts[0].entries, 2u);
    EXPECT_EQ(f.s.pmts[1].version, 5);
    EXPECT_EQ(f.s.pmts[1].entries, 3u);
    const SPL_TS::TSTablePMT* held = f.s.FindProgramPMT(1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetVersionNumber(), 5);
    EXPECT_EQ(held->GetPCRPID(), 0x0241);
    EXPECT_EQ(held->GetEntryCount(), 3u);
    // PID 0x242 is the third stream of program 1 and exists only in the version 5 table, so
    // finding it shows that the lookup follows the replacement.
    EXPECT_EQ(f.s.FindPMTEntry(0x242)->GetStreamType(), 0x03);
}

TEST(TSTableSupervisorTest, ProgramsSharingAPIDWithEqualVersions) {
    Fixture f;
    uint8_t counter = 0;
    for (int round = 0; round < 3; ++round) {
        // The program number also serves as the stream count, so a PMT filed under the wrong
        // program would show in its entry count. All have version 0 and follow each other on one
        // PID: each must be compared with its own program's PMT and not with the last one on the
        // PID.
        for (uint16_t program : {1, 2, 3}) {
            FeedAll(f.s, TSTest::PacketizeSection(kPMTPID, PMT(program, program), counter));
        }
    }
    EXPECT_EQ(f.s.Programs(), (std::vector<uint16_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
    for (uint16_t program : {1, 2, 3}) {
        const SPL_TS::TSTablePMT* pmt = f.s.FindProgramPMT(program);
        ASSERT_NE(pmt, nullptr) << program;
        EXPECT_EQ(pmt->GetProgramNumber(), program);
        EXPECT_EQ(pmt->GetEntryCount(), program);
        EXPECT_EQ(pmt->GetPMTPID(), kPMTPID);
        EXPECT_EQ(f.s.GetProgramForPID(static_cast<uint16_t>(0x200 + program * 0x40)), program);
    }
    // The count belongs to the PID and not to a program: 3 rounds of 3 programs.
    EXPECT_EQ(f.s.FindSectionPID(kPMTPID)->pmtCount, 9u);
}

TEST(TSTableSupervisorTest, TwoPacketPMTIsDeliveredOnceWhole) {
    Fixture f;
    const Bytes section = PMT(1, 20);
    ASSERT_GT(section.size(), 183u);
    uint8_t counter = 0;
    const std::vector<Bytes> packets = TSTest::PacketizeSection(kPMTPID, section, counter);
    ASSERT_EQ(packets.size(), 2u);
    // The first packet carries 183 of the 236 bytes, so nothing is delivered yet; the second
    // brings the other 53 and with them the PMT.
    EXPECT_FALSE(f.s.Feed(packets[0]));
    EXPECT_TRUE(f.s.pmts.empty());
    EXPECT_TRUE(f.s.Feed(packets[1]));
    ASSERT_EQ(f.s.pmts.size(), 1u);
    EXPECT_EQ(f.s.pmts[0].entries, 20u);

    // Stuffing continuations after the section add nothing.
    EXPECT_FALSE(f.s.Feed(TSTest::Packet(kPMTPID, false, {})));
    // The payload looks like the start of a PMT section, but the packet is no unit start and no
    // section is open, so it must not be read as one.
    EXPECT_FALSE(f.s.Feed(TSTest::Packet(kPMTPID, false, {0x02, 0xB0, 0x10})));
    EXPECT_EQ(f.s.pmts.size(), 1u);
    EXPECT_EQ(f.s.FindSectionPID(kPMTPID)->pmtCount, 1u);
}

TEST(TSTableSupervisorTest, IncompleteHeldSectionIsNoRepetition) {
    // The first packet of a two-packet PMT, its second lost, then the PMT
    // again with the same version: it is parsed whole, not announced from
    // the half that was held.
    Fixture f;
    uint8_t counter = 0;
    const std::vector<Bytes> packets = TSTest::PacketizeSection(kPMTPID, PMT(1, 20), counter);
    f.s.Feed(packets[0]);
    // The first packet comes a second time, byte for byte the same. As a unit start it begins the
    // section anew instead of adding to the half already held.
    FeedAll(f.s, packets);
    ASSERT_EQ(f.s.pmts.size(), 1u);
    EXPECT_EQ(f.s.pmts[0].entries, 20u);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetEntryCount(), 20u);
}

TEST(TSTableSupervisorTest, MultiPacketPMTFollowedByAnotherSectionInItsLastPacket) {
    const Bytes first = PMT(1, 36);  // 412 bytes: three packets
    const Bytes second = PMT(2, 2);
    // What the first two packets carry: 183 bytes after the pointer field and 184 in the
    // continuation. The first section's remaining 412 - 367 = 45 bytes go before the second
    // section, hence a pointer of 45.
    const uint32_t before = 183 + 184;
    ASSERT_GT(first.size(), before);
    const uint8_t pointer = static_cast<uint8_t>(first.size() - before);
    const std::vector<Bytes> packets =
        TSTest::PacketizeRun(kPMTPID, TSTest::Join({first, second}), {{2, pointer}});
    ASSERT_EQ(packets.size(), 3u);
    // Checks the packets themselves before they are fed: the third must have the unit start flag
    // (0x40 in byte 1) and, having no adaptation field, its pointer in byte 4.
    ASSERT_EQ(packets[2][1] & 0x40, 0x40);
    ASSERT_EQ(packets[2][4], pointer);

    Fixture f;
    FeedAll(f.s, packets);
    EXPECT_EQ(f.s.Programs(), (std::vector<uint16_t>{1, 2}));
    ASSERT_NE(f.s.FindProgramPMT(1), nullptr);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetEntryCount(), 36u);
    ASSERT_NE(f.s.FindProgramPMT(2), nullptr);
    EXPECT_EQ(f.s.FindProgramPMT(2)->GetEntryCount(), 2u);
}

TEST(TSTableSupervisorTest, SectionStartedAfterThePointerGoesOnInTheNextPacket) {
    // The end of program 1's section, then program 2's, which runs into a
    // fourth packet whose pointer leads to program 3's.
    const Bytes first = PMT(1, 36);
    const Bytes second = PMT(2, 20);
    const Bytes third = PMT(3, 1);
    const uint8_t pointer2 = static_cast<uint8_t>(first.size() - 183 - 184);
    // The third packet gives one byte to its pointer and so carries 183: 45 of the first section
    // and 138 of the second. Of the second's 236 bytes 98 are left, which is the fourth packet's
    // pointer: 412 + 236 - 550.
    const uint8_t pointer3 = static_cast<uint8_t>(first.size() + second.size() - 183 - 184 - 183);
    const Bytes run = TSTest::Join({first, second, third});
    const std::vector<Bytes> packets = TSTest::PacketizeRun(kPMTPID, run, {{2, pointer2}, {3, pointer3}});
    ASSERT_EQ(packets.size(), 4u);
    Fixture f;
    FeedAll(f.s, packets);
    EXPECT_EQ(f.s.Programs(), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(f.s.FindProgramPMT(2)->GetEntryCount(), 20u);
    EXPECT_EQ(f.s.FindProgramPMT(3)->GetEntryCount(), 1u);

    // A section may only begin in a unit-start packet: one begun in a
    // continuation is not looked for.
    Fixture g;
    // Without the second pointer the fourth packet is a plain continuation. Its first 98 bytes
    // still complete program 2, but program 3's section right behind them is passed over.
    FeedAll(g.s, TSTest::PacketizeRun(kPMTPID, run, {{2, pointer2}}));
    EXPECT_EQ(g.s.Programs(), (std::vector<uint16_t>{1, 2}));
}

TEST(TSTableSupervisorTest, SeveralSectionsInOnePacketUntilStuffing) {
    // 27 + 38 + 49 + 1 + 60 = 175 bytes, so everything fits behind the pointer field. The 0xFF
    // stands where a table_id would and ends the walk, which is why the version 7 PMT after it
    // must leave no trace.
    const Bytes run = TSTest::Join({PMT(1, 1), PMT(2, 2), PMT(3, 3), {0xFF}, PMT(1, 4, 7)});
    ASSERT_LT(run.size(), 183u);
    Fixture f;
    RecordingSupervisor::Span span;
    EXPECT_TRUE(f.s.Feed(TSTest::Packet(kPMTPID, true, TSTest::Join({{0x00}, run})), &span));
    EXPECT_EQ(f.s.Programs(), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(f.s.FindProgramPMT(3)->GetEntryCount(), 3u);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetVersionNumber(), 0);
    // The span is the first section.
    EXPECT_EQ(span.offset, 5u);
    EXPECT_EQ(span.size, PMT(1, 1).size());
}

TEST(TSTableSupervisorTest, BytesBeforeThePointerCompleteThePreviousSection) {
    // Program 1's section fills one packet; its last bytes come before the
    // pointer of a packet that starts program 2's.
    const Bytes first = PMT(1, 20);
    const Bytes second = PMT(2, 1);
    ASSERT_GT(first.size(), 183u);
    Fixture f;
    // Pointer field and 183 section bytes fill the 184-byte payload, so no stuffing gets between
    // the two parts of the section.
    EXPECT_FALSE(f.s.Feed(TSTest::Packet(kPMTPID, true, TSTest::Join({{0x00}, Bytes(first.begin(), first.begin() + 183)}))));
    const Bytes rest(first.begin() + 183, first.end());
    RecordingSupervisor::Span span;
    EXPECT_TRUE(f.s.Feed(
        TSTest::Packet(kPMTPID, true, TSTest::Join({{static_cast<uint8_t>(rest.size())}, rest, second})), &span));
    EXPECT_EQ(f.s.Programs(), (std::vector<uint16_t>{1, 2}));
    ASSERT_NE(f.s.FindProgramPMT(1), nullptr);
    EXPECT_EQ(f.s.FindProgramPMT(1)->GetEntryCount(), 20u);
    // The span is the section that begins at the pointer, not the 53 bytes that completed the
    // previous one: 5 + 53 = 58.
    EXPECT_EQ(span.offset, 5u + rest.size());
    EXPECT_EQ(span.size, second.size());
}

TEST(TSTableSupervisorTest, PATSplitByThePointerOfTheNextPAT) {
    std::vector<TSTest::ProgramRecord> many;
    // 50 programs of 4 bytes each make a section of 8 + 200 + 4 = 212 bytes: 183 in the first
    // packet and 29 before the pointer of the second.
    for (uint16_t i = 1; i <= 50; ++i) many.push_back({i, static_cast<uint16_t>(0x100 + i)});
    const Bytes pat1 = TSTest::PATSection(1, many, 0);
    const Bytes pat2 = TSTest::PATSection(1, {{1, 0x101}}, 1);
    ASSERT_GT(pat1.size(), 183u);
    RecordingSupervisor s;
    s.Feed(TSTest::Packet(0, true, TSTest::Join({{0x00}, Bytes(pat1.begin(), pat1.begin() + 183)})));
    EXPECT_EQ(s.patCount, 0u);
    const Bytes rest(pat1.begin() + 183, pat1.end());
    EXPECT_TRUE(s.Feed(TSTest::Packet(0, true, TSTest::Join({{static_cast<uint8_t>(rest.size())}, rest, pat2}))));
    // One packet delivers two PATs, the completed one first, so the second ends up as the current
    // one.
    EXPECT_EQ(s.patCount, 2u);
    EXPECT_EQ(s.GetCurrentPAT().GetVersionNumber(), 1);
    // 0x0132 is program 50's PID and is missing from the second PAT: a newer PAT adds PIDs without
    // dropping those registered before.
    EXPECT_TRUE(s.IsSectionPID(0x0132));  // registered by the first
}

TEST(TSTableSupervisorTest, PATWithBadCRCIsDropped) {
    RecordingSupervisor s;
    FeedAll(s, PAT({{1, kPMTPID}}));
    // Both the version and the PMT PID differ from the good PAT, so any use made of the damaged
    // one would show below.
    Bytes bad = TSTest::PATSection(1, {{1, 0x0300}}, 1);
    bad.back() ^= 0x01;
    uint8_t counter = 0;
    FeedAll(s, TSTest::PacketizeSection(0, bad, counter));
    EXPECT_EQ(s.patCount, 1u);
    EXPECT_EQ(s.GetCurrentPAT().GetVersionNumber(), 0);
    EXPECT_FALSE(s.IsSectionPID(0x0300));
}

TEST(TSTableSupervisorTest, FixedPMTPIDsWorkWithoutPAT) {
    RecordingSupervisor s;
    uint8_t counter = 0;
    // The PID just below the two used in this file's tests of fixed PIDs, 0x1FC8 and 0x1FC9, is an
    // ordinary one.
    EXPECT_FALSE(s.IsSectionPID(0x1FC7));
    FeedAll(s, TSTest::PacketizeSection(0x1FC9, PMT(5, 2), counter));
    ASSERT_EQ(s.pmts.size(), 1u);
    EXPECT_EQ(s.pmts[0].pid, 0x1FC9);
    EXPECT_EQ(s.FindSectionPID(0x1FC9)->kind, SectionKind::SectionKind_PMT);
    EXPECT_EQ(s.FindSectionPID(0x1FC9)->pmtCount, 1u);
    // 0x340 is the first stream of program 5. Its PMT is kept and searched although no PAT ever
    // named the program.
    EXPECT_EQ(s.GetProgramForPID(0x200 + 5 * 0x40), 5);
}

TEST(TSTableSupervisorTest, ResetForgetsSectionPIDsUntilTheNextPAT) {
    Fixture f;
    uint8_t counter = 0;
    const std::vector<Bytes> pmt = TSTest::PacketizeSection(kPMTPID, PMT(1, 2), counter);
    FeedAll(f.s, pmt);
    ASSERT_EQ(f.s.pmts.size(), 1u);
    EXPECT_EQ(f.s.GetLargestPMTCount(), 1u);
    f.s.Reset();
    EXPECT_EQ(f.s.FindSectionPID(kPMTPID), nullptr);
    EXPECT_EQ(f.s.GetLargestPMTCount(), 0u);
    // With the registration gone the PMT's packet is ignored, so the number of announcements stays
    // at 1.
    EXPECT_FALSE(f.s.Feed(pmt[0]));
    EXPECT_EQ(f.s.pmts.size(), 1u);
    // What was known stays.
    EXPECT_TRUE(f.s.GetCurrentPAT().IsValid());
    EXPECT_NE(f.s.FindProgramPMT(1), nullptr);
    // The fixed PIDs still work.
    FeedAll(f.s, TSTest::PacketizeSection(0x1FC8, PMT(9, 1), counter));
    EXPECT_EQ(f.s.pmts.size(), 2u);

    // Registered again, a PID counts its PMTs from zero.
    FeedAll(f.s, PAT({{1, kPMTPID}}));
    EXPECT_EQ(f.s.FindSectionPID(kPMTPID)->pmtCount, 0u);
    // The same packets as before the reset. They are announced and counted again although program
    // 1's PMT was known all along.
    FeedAll(f.s, pmt);
    EXPECT_EQ(f.s.pmts.size(), 3u);
    EXPECT_EQ(f.s.FindSectionPID(kPMTPID)->pmtCount, 1u);
    // The PID used after the reset and the one registered again have one PMT each, so the count
    // from before the reset has no part in this.
    EXPECT_EQ(f.s.GetLargestPMTCount(), 1u);
}

TEST(TSTableSupervisorTest, PointerPastThePayloadDropsThePacket) {
    Fixture f;
    RecordingSupervisor::Span span;
    // 184 payload bytes less the pointer field leave 183, so 182 is the largest pointer that still
    // has a byte to point at. With 184 no section can be found, and the span falls back to the
    // whole payload, pointer field included.
    EXPECT_FALSE(f.s.Feed(TSTest::Packet(kPMTPID, true, TSTest::Join({{184}, PMT(1, 1)})), &span));
    EXPECT_TRUE(f.s.pmts.empty());
    ASSERT_TRUE(span.set);
    EXPECT_EQ(span.offset, 4u);
    EXPECT_EQ(span.size, 184u);
    // The largest pointer that fits points at the last byte.
    Bytes payload(184, 0xFF);
    payload[0] = 182;
    // The byte pointed at is 0xFF, stuffing, so the pointer is accepted but there is no section to
    // deliver.
    EXPECT_FALSE(f.s.Feed(TSTest::Packet(kPMTPID, true, payload)));
}

TEST(TSTableSupervisorTest, UnitStartWithoutPayloadBytesReadsNoPointer) {
    Fixture f;
    RecordingSupervisor::Span span;
    // Adaptation field of 183 bytes: the packet has no payload byte.
    EXPECT_TRUE(f.s.Feed(TSTest::Packet(kPMTPID, true, {}, 183), &span));
    EXPECT_EQ(span.size, 0u);
    EXPECT_EQ(span.offset, 188u);
    EXPECT_FALSE(f.s.Feed(TSTest::Packet(0, true, {}, 183)));
    EXPECT_TRUE(f.s.pmts.empty());
    // Adaptation-field-only packets are no section data at all.
    Bytes afOnly = TSTest::Packet(kPMTPID, true, {}, 183);
    // Leaves only the adaptation field bit in the control bits, so the payload bit is off. Unlike
    // the empty payload above, such a packet does not set the span at all.
    afOnly[3] = 0x20;
    RecordingSupervisor::Span none;
    EXPECT_FALSE(f.s.Feed(afOnly, &none));
    EXPECT_FALSE(none.set);
}

TEST(TSTableSupervisorTest, SpansOfContinuationsAndAdaptationFields) {
    Fixture f;
    RecordingSupervisor::Span span;
    f.s.Feed(TSTest::Packet(kPMTPID, false, {0x01, 0x02}, 10), &span);
    // The adaptation field takes its length byte and 10 more. In a continuation no pointer is
    // read, so the span is the whole payload, 173 bytes, even though no section is open.
    EXPECT_EQ(span.offset, 4u + 11);
    EXPECT_EQ(span.size, 188u - 15);
    f.s.Feed(TSTest::Packet(kPMTPID, true, TSTest::Join({{0x00}, PMT(1, 1)}), 10), &span);
    EXPECT_EQ(span.offset, 4u + 11 + 1);
    EXPECT_EQ(span.size, PMT(1, 1).size());
    EXPECT_EQ(f.s.Programs(), (std::vector<uint16_t>{1}));
    // No section PID: the outputs are left alone.
    RecordingSupervisor::Span none;
    EXPECT_FALSE(f.s.Feed(TSTest::Packet(0x0777, true, {0x00}), &none));
    EXPECT_FALSE(none.set);
}

TEST(TSTableSupervisorTest, FindPMTAndEntrySearchesProgramsInOrder) {
    RecordingSupervisor s;
    // The PAT names program 2 first, and its PMT also arrives first. The lookup must prefer
    // program 1 all the same, so the order is that of the program numbers and not that of the PAT
    // or of arrival.
    FeedAll(s, PAT({{2, 0x0102}, {1, 0x0101}}));
    // Continuity counters run per PID, so each PMT PID has its own.
    uint8_t c1 = 0, c2 = 0;
    // Both programs list PID 0x0300; program 2's PMT arrives first.
    FeedAll(s, TSTest::PacketizeSection(0x0102, TSTest::PMTSection(2, 0x300, {}, {{0x1B, 0x0300, {}}}), c2));
    // Program 1's PMT is not there yet, so program 2 is the only one that can answer for the PID.
    EXPECT_EQ(s.GetProgramForPID(0x0300), 2);
    FeedAll(s, TSTest::PacketizeSection(0x0101, TSTest::PMTSection(1, 0x300, {}, {{0x02, 0x0300, {}}, {0x04, 0x0301, {}}}), c1));
    const SPL_TS::TSTableSupervisor::PMTAndEntry found = s.FindPMTAndEntry(0x0300);
    ASSERT_NE(found.pmt, nullptr);
    EXPECT_EQ(found.pmt->GetProgramNumber(), 1);
    // Program 2 lists the same PID with stream type 0x1B, so 0x02 shows that the entry comes from
    // the same PMT as the one returned with it.
    EXPECT_EQ(found.entry->GetStreamType(), 0x02);
    EXPECT_EQ(s.GetProgramForPID(0x0300), 1);
    EXPECT_EQ(s.GetProgramForPID(0x0301), 1);
    // A PID that no PMT lists gives program 0 and null pointers.
    EXPECT_EQ(s.GetProgramForPID(0x0302), 0);
    EXPECT_EQ(s.FindPMTEntry(0x0302), nullptr);
    EXPECT_EQ(s.FindPMTAndEntry(0x0302).pmt, nullptr);
}

}  // namespace
