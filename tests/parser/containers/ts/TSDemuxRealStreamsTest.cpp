// Transport streams made by ffmpeg through the transport-stream object, its
// PID streams and their program streams: each PID's elementary-stream bytes
// against ffmpeg's own extraction, each PES header's PTS and DTS against
// ffprobe, and the copies with a dropped and a duplicated packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parser/containers/ts/TSStreamPID.h"
#include "parser/containers/ts/TSTable.h"
#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ts/TSDemuxTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using TSTest::Bytes;

struct RealStream {
    const char* name;
    uint32_t stride;
    bool noPSI;
    // A PID whose PMT entry the classification gives no kind: it gets no
    // stream (0: none).
    uint16_t unsupportedPID;
};

const RealStream kStreams[] = {
    {"mpeg2_mp2.ts", 188, false, 0},
    // MP2 as stream_type 0x06 without descriptors.
    {"mpeg2_mp2.m2ts", 192, false, 4352},
    {"h264_aac.ts", 188, false, 0},
    {"h264_ac3.m2ts", 192, false, 0},
    {"h264_latm.ts", 188, false, 0},
    {"eac3_systemb.ts", 188, false, 0},
    {"two_programs.ts", 188, false, 0},
    {"mpeg2_mp2_204.ts", 204, false, 0},
    {"mpeg2_mp2_nopsi.ts", 188, true, 0},
    {"mpeg2_ac3_systemb.ts", 188, false, 0},
    {"mpeg2_mp2_drop.ts", 188, false, 0},
    // stream_type 0x87 gives no kind: the stream is found without PSI.
    {"eac3.ts", 188, true, 0},
};

void ExpectExtraction(const std::string& name, const TSTest::DemuxRun& run, const std::string& oracleName,
                      uint16_t unsupportedPID = 0) {
    const auto oracle = TestData::ReadStreamsOracle(oracleName);
    const auto pids = PSTest::ReadProbeStreamIds(name);
    ASSERT_FALSE(oracle.empty());
    for (const auto& expected : oracle) {
        const uint16_t pid = static_cast<uint16_t>(pids.at(expected.index));
        SCOPED_TRACE("PID " + std::to_string(pid) + " " + expected.codecName);
        if (pid == unsupportedPID) {
            EXPECT_EQ(run.recorder.records.count(pid), 0u);
            EXPECT_EQ(run.loop->GetStream().FindPIDStream(pid), nullptr);
            continue;
        }
        const auto found = run.recorder.records.find(pid);
        ASSERT_NE(found, run.recorder.records.end());
        EXPECT_EQ(found->second.payload.size(), expected.bytes);
        EXPECT_EQ(TestData::Sha256Hex(found->second.payload), expected.sha256);
        EXPECT_EQ(found->second.misplaced, 0u);
    }
}

TEST(TSDemuxRealStreamsTest, ElementaryStreamsMatchTheExtraction) {
    for (const RealStream& s : kStreams) {
        SCOPED_TRACE(s.name);
        const Bytes source = TestData::ReadFile(s.name);
        const auto run = TSTest::RunDemux(source);
        EXPECT_EQ(run->stride, s.stride);
        EXPECT_EQ(run->noPSI, s.noPSI);
        EXPECT_TRUE(run->detected);
        ExpectExtraction(s.name, *run, s.name, s.unsupportedPID);
    }
}

TEST(TSDemuxRealStreamsTest, ExtractionDoesNotDependOnHowTheSourceIsCut) {
    for (const char* name : {"h264_aac.ts", "h264_ac3.m2ts", "mpeg2_mp2_204.ts"}) {
        const Bytes source = TestData::ReadFile(name);
        for (const size_t piece : {size_t{4096}, size_t{1000}, size_t{205}}) {
            SCOPED_TRACE(std::string(name) + " in pieces of " + std::to_string(piece));
            ExpectExtraction(name, *TSTest::RunDemux(source, piece), name);
        }
    }
}

