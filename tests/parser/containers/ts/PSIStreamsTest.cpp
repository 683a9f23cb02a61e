// The PSI of the ffmpeg-made transport streams, gathered through the tables
// and classified, against what ffprobe and the PSI dumps report; and a
// hand-built stream with what ffmpeg never writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parser/containers/StreamClassification.h"
#include "tests/parser/containers/ts/TSTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using TSTest::Bytes;

// One test file and the distance in bytes from packet to packet: 188 for bare transport packets,
// 192 with the 4 bytes m2ts puts in front, 204 with 16 bytes behind.
struct StreamFile {
    const char* name;
    uint32_t stride;
};

const StreamFile kStreams[] = {
    {"mpeg2_mp2.ts", 188},        {"mpeg2_mp2.m2ts", 192},   {"mpeg2_mp2_204.ts", 204},
    {"h264_aac.ts", 188},         {"h264_ac3.m2ts", 192},    {"h264_latm.ts", 188},
    {"mpeg2_ac3_systemb.ts", 188}, {"eac3.ts", 188},          {"eac3_systemb.ts", 188},
    {"two_programs.ts", 188},     {"s302m.ts", 188},         {"pcm_bluray.m2ts", 192},
    {"mpeg2_mp2_drop.ts", 188},   {"mpeg2_mp2_dup.ts", 188},
};

// The kind each codec ffprobe names should get from its PMT entry.
uint32_t KindOfCodec(const std::string& codec) {
    // ac3 and eac3 share kind 3. A codec missing here gives 0, the same as a stream that gets no
    // kind, so a test file with another codec needs a row here first.
    static const std::map<std::string, uint32_t> kinds = {
        {"mpeg2video", 1}, {"mp2", 2},  {"ac3", 3},    {"eac3", 3},        {"aac", 4},
        {"aac_latm", 5},   {"h264", 10}, {"s302m", 13}, {"pcm_bluray", 22},
    };
    const auto it = kinds.find(codec);
    return it == kinds.end() ? 0 : it->second;
}

// Where the PMT alone does not tell what ffprobe finds by looking at the
// payload, the classification gives 0 (no stream): private data without a
// descriptor, E-AC-3 as 0x87 (its "EAC3" registration implies nothing), and
// Blu-ray LPCM without the 8-byte "HDMV" registration in its ES loop.
uint32_t ExpectedKind(const std::string& file, uint16_t pid, const std::string& codec) {
    // Keyed by file and PID because the same codec can be classified elsewhere: eac3 is 3 in
    // general but 0 on PID 0x100 of eac3.ts.
    static const std::map<std::pair<std::string, uint16_t>, uint32_t> exceptions = {
        {{"mpeg2_mp2.m2ts", 0x1100}, 0},
        {{"eac3.ts", 0x100}, 0},
        {{"pcm_bluray.m2ts", 0x1100}, 0},
    };
    const auto it = exceptions.find({file, pid});
    return it != exceptions.end() ? it->second : KindOfCodec(codec);
}

// Compares tag and body in order. A failed count ends this function alone, before oracle[i] can
// run past its end; the caller goes on with its next check.
void ExpectDescriptors(const SPL::TSDescriptorsList& list, const std::vector<TSTest::OracleDescriptor>& oracle,
                       const std::string& where) {
    ASSERT_EQ(list.GetCount(), oracle.size()) << where;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const SPL::TSDescriptorBase& d = list.Get(i);
        EXPECT_EQ(d.GetTag(), oracle[i].tag) << where;
        EXPECT_EQ(Bytes(d.GetBody(), d.GetBody() + d.GetBodySize()), oracle[i].body) << where;
    }
}

// Puts the first character into the lowest byte, the order ffprobe uses for codec tags: 'HDMV'
// becomes 0x564D4448. The result is 0 without a registration descriptor or with fewer than 4 body
// bytes, and that cannot equal the tags it is compared with, which are at least 0x100.
uint32_t FormatIdentifierAsTag(const SPL::TSDescriptorsList& list) {
    const SPL::TSDescriptorBase* reg = list.FindFirst(SPL::TSDescriptorBase::kTagRegistration);
    if (reg == nullptr || reg->GetBodySize() < 4) return 0;
    const uint8_t* id = reg->GetBody();
    return uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24;
}

class PSIStreamsTest : public testing::TestWithParam<StreamFile> {};

