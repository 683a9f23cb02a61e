// The PAT and PMTs of the ffmpeg-made transport streams, assembled by the
// table supervisor packet by packet, against the PSI dumps.
#include "parser/containers/ts/TSTableSupervisor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/parser/containers/ts/SupervisorTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using TSTest::Bytes;

// A test stream and the distance in bytes from one packet to the next: 188 for bare packets, 192
// or 204 where each one comes with 4 or 16 extra bytes.
struct StreamFile {
    const char* name;
    uint32_t stride;
};

// Each file runs through both parameterized tests, so a new one needs a PSI dump under the same
// name as well as a valid PAT. The stride has to match the file, since it is passed on as given
// and not detected here.
const StreamFile kStreams[] = {
    {"mpeg2_mp2.ts", 188},        {"mpeg2_mp2.m2ts", 192},   {"mpeg2_mp2_204.ts", 204},
    {"h264_aac.ts", 188},         {"h264_ac3.m2ts", 192},    {"h264_latm.ts", 188},
    {"mpeg2_ac3_systemb.ts", 188}, {"eac3.ts", 188},          {"eac3_systemb.ts", 188},
    {"two_programs.ts", 188},     {"s302m.ts", 188},         {"pcm_bluray.m2ts", 192},
    {"mpeg2_mp2_drop.ts", 188},   {"mpeg2_mp2_dup.ts", 188},
};

// Compares a descriptor loop with the dump by order, tag and body. An ASSERT here leaves only this
// helper, so the calling test goes on with its next check; the text in where tells which program a
// failure belongs to.
void ExpectDescriptors(const SPL::TSDescriptorsList& list, const std::vector<TSTest::OracleDescriptor>& oracle,
                       const std::string& where) {
    // Has to stop on a mismatch, because the loop indexes the dump's list with the table's count.
    ASSERT_EQ(list.GetCount(), oracle.size()) << where;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list.Get(i).GetTag(), oracle[i].tag) << where;
        EXPECT_EQ(Bytes(list.Get(i).GetBody(), list.Get(i).GetBody() + list.Get(i).GetBodySize()), oracle[i].body)
            << where;
    }
}

// What the supervisor holds for a program: the last distinct section it
// received, also when the version stayed (mpeg2_ac3_systemb.ts grows its
// AC-3 descriptor under version 0). The dump lists distinct sections in
// order of arrival, and these streams never go back to an earlier one.
const TSTest::OraclePMT* ExpectedPMT(const TSTest::OraclePSI& oracle, uint16_t program) {
    // Later matches overwrite earlier ones, so if a program has two sections, both version 0, the
    // second is returned. A program without any section gives null, which the caller has to check.
    const TSTest::OraclePMT* last = nullptr;
    for (const TSTest::OraclePMT& pmt : oracle.pmts) {
        if (pmt.program == program) last = &pmt;
    }
    return last;
}

// Carries only the parameter; each test makes its own supervisor, so no table state passes from
// one stream to the next.
class TSTableSupervisorStreamsTest : public testing::TestWithParam<StreamFile> {};