TEST(TSDemuxRealStreamsTest, PESTimeStampsMatchFFprobe) {
    for (const RealStream& s : kStreams) {
        SCOPED_TRACE(s.name);
        const Bytes source = TestData::ReadFile(s.name);
        const auto run = TSTest::RunDemux(source);
        const auto pids = PSTest::ReadProbeStreamIds(s.name);
        std::map<uint16_t, std::vector<PSTest::ProbePacket>> starts;
        for (const PSTest::ProbePacket& p : PSTest::ReadProbePackets(s.name)) {
            // Packets with a position begin a PES packet; the others are
            // frames ffmpeg's parser split off, with interpolated times.
            const uint16_t pid = static_cast<uint16_t>(pids.at(p.streamIndex));
            if (p.pos && pid != s.unsupportedPID) starts[pid].push_back(p);
        }
        ASSERT_FALSE(starts.empty());
        for (const auto& [pid, packets] : starts) {
            SCOPED_TRACE("PID " + std::to_string(pid));
            const auto& headers = run->recorder.records.at(pid).headers;
            ASSERT_EQ(headers.size(), packets.size());
            for (size_t i = 0; i < headers.size(); ++i) {
                const TSTest::PIDRecord::Header& h = headers[i];
                // ffprobe's position is that of the packet (of its prefix
                // in 192-byte packets); the PES starts behind its header.
                if (s.stride != 204) {
                    const uint64_t packet = static_cast<uint64_t>(*packets[i].pos) + (s.stride == 192 ? 4 : 0);
                    EXPECT_EQ(h.position / s.stride, packet / s.stride) << i;
                }
                ASSERT_TRUE(h.pts.has_value()) << i;
                EXPECT_EQ(static_cast<int64_t>(*h.pts), packets[i].pts) << i;
                EXPECT_EQ(static_cast<int64_t>(h.dts ? *h.dts : *h.pts), packets[i].dts) << i;
            }
        }
    }
}

TEST(TSDemuxRealStreamsTest, PIDStreamsCarryTheirProgramAndKind) {
    const auto run = TSTest::RunDemux(TestData::ReadFile("two_programs.ts"));
    const std::map<uint16_t, uint16_t> programOf = {{0x100, 1}, {0x101, 1}, {0x102, 2}, {0x103, 2}};
    ASSERT_EQ(run->Stream().GetPIDStreams().size(), programOf.size());
    for (const auto& [pid, stream] : run->Stream().GetPIDStreams()) {
        EXPECT_EQ(stream->GetProgramNumber(), programOf.at(pid)) << pid;
        EXPECT_EQ(stream->GetStreamKind(), pid % 2 == 0 ? 1u : 2u) << pid;
        // The built stream is named by the PID, in the PID's program.
        const auto* pidStream = dynamic_cast<const TSTest::ListenedPIDStream*>(stream);
        ASSERT_NE(pidStream, nullptr);
        const auto& streams = pidStream->GetProgramStream().GetStreams();
        ASSERT_EQ(streams.size(), 1u) << pid;
        const SPL::StreamIdentifier& id = streams.begin()->second->GetStreamId();
        EXPECT_EQ(id.pid, pid);
        EXPECT_EQ(id.program, programOf.at(pid));
        EXPECT_EQ(id.pidMode, 1);
        EXPECT_NE(streams.begin()->second->GetElementaryStream(), nullptr);
    }
}

TEST(TSDemuxRealStreamsTest, PSILessCopyGetsStreamsForProgramOne) {
    const auto run = TSTest::RunDemux(TestData::ReadFile("mpeg2_mp2_nopsi.ts"));
    ASSERT_TRUE(run->noPSI);
    const auto& streams = run->Stream().GetPIDStreams();
    ASSERT_NE(streams.find(0x100), streams.end());
    ASSERT_NE(streams.find(0x101), streams.end());
    for (const uint16_t pid : {0x100, 0x101}) {
        const SPL_TS::TSStreamPIDBase* s = streams.at(pid);
        EXPECT_EQ(s->GetProgramNumber(), 1);
        EXPECT_EQ(s->GetStreamType(), 0);
        EXPECT_EQ(s->GetStreamKind(), 0u);
    }
}

// The copy with a video packet inside a PES packet removed: the payload
// goes on without it, as ffmpeg's does, and the piece after the gap is
// marked discontinuous.
TEST(TSDemuxRealStreamsTest, DroppedPacketMarksTheNextPieceDiscontinuous) {
    const auto run = TSTest::RunDemux(TestData::ReadFile("mpeg2_mp2_drop.ts"));
    ExpectExtraction("mpeg2_mp2_drop.ts", *run, "mpeg2_mp2_drop.ts");
    // mpeg2_mp2_drop.ts.derived.txt: packet 152 at offset 28576 was removed;
    // the packet now there follows the gap.
    const auto& video = run->recorder.records.at(0x100);
    ASSERT_EQ(video.discontinuities.size(), 1u);
    EXPECT_EQ(video.discontinuities[0], 28576u + 4);
    EXPECT_TRUE(run->recorder.records.at(0x101).discontinuities.empty());
}

