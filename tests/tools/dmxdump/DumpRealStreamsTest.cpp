// dmxdump over the real program streams, MPEG-1 system streams and
// hand-built PVA and stream-map multiplexes: each stream's .es equals what
// ffmpeg extracts of it, and its packets' time stamps equal ffprobe's.

#include "tools/dmxdump/Dump.h"

#include "tests/support/TestData.h"
#include "tests/tools/dmxdump/DumpTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using DumpTest::Bytes;

struct Source {
    const char* file;
    const char* format;
    // ffprobe's stream index to dmxdump's stream name.
    std::map<int, std::string> names;
    // PVA: ffprobe places a packet at its payload, dmxdump at its "AV".
    bool payloadPositions = false;
};

const std::vector<Source>& Sources() {
    static const std::vector<Source> sources = {
        {"mpeg2_ac3_lpcm.vob", "MPEG-2 program stream", {{0, "sid-0xE0"}, {1, "sid-0xBD-0x80"}, {2, "sid-0xBD-0xA0"}}},
        {"dvd_ac3_lpcm_mp2.vob",
         "MPEG-2 program stream",
         {{0, "sid-0xE0"}, {1, "sid-0xBD-0x80"}, {2, "sid-0xBD-0xA0"}, {3, "sid-0xC0"}}},
        {"dvd_ac3_lpcm_mp2.dvd.mpg",
         "MPEG-2 program stream",
         {{1, "sid-0xE0"}, {2, "sid-0xBD-0x80"}, {3, "sid-0xBD-0xA0"}, {4, "sid-0xC0"}}},
        {"dvd_dts.vob", "MPEG-2 program stream", {{0, "sid-0xE0"}, {1, "sid-0xBD-0x88"}}},
        {"h264_ac3.vob", "MPEG-2 program stream", {{0, "sid-0xE2"}, {1, "sid-0xBD-0x80"}}},
        {"mpeg4_mp2.vob", "MPEG-2 program stream", {{0, "sid-0xE0"}, {1, "sid-0xC0"}}},
        {"mpeg1_mp2.mpg", "MPEG-1 system stream", {{0, "sid-0xE0"}, {1, "sid-0xC0"}}},
        {"mpeg1_2mp2.mpg", "MPEG-1 system stream", {{0, "sid-0xE0"}, {1, "sid-0xC0"}, {2, "sid-0xC1"}}},
        {"mpeg1_vcd.mpg", "MPEG-1 system stream", {{0, "sid-0xE0"}, {1, "sid-0xC0"}}},
        {"pva_mpeg2_mp2.pva", "PVA stream", {{0, "sid-0x01"}, {1, "sid-0x02"}}, true},
        {"psmap_h264_mp2.mpg", "MPEG-2 program stream", {{0, "sid-0xE0"}, {1, "sid-0xC0"}}},
    };
    return sources;
}

// ffmpeg's DVD LPCM extraction keeps the 3-byte LPCM header of each packet
// (the bytes after the substream id, frame count and first-access-unit
// pointer) before its samples; dmxdump's .es has the samples alone, as the
// demultiplexer delivers them. Each packet's header is taken back from the
// source at the packet's position and put before its samples.
Bytes WithLPCMHeaders(const Bytes& source, const Bytes& samples, const std::vector<DumpTest::PacketRow>& rows) {
    Bytes joined;
    size_t at = 0;
    for (const DumpTest::PacketRow& row : rows) {
        const size_t payload = row.position + 9 + source.at(row.position + 8);
        joined.insert(joined.end(), source.begin() + static_cast<std::ptrdiff_t>(payload + 4),
                      source.begin() + static_cast<std::ptrdiff_t>(payload + 7));
        joined.insert(joined.end(), samples.begin() + static_cast<std::ptrdiff_t>(at),
                      samples.begin() + static_cast<std::ptrdiff_t>(at + row.size));
        at += row.size;
    }
    EXPECT_EQ(at, samples.size());
    return joined;
}

