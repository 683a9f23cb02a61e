// dmxdump over the real transport streams: each PID's .es equals what
// ffmpeg extracts of it, its packets' time stamps equal ffprobe's, and the
// copies with a dropped and a duplicated packet come out as the
// demultiplexer handles them.

#include "tools/dmxdump/Dump.h"

#include "tests/support/TestData.h"
#include "tests/tools/dmxdump/DumpTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using DumpTest::Bytes;

// The names map does double duty: it translates stream indices, and its size is the number of
// streams the dump must report.
struct Source {
    const char* file;
    uint32_t packetSize;
    // ffprobe's stream index to dmxdump's stream name.
    std::map<int, std::string> names;
};

// Built on the first call and shared by the extraction and time stamp tests, so a new entry needs
// both a streams oracle and a probe oracle.
const std::vector<Source>& Sources() {
    static const std::vector<Source> sources = {
        {"mpeg2_mp2.ts", 188, {{0, "pid-256"}, {1, "pid-257"}}},
        {"h264_aac.ts", 188, {{0, "pid-256"}, {1, "pid-257"}}},
        {"h264_ac3.m2ts", 192, {{0, "pid-4113"}, {1, "pid-4352"}}},
        {"h264_latm.ts", 188, {{0, "pid-256"}, {1, "pid-257"}}},
        {"eac3.ts", 188, {{0, "pid-256"}}},
        {"eac3_systemb.ts", 188, {{0, "pid-256"}}},
        {"two_programs.ts", 188, {{0, "pid-256"}, {1, "pid-257"}, {2, "pid-258"}, {3, "pid-259"}}},
        {"mpeg2_mp2_204.ts", 204, {{0, "pid-256"}, {1, "pid-257"}}},
        {"mpeg2_mp2_nopsi.ts", 188, {{0, "pid-256"}, {1, "pid-257"}}},
        {"mpeg2_mp2_drop.ts", 188, {{0, "pid-256"}, {1, "pid-257"}}},
        {"mpeg2_ac3_systemb.ts", 188, {{0, "pid-256"}, {1, "pid-257"}}},
        {"s302m.ts", 188, {{0, "pid-256"}}},
    };
    return sources;
}

// Compares each stream of the oracle with the .es file of the mapped name, by length and by
// SHA-256. An oracle index missing from the map makes at() throw, and the final count catches an
// oracle that lists fewer streams than the map. The oracle file is a separate argument so that a
// modified copy can be held against its original's oracle.
void ExpectExtraction(const DumpTest::TempFolder& out, const Source& s, const std::string& oracleFile) {
    size_t compared = 0;
    for (const TestData::OracleStream& oracle : TestData::ReadStreamsOracle(oracleFile)) {
        SCOPED_TRACE(oracle.codecName);
        const std::string& name = s.names.at(oracle.index);
        const Bytes es = DumpTest::ReadBytes(out.Path() / (name + ".es"));
        EXPECT_EQ(es.size(), oracle.bytes);
        EXPECT_EQ(TestData::Sha256Hex(es), oracle.sha256);
        ++compared;
    }
    EXPECT_EQ(compared, s.names.size());
}

TEST(DumpTransportStreamsTest, EveryStreamEqualsWhatFFmpegExtracts) {
    for (const Source& s : Sources()) {
        SCOPED_TRACE(s.file);
        DumpTest::TempFolder out(s.file);
        const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(s.file), &out.Path());
        // A fatal assertion leaves the whole test, so the sources after a failing one are not run.
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.report.format.Describe(),
                  "MPEG-2 transport stream, " + std::to_string(s.packetSize) + "-byte packets");
        ASSERT_EQ(result.report.streams.size(), s.names.size());
        ExpectExtraction(out, s, s.file);
    }
}