TEST_P(PSIStreamsTest, TablesMatchThePSIDump) {
    const std::string name = GetParam().name;
    const TSTest::CollectedPSI psi = TSTest::CollectPSI(TestData::ReadFile(name), GetParam().stride);
    const TSTest::OraclePSI oracle = TSTest::ReadPSIOracle(name);

    ASSERT_TRUE(psi.pat.IsValid());
    EXPECT_EQ(psi.pat.GetTransportStreamId(), oracle.transportStreamId);
    EXPECT_EQ(psi.pat.GetVersionNumber(), oracle.version);
    // Sizes are asserted, not merely expected, ahead of the loops, since these index both sides
    // with the same counter.
    ASSERT_EQ(psi.pat.GetPrograms().size(), oracle.programs.size());
    for (size_t i = 0; i < oracle.programs.size(); ++i) {
        EXPECT_EQ(psi.pat.GetPrograms()[i].programNumber, oracle.programs[i].program);
        EXPECT_EQ(psi.pat.GetPrograms()[i].pid, oracle.programs[i].pid);
    }

    // PMTs are compared by position, so both sides must hold them in the same order.
    ASSERT_EQ(psi.pmts.size(), oracle.pmts.size());
    for (size_t i = 0; i < oracle.pmts.size(); ++i) {
        const SPL_TS::TSTablePMT& pmt = psi.pmts[i];
        const TSTest::OraclePMT& o = oracle.pmts[i];
        const std::string where = name + " PMT " + std::to_string(i);
        EXPECT_TRUE(pmt.IsValid()) << where;
        EXPECT_EQ(pmt.GetPMTPID(), o.pid) << where;
        EXPECT_EQ(pmt.GetProgramNumber(), o.program) << where;
        EXPECT_EQ(pmt.GetVersionNumber(), o.version) << where;
        EXPECT_EQ(pmt.GetPCRPID(), o.pcrPid) << where;
        ExpectDescriptors(pmt.GetDescriptors(), o.descriptors, where + " program loop");
        ASSERT_EQ(pmt.GetEntryCount(), o.streams.size()) << where;
        for (uint32_t k = 0; k < pmt.GetEntryCount(); ++k) {
            const SPL_TS::TSTablePMT::EntryPMT* e = pmt.GetEntryPMT(k);
            EXPECT_EQ(e->GetStreamType(), o.streams[k].streamType) << where;
            EXPECT_EQ(e->GetElementaryPID(), o.streams[k].pid) << where;
            ExpectDescriptors(e->GetDescriptors(), o.streams[k].descriptors, where + " entry " + std::to_string(k));
        }
    }
}