TEST(DumpRealStreamsTest, EveryStreamEqualsWhatFFmpegExtracts) {
    for (const Source& s : Sources()) {
        SCOPED_TRACE(s.file);
        DumpTest::TempFolder out(s.file);
        const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(s.file), &out.Path());
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.report.format.Describe(), s.format);
        const Bytes source = TestData::ReadFile(s.file);
        size_t compared = 0;
        for (const TestData::OracleStream& oracle : TestData::ReadStreamsOracle(s.file)) {
            if (oracle.bytes == 0) {
                continue;  // the DVD navigation stream, which ffmpeg extracts as nothing
            }
            SCOPED_TRACE(oracle.codecName);
            const std::string& name = s.names.at(oracle.index);
            Bytes es = DumpTest::ReadBytes(out.Path() / (name + ".es"));
            const auto rows = DumpTest::ReadPacketRows(out.Path() / (name + ".csv"));
            if (oracle.codecName == "pcm_dvd") {
                es = WithLPCMHeaders(source, es, rows);
            }
            EXPECT_EQ(es.size(), oracle.bytes);
            EXPECT_EQ(TestData::Sha256Hex(es), oracle.sha256);
            ++compared;
        }
        EXPECT_EQ(compared, s.names.size());
    }
}

// Every packet with a PTS is one of ffprobe's packets with a position, with
// the same PTS and DTS; ffprobe's other packets with a position are packets
// without time stamps, whose times ffmpeg makes up.
TEST(DumpRealStreamsTest, TimeStampsEqualFFprobes) {
    for (const Source& s : Sources()) {
        SCOPED_TRACE(s.file);
        DumpTest::TempFolder out(s.file);
        const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(s.file), &out.Path());
        ASSERT_TRUE(result.ok) << result.error;
        for (const auto& [index, name] : s.names) {
            SCOPED_TRACE(name);
            const auto rows = DumpTest::ReadPacketRows(out.Path() / (name + ".csv"));
            const auto probe = DumpTest::ReadProbePackets(s.file, index);
            std::vector<DumpTest::PacketRow> timed;
            for (const auto& row : rows) {
                if (row.pts) {
                    timed.push_back(row);
                }
            }
            if (s.payloadPositions) {
                // Positions of the payloads, and a DTS ffmpeg makes up.
                ASSERT_EQ(timed.size(), probe.size());
                for (size_t i = 0; i < timed.size(); ++i) {
                    EXPECT_EQ(static_cast<int64_t>(*timed[i].pts), probe[i].pts) << "packet " << i;
                    EXPECT_GT(probe[i].position, timed[i].position);
                    EXPECT_LE(probe[i].position, timed[i].position + 30);
                }
                continue;
            }
            std::map<uint64_t, DumpTest::PacketRow> byPosition;
            for (const auto& row : rows) {
                byPosition[row.position] = row;
            }
            size_t matched = 0;
            for (const DumpTest::ProbePacket& p : probe) {
                const auto found = byPosition.find(p.position);
                ASSERT_NE(found, byPosition.end()) << "no packet at " << p.position;
                if (!found->second.pts) {
                    continue;
                }
                ++matched;
                EXPECT_EQ(static_cast<int64_t>(*found->second.pts), p.pts) << "at " << p.position;
                const uint64_t dts = found->second.dts ? *found->second.dts : *found->second.pts;
                EXPECT_EQ(static_cast<int64_t>(dts), p.dts) << "at " << p.position;
            }
            EXPECT_EQ(matched, timed.size());
            EXPECT_GT(matched, 4u);
        }
    }
}

// The listing agrees with the files: one line per stream, the packet count
// of its rows, the byte count of its .es, its first and last PTS.
TEST(DumpRealStreamsTest, TheListingSumsUpTheFiles) {
    for (const Source& s : Sources()) {
        SCOPED_TRACE(s.file);
        DumpTest::TempFolder out(s.file);
        const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(s.file), &out.Path());
        ASSERT_TRUE(result.ok) << result.error;
        for (const DmxDump::StreamSummary& stream : result.report.streams) {
            SCOPED_TRACE(stream.name);
            const auto rows = DumpTest::ReadPacketRows(out.Path() / (stream.name + ".csv"));
            EXPECT_EQ(stream.packets, rows.size());
            uint64_t bytes = 0;
            std::optional<uint64_t> first, last;
            for (const auto& row : rows) {
                bytes += row.size;
                if (row.pts) {
                    first = first ? first : row.pts;
                    last = row.pts;
                }
            }
            EXPECT_EQ(stream.bytes, bytes);
            EXPECT_EQ(std::filesystem::file_size(out.Path() / (stream.name + ".es")), bytes);
            EXPECT_EQ(stream.firstPts, first);
            EXPECT_EQ(stream.lastPts, last);
        }
    }
}

}  // namespace