// The copy with a video packet sent twice under the same continuity
// counter: the copy is dropped, so the video is that of the original.
// ffmpeg keeps both; its extraction of the copy is 184 bytes longer.
TEST(TSDemuxRealStreamsTest, DuplicatedPacketIsDropped) {
    const auto run = TSTest::RunDemux(TestData::ReadFile("mpeg2_mp2_dup.ts"));
    ExpectExtraction("mpeg2_mp2_dup.ts", *run, "mpeg2_mp2.ts");
    const auto copied = TestData::ReadStreamsOracle("mpeg2_mp2_dup.ts");
    EXPECT_EQ(copied[0].bytes, run->recorder.records.at(0x100).payload.size() + 184);
    EXPECT_TRUE(run->recorder.records.at(0x100).discontinuities.empty());
}

// The PMT section without its audio entries (stream_type 0x03, 0x04), its
// length and CRC made anew; the version stays.
Bytes WithoutAudioEntries(const Bytes& section) {
    const size_t infoLength = static_cast<size_t>(((section[10] & 0x0F) << 8) | section[11]);
    Bytes out(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(12 + infoLength));
    for (size_t at = 12 + infoLength; at + 5 <= section.size() - 4;) {
        const size_t entry = 5 + static_cast<size_t>(((section[at + 3] & 0x0F) << 8) | section[at + 4]);
        if (section[at] != 0x03 && section[at] != 0x04) {
            out.insert(out.end(), section.begin() + static_cast<std::ptrdiff_t>(at),
                       section.begin() + static_cast<std::ptrdiff_t>(at + entry));
        }
        at += entry;
    }
    const size_t length = out.size() + 4 - 3;
    out[1] = static_cast<uint8_t>((out[1] & 0xF0) | (length >> 8));
    out[2] = static_cast<uint8_t>(length);
    const uint32_t crc = SPL_TS::ComputeSectionCRC(out.data(), static_cast<uint32_t>(out.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(crc >> shift));
    return out;
}

// As some muxers do: the first PMT lists the video only, the later ones
// the video and the audio, all under version 0. The later PMT is new, so
// the audio gets its stream and both are ffmpeg's extraction of the
// original to the byte.
TEST(TSDemuxRealStreamsTest, PMTThatGainsAStreamUnderTheSameVersion) {
    Bytes source = TestData::ReadFile("mpeg2_mp2.ts");
    constexpr uint16_t kPMTPID = 0x1000;
    size_t pmtPackets = 0;
    for (size_t at = 0; at + 188 <= source.size(); at += 188) {
        uint8_t* p = source.data() + at;
        const uint16_t pid = static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
        if (pid != kPMTPID || (p[1] & 0x40) == 0) continue;
        if (++pmtPackets > 1) continue;
        // ffmpeg's PMT: payload only, pointer_field 0, one packet.
        ASSERT_EQ(p[3] & 0x30, 0x10);
        ASSERT_EQ(p[4], 0x00);
        const size_t length = static_cast<size_t>(((p[6] & 0x0F) << 8) | p[7]) + 3;
        ASSERT_LE(5 + length, 188u);
        const Bytes full(p + 5, p + 5 + length);
        const Bytes videoOnly = WithoutAudioEntries(full);
        ASSERT_LT(videoOnly.size(), full.size());
        std::fill(p + 5, p + 188, 0xFF);
        std::copy(videoOnly.begin(), videoOnly.end(), p + 5);
    }
    ASSERT_GT(pmtPackets, 2u);

    const auto run = TSTest::RunDemux(source);
    EXPECT_TRUE(run->detected);
    ExpectExtraction("mpeg2_mp2.ts", *run, "mpeg2_mp2.ts");
    const SPL_TS::TSTablePMT* pmt = run->Stream().FindProgramPMT(1);
    ASSERT_NE(pmt, nullptr);
    EXPECT_EQ(pmt->GetEntryCount(), 2u);
    EXPECT_EQ(pmt->GetVersionNumber(), 0);
}

}  // namespace