// Each packet is one of ffprobe's packets with a position, in order, with
// the same PTS and DTS; the position is that of the transport packet the PES
// packet starts in.
TEST(DumpTransportStreamsTest, TimeStampsEqualFFprobes) {
    for (const Source& s : Sources()) {
        SCOPED_TRACE(s.file);
        DumpTest::TempFolder out(s.file);
        const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(s.file), &out.Path());
        ASSERT_TRUE(result.ok) << result.error;
        for (const auto& [index, name] : s.names) {
            SCOPED_TRACE(name);
            const auto rows = DumpTest::ReadPacketRows(out.Path() / (name + ".csv"));
            const auto probe = DumpTest::ReadProbePackets(s.file, index);
            // Equal sizes must be established before the loop, since it indexes both lists with
            // the same i.
            ASSERT_EQ(rows.size(), probe.size());
            // Keeps the comparison from passing on two empty or nearly empty lists.
            ASSERT_GT(rows.size(), 4u);
            for (size_t i = 0; i < rows.size(); ++i) {
                ASSERT_TRUE(rows[i].pts.has_value()) << "packet " << i;
                // The right side is an optional, and an empty one never equals a number, so a PTS
                // missing from the probe fails here too.
                EXPECT_EQ(static_cast<int64_t>(*rows[i].pts), probe[i].pts) << "packet " << i;
                // A row without a DTS is compared using its PTS, because the probe is expected to
                // give a DTS for each packet, equal to the PTS when the stream carries none.
                const uint64_t dts = rows[i].dts ? *rows[i].dts : *rows[i].pts;
                EXPECT_EQ(static_cast<int64_t>(dts), probe[i].dts) << "packet " << i;
                if (s.packetSize != 204) {
                    // ffprobe places a 192-byte packet at its 4-byte prefix.
                    const uint64_t sync = probe[i].position + (s.packetSize == 192 ? 4 : 0);
                    // Dividing by the packet size compares packet numbers, not exact offsets. For
                    // 192-byte packets, a probe position of 384 becomes 388, and 388 / 192 is 2; a
                    // row position from 384 to 575 agrees with it.
                    EXPECT_EQ(rows[i].position / s.packetSize, sync / s.packetSize) << "packet " << i;
                }
            }
        }
    }
}

TEST(DumpTransportStreamsTest, StreamsAreNamedByTheirPIDInTheirProgram) {
    DumpTest::TempFolder out("two_programs");
    const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path("two_programs.ts"), &out.Path());
    ASSERT_TRUE(result.ok) << result.error;
    // Columns are separated by tabs, and the doubled tab is an empty fourth column. The second
    // column tells the two programs apart: both use 0xE0 and 0xC0, so only the PID keeps the names
    // distinct.
    const std::vector<std::string> expected = {
        "pid-256\t1\t0xE0\t\t256\tmpeg2-video", "pid-257\t1\t0xC0\t\t257\tmpeg-audio",
        "pid-258\t2\t0xE0\t\t258\tmpeg2-video", "pid-259\t2\t0xC0\t\t259\tmpeg-audio"};
    const std::string tsv = DumpTest::ReadText(out.Path() / "streams.tsv");
    for (const std::string& line : expected) {
        EXPECT_NE(tsv.find(line), std::string::npos) << line;
    }
}

// Compares the kinds in report order, so a reordering of the streams fails as well as a wrong
// kind. No output folder is passed, as only the returned report is examined.
TEST(DumpTransportStreamsTest, KindsOfTheStreams) {
    const std::map<std::string, std::vector<std::string>> kinds = {
        {"h264_aac.ts", {"h264", "aac-adts"}},
        {"h264_latm.ts", {"h264", "aac-latm"}},
        {"h264_ac3.m2ts", {"h264", "ac3"}},
        {"eac3_systemb.ts", {"ac3"}},
        {"s302m.ts", {"aes3"}},
    };
    for (const auto& [file, expected] : kinds) {
        SCOPED_TRACE(file);
        const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(file), nullptr);
        ASSERT_TRUE(result.ok) << result.error;
        std::vector<std::string> found;
        for (const auto& stream : result.report.streams) found.push_back(stream.kind);
        EXPECT_EQ(found, expected);
    }
}

// The duplicated packet is dropped: the copy's video is the original's.
// ffmpeg keeps it, and its extraction of the copy is 184 bytes longer.
TEST(DumpTransportStreamsTest, DuplicatedPacketIsDropped) {
    const Source s{"mpeg2_mp2_dup.ts", 188, {{0, "pid-256"}, {1, "pid-257"}}};
    DumpTest::TempFolder out(s.file);
    const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(s.file), &out.Path());
    ASSERT_TRUE(result.ok) << result.error;
    // The copy's output is checked against the original's oracle, which is what shows that the
    // repeated packet added nothing.
    ExpectExtraction(out, s, "mpeg2_mp2.ts");
    const auto copied = TestData::ReadStreamsOracle("mpeg2_mp2_dup.ts");
    // A transport packet has 188 bytes, 4 of them header, so one packet kept twice adds at most
    // 188 - 4 = 184 bytes of payload. This confirms that the copy really contains a full
    // duplicate.
    EXPECT_EQ(copied[0].bytes, std::filesystem::file_size(out.Path() / "pid-256.es") + 184);
}

}  // namespace