TEST_P(TSTableSupervisorStreamsTest, TablesMatchThePSIDump) {
    const std::string name = GetParam().name;
    const Bytes stream = TestData::ReadFile(name);
    TSTest::RecordingSupervisor s;
    // The whole stream goes in before anything is compared, so the checks below see the final
    // tables and not the states in between.
    s.FeedStream(stream, GetParam().stride);
    const TSTest::OraclePSI oracle = TSTest::ReadPSIOracle(name);

    const SPL_TS::TSTablePAT& pat = s.GetCurrentPAT();
    ASSERT_TRUE(pat.IsValid());
    EXPECT_EQ(pat.GetTransportStreamId(), oracle.transportStreamId);
    EXPECT_EQ(pat.GetVersionNumber(), oracle.version);
    // The loop below reads both lists with one index, so the counts must agree first. The programs
    // must also come in the same order as in the dump.
    ASSERT_EQ(pat.GetPrograms().size(), oracle.programs.size());

    for (size_t i = 0; i < oracle.programs.size(); ++i) {
        const TSTest::ProgramRecord& program = oracle.programs[i];
        EXPECT_EQ(pat.GetPrograms()[i].programNumber, program.program);
        EXPECT_EQ(pat.GetPrograms()[i].pid, program.pid);
        const std::string where = name + " program " + std::to_string(program.program);
        const TSTest::OraclePMT* expected = ExpectedPMT(oracle, program.program);
        ASSERT_NE(expected, nullptr) << where;
        const SPL_TS::TSTablePMT* pmt = s.FindProgramPMT(program.program);
        ASSERT_NE(pmt, nullptr) << where;
        EXPECT_TRUE(pmt->IsValid()) << where;
        EXPECT_EQ(pmt->GetPMTPID(), expected->pid) << where;
        EXPECT_EQ(pmt->GetVersionNumber(), expected->version) << where;
        EXPECT_EQ(pmt->GetPCRPID(), expected->pcrPid) << where;
        ExpectDescriptors(pmt->GetDescriptors(), expected->descriptors, where);
        ASSERT_EQ(pmt->GetEntryCount(), expected->streams.size()) << where;
        for (uint32_t k = 0; k < pmt->GetEntryCount(); ++k) {
            const SPL_TS::TSTablePMT::EntryPMT* e = pmt->GetEntryPMT(k);
            EXPECT_EQ(e->GetStreamType(), expected->streams[k].streamType) << where;
            EXPECT_EQ(e->GetElementaryPID(), expected->streams[k].pid) << where;
            ExpectDescriptors(e->GetDescriptors(), expected->streams[k].descriptors, where);
            // The reverse lookups, from PID to program and from PID to entry, must agree with the
            // table just walked. This works only while a PID belongs to one program of the stream.
            EXPECT_EQ(s.GetProgramForPID(e->GetElementaryPID()), program.program) << where;
            EXPECT_EQ(s.FindPMTEntry(e->GetElementaryPID())->GetStreamType(), e->GetStreamType()) << where;
        }
        ASSERT_NE(s.FindSectionPID(program.pid), nullptr) << where;
        EXPECT_EQ(s.FindSectionPID(program.pid)->kind, SPL_TS::TSTableSupervisor::SectionKind_PMT) << where;
    }
    // Each expected program was found above, so an equal count rules out additional ones.
    EXPECT_EQ(s.GetProgramMap().size(), oracle.programs.size());
}

TEST_P(TSTableSupervisorStreamsTest, EveryPMTSectionIsAnnouncedOnce) {
    // Counted against a plain reading of the sections.
    const std::string name = GetParam().name;
    const Bytes stream = TestData::ReadFile(name);
    TSTest::RecordingSupervisor s;
    s.FeedStream(stream, GetParam().stride);
    // A second, separate pass over the same bytes supplies the expected counts, repeated sections
    // included.
    const TSTest::CollectedPSI psi = TSTest::CollectPSI(stream, GetParam().stride);
    EXPECT_EQ(s.patCount, psi.patCount);
    EXPECT_EQ(s.pmts.size(), psi.pmtCount);
    uint32_t counted = 0;
    for (const auto& program : s.GetCurrentPAT().GetPrograms()) {
        // Adds up the counters kept for each PMT PID. Two programs sharing one PID would have its
        // counter added twice, so these streams need a separate PMT PID for each program.
        counted += s.FindSectionPID(program.pid)->pmtCount;
    }
    EXPECT_EQ(counted, psi.pmtCount);
}

INSTANTIATE_TEST_SUITE_P(Streams, TSTableSupervisorStreamsTest, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<StreamFile>& info) {
                             std::string n = info.param.name;
                             for (char& c : n) {
                                 // Test names may not contain a dot, so mpeg2_mp2.ts becomes
                                 // mpeg2_mp2_ts. The extension stays in the name and keeps it
                                 // distinct from mpeg2_mp2_m2ts; two equal names would be refused.
                                 // The cast is there because isalnum is undefined for negative
                                 // char values.
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return n;
                         });

// Kept out of kStreams because the tests there demand a valid PAT. With no PAT or PMT in the
// stream, the supervisor must stay empty and announce nothing.
TEST(TSTableSupervisorStreamsTest, StreamWithoutPSI) {
    TSTest::RecordingSupervisor s;
    s.FeedStream(TestData::ReadFile("mpeg2_mp2_nopsi.ts"), 188);
    EXPECT_FALSE(s.GetCurrentPAT().IsValid());
    EXPECT_EQ(s.patCount, 0u);
    EXPECT_TRUE(s.pmts.empty());
    EXPECT_TRUE(s.GetProgramMap().empty());
}

}  // namespace