TEST_P(PSIStreamsTest, ProgramsAndKindsMatchFFprobe) {
    const std::string name = GetParam().name;
    const TSTest::CollectedPSI psi = TSTest::CollectPSI(TestData::ReadFile(name), GetParam().stride);
    const std::vector<TSTest::ProbeProgram> programs = TSTest::ReadProgramsOracle(name);
    // Without this, an empty oracle beside an empty result would pass with nothing compared.
    ASSERT_FALSE(programs.empty());
    ASSERT_EQ(psi.programs.size(), programs.size());

    for (const TSTest::ProbeProgram& probe : programs) {
        const std::string where = name + " program " + std::to_string(probe.programNumber);
        // Programs are looked up by number, so their order is free; the streams inside each are
        // compared by position.
        ASSERT_EQ(psi.programs.count(probe.programNumber), 1u) << where;
        const SPL_TS::TSTablePMT& pmt = psi.programs.at(probe.programNumber);
        EXPECT_EQ(pmt.GetPMTPID(), probe.pmtPid) << where;
        EXPECT_EQ(pmt.GetPCRPID(), probe.pcrPid) << where;
        ASSERT_EQ(pmt.GetEntryCount(), probe.streams.size()) << where;
        for (uint32_t k = 0; k < pmt.GetEntryCount(); ++k) {
            const SPL_TS::TSTablePMT::EntryPMT* e = pmt.GetEntryPMT(k);
            const TSTest::ProbeStream& s = probe.streams[k];
            EXPECT_EQ(e->GetElementaryPID(), s.pid) << where;
            // ffprobe's codec_tag is the stream_type, or the ES registration's
            // format_identifier when there is one.
            if (s.codecTag >= 0x100) {
                // A stream_type is one byte, so a tag of 0x100 or more can only be a
                // format_identifier.
                EXPECT_EQ(FormatIdentifierAsTag(e->GetDescriptors()), s.codecTag) << where;
            } else {
                EXPECT_EQ(e->GetStreamType(), s.codecTag) << where;
            }
            // Both descriptor loops go in, the entry's own and the program's, as stream_type alone
            // does not settle every kind: 0x06 is just private data.
            const uint32_t kind = SPL::StreamKindFromPMT(e->GetStreamType(), &e->GetDescriptors(), &pmt.GetDescriptors());
            EXPECT_EQ(kind, ExpectedKind(name, s.pid, s.codecName)) << where << " PID " << s.pid << " " << s.codecName;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, PSIStreamsTest, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<StreamFile>& info) {
                             // GoogleTest takes letters, digits and underscores in these names,
                             // and they must differ: mpeg2_mp2.ts and mpeg2_mp2.m2ts become
                             // mpeg2_mp2_ts and mpeg2_mp2_m2ts.
                             std::string n = info.param.name;
                             for (char& c : n) {
                                 // isalnum is undefined for negative values other than EOF, hence
                                 // the cast from char.
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return n;
                         });

// A plain TEST can share the suite name, as the parameterized tests run under
// Streams/PSIStreamsTest.
TEST(PSIStreamsTest, StreamWithoutPSIGivesNoTables) {
    const TSTest::CollectedPSI psi = TSTest::CollectPSI(TestData::ReadFile("mpeg2_mp2_nopsi.ts"), 188);
    EXPECT_FALSE(psi.pat.IsValid());
    EXPECT_TRUE(psi.pmts.empty());
}

// What ffmpeg never writes: a PMT spanning three packets, and two programs
// whose PMTs share one PID.
struct HandBuiltStream {
    Bytes section1;  // program 1, three packets
    Bytes section2;  // program 2, one packet, on the same PID
    // Kept without a stride; TSTest::Lay later sets them 188, 192 or 204 bytes apart.
    std::vector<Bytes> packets;
};

constexpr uint16_t kSharedPMTPID = 0x0100;

// Makes program 1 long enough for three packets. The four entry forms take 5, 11, 17 and 14 bytes,
// 47 together, and nine rounds give 423, more than the 368 payload bytes of two packets. A test
// calls this again for its expected values, so it must give the same list each time.
std::vector<TSTest::ESRecord> ManyStreams() {
    const Bytes language = {0x0A, 0x04, 'e', 'n', 'g', 0x00};
    const Bytes regAC3 = {0x05, 0x04, 'A', 'C', '-', '3'};
    std::vector<TSTest::ESRecord> streams;
    for (uint16_t i = 0; i < 36; ++i) {
        const uint16_t pid = static_cast<uint16_t>(0x200 + i);
        switch (i % 4) {
            case 0: streams.push_back({0x02, pid, {}}); break;
            case 1: streams.push_back({0x03, pid, language}); break;
            case 2: streams.push_back({0x81, pid, TSTest::Join({regAC3, language})}); break;
            // Private data says nothing by its stream_type; the 0x6A descriptor makes it kind 3.
            // The language descriptor comes first, so the search has to go past it.
            default: streams.push_back({0x06, pid, TSTest::Join({language, {0x6A, 0x01, 0x40}})}); break;
        }
    }
    return streams;
}

HandBuiltStream MakeHandBuiltStream() {
    HandBuiltStream s;
    s.section1 = TSTest::PMTSection(1, 0x200, {0x05, 0x04, 'G', 'A', '9', '4'}, ManyStreams());
    s.section2 = TSTest::PMTSection(2, 0x300, {}, {{0x1B, 0x300, {}}, {0x0F, 0x301, {}}});
    // A continuity counter belongs to a PID, so the two PMT sections share one while the PAT has
    // its own.
    uint8_t patCounter = 0, pmtCounter = 0;
    const auto pat = TSTest::PacketizeSection(0, TSTest::PATSection(9, {{1, kSharedPMTPID}, {2, kSharedPMTPID}}), patCounter);
    const auto pmt1 = TSTest::PacketizeSection(kSharedPMTPID, s.section1, pmtCounter);
    const auto pmt2 = TSTest::PacketizeSection(kSharedPMTPID, s.section2, pmtCounter);
    // The PAT is packet 0 and the long section packets 1 to 3, then come a null packet and the
    // second program. The tests below rely on these places.
    s.packets.insert(s.packets.end(), pat.begin(), pat.end());
    s.packets.insert(s.packets.end(), pmt1.begin(), pmt1.end());
    s.packets.push_back(TSTest::NullPacket());
    s.packets.insert(s.packets.end(), pmt2.begin(), pmt2.end());
    while (s.packets.size() < 24) s.packets.push_back(TSTest::NullPacket());
    return s;
}

TEST(PSIStreamsTest, HandBuiltStreamLayout) {
    const HandBuiltStream s = MakeHandBuiltStream();
    // Of the 552 payload bytes in three packets one goes to pointer_field, which leaves 551 for
    // the section; anything above 368 needs the third packet.
    EXPECT_GT(s.section1.size(), 2u * 184);
    EXPECT_LE(s.section1.size(), 3u * 184 - 1);
    EXPECT_EQ(s.packets[1][1] & 0x40, 0x40);  // unit start, then two continuations
    EXPECT_EQ(s.packets[2][1] & 0x40, 0x00);
    EXPECT_EQ(s.packets[3][1] & 0x40, 0x00);
}

TEST(PSIStreamsTest, HandBuiltStreamGivesBothPrograms) {
    const HandBuiltStream s = MakeHandBuiltStream();
    for (uint32_t stride : {188u, 192u, 204u}) {
        const TSTest::CollectedPSI psi = TSTest::CollectPSI(TSTest::Lay(s.packets, stride), stride);
        ASSERT_TRUE(psi.pat.IsValid()) << stride;
        ASSERT_EQ(psi.pat.GetPrograms().size(), 2u);
        // Both programs name the same PID, so only the program number in each section tells them
        // apart.
        EXPECT_EQ(psi.pat.GetPrograms()[0].pid, psi.pat.GetPrograms()[1].pid);

        ASSERT_EQ(psi.pmtCount, 2u) << stride;
        ASSERT_EQ(psi.programs.size(), 2u) << stride;
        const SPL_TS::TSTablePMT& first = psi.programs.at(1);
        const SPL_TS::TSTablePMT& second = psi.programs.at(2);
        EXPECT_EQ(first.GetPMTPID(), kSharedPMTPID);
        EXPECT_EQ(second.GetPMTPID(), kSharedPMTPID);

        // The three-packet section, whole.
        EXPECT_EQ(first.GetPCRPID(), 0x200);
        const auto streams = ManyStreams();
        ASSERT_EQ(first.GetEntryCount(), streams.size());
        for (uint32_t i = 0; i < streams.size(); ++i) {
            const SPL_TS::TSTablePMT::EntryPMT* e = first.GetEntryPMT(i);
            EXPECT_EQ(e->GetElementaryPID(), streams[i].pid);
            EXPECT_EQ(e->GetStreamType(), streams[i].streamType);
            EXPECT_EQ(e->GetDescriptorBytesSize(), streams[i].descriptors.size());
            const uint32_t kind = SPL::StreamKindFromPMT(e->GetStreamType(), &e->GetDescriptors(), &first.GetDescriptors());
            // By i % 4 the entries are 0x02, 0x03, 0x81 with the AC-3 registration, and 0x06 with
            // the 0x6A descriptor; the last two are both kind 3.
            const uint32_t expected[] = {1, 2, 3, 3};
            EXPECT_EQ(kind, expected[i % 4]) << i;
        }

        // The second program's copy is its own, though both came through
        // the one accumulator of their shared PID.
        EXPECT_EQ(second.GetPCRPID(), 0x300);
        ASSERT_EQ(second.GetEntryCount(), 2u);
        EXPECT_EQ(second.GetEntryPMT(0)->GetStreamType(), 0x1B);
        // Program 2 was built without program descriptors and program 1 with one, so descriptors
        // shared between the two tables would show here.
        EXPECT_TRUE(second.GetDescriptors().IsEmpty());
        EXPECT_FALSE(first.GetDescriptors().IsEmpty());
    }
}

// The three-packet section arriving with a packet lost in the middle: the
// continuation is taken, but the section is never complete; the next unit
// start begins afresh.
TEST(PSIStreamsTest, HandBuiltStreamWithALostPMTPacket) {
    HandBuiltStream s = MakeHandBuiltStream();
    // Index 2 is the middle one of packets 1 to 3, so the unit start and the last part still
    // arrive.
    s.packets.erase(s.packets.begin() + 2);
    const TSTest::CollectedPSI psi = TSTest::CollectPSI(TSTest::Lay(s.packets, 188), 188);
    EXPECT_EQ(psi.programs.count(1), 0u);
    // Program 2 follows on the same PID, so its two entries show that the broken section does not
    // spoil the next one.
    ASSERT_EQ(psi.programs.count(2), 1u);
    EXPECT_EQ(psi.programs.at(2).GetEntryCount(), 2u);
}

}  // namespace
