// Every program stream, MPEG-1 system stream and PVA file of tests/data
// played through the demultiplexer in the host graph to recording sinks:
// the pins, each pin's bytes against ffmpeg's `-c copy -f data` extraction
// (less exactly the private header bytes the pin reports skipped) and each
// timed sample's start against ffprobe's packet at its container packet;
// again with zero bytes in front that make the 64 KiB input buffers cut a
// packet header, a substream header and a frame header; and whole PES
// packets with --pes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/graph/GraphSupport.h"
#include "tests/support/TestData.h"
#include "tools/dmxgraph/GraphReport.h"

namespace {

using GraphTest::Bytes;
using GraphTest::Container;

struct PinRow {
    const char* name;
    const char* types;  // offered, in order: major/subtype
    uint32_t values[5];  // program, stream_id, substream_id, pid, header_skip
};

struct FileCase {
    const char* file;
    Container container;
    std::vector<PinRow> pins;
};

const char* kVideo2PES = "Video/MPEG2_VIDEO MPEG2_PES/MPEG2_VIDEO";
const char* kAudioPES =
    "Audio/MPEG1AudioPayload MPEG2_PES/MPEG1AudioPayload Audio/MPEG2_AUDIO MPEG2_PES/MPEG2_AUDIO";
const char* kAC3PES = "Audio/DOLBY_AC3 MPEG2_PES/DOLBY_AC3";
const char* kLPCMPES = "Audio/DVD_LPCM_AUDIO MPEG2_PES/DVD_LPCM_AUDIO";

const std::vector<FileCase>& Cases() {
    static const std::vector<FileCase> cases = {
        {"dvd_ac3_lpcm_mp2.dvd.mpg",
         Container::Program,
         {{"LPCM (ID 189/160 @ Prog# 0)", kLPCMPES, {0, 0xBD, 0xA0, 0, 7}},
          {"AC3 (ID 189/128 @ Prog# 0)", kAC3PES, {0, 0xBD, 0x80, 0, 4}},
          {"Audio (ID 192 @ Prog# 0)", kAudioPES, {0, 0xC0, 0, 0, 0}},
          {"Video (ID 224 @ Prog# 0)", kVideo2PES, {0, 0xE0, 0, 0, 0}}}},
        {"dvd_ac3_lpcm_mp2.vob",
         Container::Program,
         {{"LPCM (ID 189/160 @ Prog# 0)", kLPCMPES, {0, 0xBD, 0xA0, 0, 7}},
          {"AC3 (ID 189/128 @ Prog# 0)", kAC3PES, {0, 0xBD, 0x80, 0, 4}},
          {"Audio (ID 192 @ Prog# 0)", kAudioPES, {0, 0xC0, 0, 0, 0}},
          {"Video (ID 224 @ Prog# 0)", kVideo2PES, {0, 0xE0, 0, 0, 0}}}},
        {"dvd_dts.vob",
         Container::Program,
         {{"DTS (ID 189/136 @ Prog# 0)", "Audio/DTS MPEG2_PES/DTS", {0, 0xBD, 0x88, 0, 4}},
          {"Video (ID 224 @ Prog# 0)", kVideo2PES, {0, 0xE0, 0, 0, 0}}}},
        {"h264_ac3.vob",
         Container::Program,
         {{"AC3 (ID 189/128 @ Prog# 0)", kAC3PES, {0, 0xBD, 0x80, 0, 4}},
          {"H264 (ID 226 @ Prog# 0)", "Video/H264 MPEG2_PES/H264", {0, 0xE2, 0, 0, 0}}}},
        {"mpeg1_2mp2.mpg",
         Container::System,
         {{"Audio (ID 192 @ Prog# 0)", "Audio/MPEG1AudioPayload", {0, 0xC0, 0, 0, 0}},
          {"Audio (ID 193 @ Prog# 0)", "Audio/MPEG1AudioPayload", {0, 0xC1, 0, 0, 0}},
          {"Video (ID 224 @ Prog# 0)", "Video/MPEG1Payload", {0, 0xE0, 0, 0, 0}}}},
        {"mpeg1_mp2.mpg",
         Container::System,
         {{"Audio (ID 192 @ Prog# 0)", "Audio/MPEG1AudioPayload", {0, 0xC0, 0, 0, 0}},
          {"Video (ID 224 @ Prog# 0)", "Video/MPEG1Payload", {0, 0xE0, 0, 0, 0}}}},
        {"mpeg1_vcd.mpg",
         Container::System,
         {{"Audio (ID 192 @ Prog# 0)", "Audio/MPEG1AudioPayload", {0, 0xC0, 0, 0, 0}},
          {"Video (ID 224 @ Prog# 0)", "Video/MPEG1Payload", {0, 0xE0, 0, 0, 0}}}},
        {"mpeg2_ac3_lpcm.vob",
         Container::Program,
         {{"LPCM (ID 189/160 @ Prog# 0)", kLPCMPES, {0, 0xBD, 0xA0, 0, 7}},
          {"AC3 (ID 189/128 @ Prog# 0)", kAC3PES, {0, 0xBD, 0x80, 0, 4}},
          {"Video (ID 224 @ Prog# 0)", kVideo2PES, {0, 0xE0, 0, 0, 0}}}},
        {"mpeg4_mp2.vob",
         Container::Program,
         {{"Audio (ID 192 @ Prog# 0)", kAudioPES, {0, 0xC0, 0, 0, 0}},
          {"MPEG4 (ID 224 @ Prog# 0)", "Video/DIVX MPEG2_PES/DIVX", {0, 0xE0, 0, 0, 0}}}},
        {"psmap_h264_mp2.mpg",
         Container::Program,
         {{"Audio (ID 192 @ Prog# 0)", kAudioPES, {0, 0xC0, 0, 0, 0}},
          {"H264 (ID 224 @ Prog# 0)", "Video/H264 MPEG2_PES/H264", {0, 0xE0, 0, 0, 0}}}},
        {"pva_mpeg2_mp2.pva",
         Container::PVA,
         {{"Video (ID 1 @ Prog# 0)", "Video/MPEG2_VIDEO", {0, 1, 0, 0, 0}},
          {"Audio (ID 2 @ Prog# 0)", "Audio/MPEG1AudioPayload", {0, 2, 0, 0, 0}}}},
    };
    return cases;
}

std::string Types(const DmxGraph::PinResult& pin) {
    std::string text;
    for (const CMediaType& t : pin.offered) {
        if (!text.empty()) text += " ";
        text += DmxGraph::MajorName(*t.Type()) + "/" + DmxGraph::SubtypeName(*t.Subtype());
    }
    return text;
}

// The extraction's bytes as the pin must deliver them: ffmpeg keeps the 3
// LPCM header bytes behind the 4 of the DVD substream header, which the pin
// skips with them; so the sample bytes get those 3 back in front of every
// sample that opens a packet's payload.
Bytes WithLPCMHeaders(const Bytes& file, const DmxGraph::PinResult& pin, const std::vector<GraphTest::Packet>& packets,
                      int64_t shift) {
    std::vector<int64_t> starts;
    for (const GraphTest::Packet& p : packets) starts.push_back(p.payload + 7);
    Bytes out;
    for (const Host::SampleRecord& s : pin.record.samples) {
        if (s.mediaTimeValid && std::binary_search(starts.begin(), starts.end(), s.mediaStart)) {
            const auto at = static_cast<size_t>(s.mediaStart - shift);
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at - 3),
                       file.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const auto offset = static_cast<size_t>(s.dataOffset);
        out.insert(out.end(), pin.record.data.begin() + static_cast<std::ptrdiff_t>(offset),
                   pin.record.data.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<size_t>(s.size)));
    }
    return out;
}

// Each timed sample's start against its packet's PTS: stop is start + 1,
// the stream's first timed sample is 0, and every later one lies one
// constant (the program's, the same for all its streams) below its PTS in
// 100 ns. Adds that difference of each later sample to offsets; returns how
// many samples had a PTS to compare with.
size_t CheckTimes(const std::string& name, const FileCase& c, const DmxGraph::PinResult& pin,
                  const std::vector<GraphTest::Packet>& packets, int index, int64_t shift,
                  std::map<int64_t, size_t>* offsets) {
    const std::vector<GraphTest::ProbePacket> probe = GraphTest::ReadProbe(name);
    bool first = true;
    size_t checked = 0;
    for (size_t i = 0; i < pin.record.samples.size(); ++i) {
        const Host::SampleRecord& s = pin.record.samples[i];
        if (!s.timeValid) continue;
        EXPECT_TRUE(s.stopValid && s.stop == s.start + 1) << i;
        if (first) {
            EXPECT_EQ(s.start, 0) << "the first timed sample";
            first = false;
            continue;
        }
        // The container packet the sample's bytes start in.
        const int64_t at = s.mediaStart - shift;
        auto packet = std::find_if(packets.begin(), packets.end(), [&](const GraphTest::Packet& p) {
            return at >= p.header && at < p.end;
        });
        if (packet == packets.end()) {
            ADD_FAILURE() << "sample " << i << " at " << at << " lies in no packet";
            continue;
        }
        const std::optional<int64_t> pts = GraphTest::PtsAt(probe, index, *packet, c.container);
        if (!pts) continue;
        ++(*offsets)[GraphTest::To100ns(*pts) - s.start];
        ++checked;
    }
    return checked;
}

// One file, with shift zero bytes in front: pins, bytes, times.
void CheckFile(const FileCase& c, int64_t shift) {
    SCOPED_TRACE(std::string(c.file) + " with " + std::to_string(shift) + " bytes in front");
    const Bytes original = TestData::ReadFile(c.file);
    Bytes file(static_cast<size_t>(shift), 0);
    file.insert(file.end(), original.begin(), original.end());
    const DmxGraph::Result result = GraphTest::Play(file, c.file);
    ASSERT_EQ(result.hr, S_OK) << result.failed;
    ASSERT_EQ(result.pins.size(), c.pins.size());
    const std::vector<GraphTest::Packet> all = GraphTest::Packets(original, c.container);
    const std::vector<TestData::OracleStream> oracle = TestData::ReadStreamsOracle(c.file);
    std::map<int64_t, size_t> offsets;
    for (size_t i = 0; i < c.pins.size(); ++i) {
        const DmxGraph::PinResult& pin = result.pins[i];
        const PinRow& row = c.pins[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pin.name, row.name);
        EXPECT_EQ(Types(pin), row.types);
        const uint32_t values[5] = {pin.program, pin.streamId, pin.substreamId, pin.pid, pin.headerSkip};
        EXPECT_TRUE(std::equal(values, values + 5, row.values));
        ASSERT_TRUE(pin.record.connected);
        EXPECT_EQ(pin.record.endOfStreams, 1);

        const int index = GraphTest::OracleIndex(c.file, c.container, pin.streamId, pin.substreamId);
        ASSERT_GE(index, 0);
        const TestData::OracleStream& expected = oracle.at(static_cast<size_t>(index));
        // The packets in shifted positions, as the samples carry them.
        std::vector<GraphTest::Packet> packets = GraphTest::PacketsOf(
            all, static_cast<uint8_t>(pin.streamId), static_cast<uint8_t>(pin.substreamId));
        for (GraphTest::Packet& p : packets) {
            p.header += shift;
            p.payload += shift;
            p.end += shift;
        }
        const Bytes bytes = expected.codecName == "pcm_dvd" ? WithLPCMHeaders(file, pin, packets, 0)
                                                            : Bytes(pin.record.data.begin(), pin.record.data.end());
        EXPECT_EQ(bytes.size(), expected.bytes);
        EXPECT_EQ(TestData::Sha256Hex(bytes), expected.sha256);
        for (GraphTest::Packet& p : packets) {
            p.header -= shift;
            p.payload -= shift;
            p.end -= shift;
        }
        EXPECT_GT(CheckTimes(c.file, c, pin, packets, index, shift, &offsets), 0u);
    }
    EXPECT_EQ(offsets.size(), 1u) << "one offset for the program: " << testing::PrintToString(offsets);
}

TEST(GraphPlayback, EveryMultiplexPlaysByteExactWithItsTimes) {
    for (const FileCase& c : Cases()) CheckFile(c, 0);
}

// Zero bytes in front move every packet so that a 64 KiB input buffer ends
// inside a PES header, inside an AC-3 substream header and inside an AC-3
// frame header.
TEST(GraphPlayback, InputBuffersCuttingHeadersChangeNothing) {
    const FileCase& c = Cases()[7];  // mpeg2_ac3_lpcm.vob
    ASSERT_STREQ(c.file, "mpeg2_ac3_lpcm.vob");
    const Bytes file = TestData::ReadFile(c.file);
    const std::vector<GraphTest::Packet> ac3 = GraphTest::PacketsOf(GraphTest::Packets(file, c.container), 0xBD, 0x80);
    ASSERT_GT(ac3.size(), 3u);
    const GraphTest::Packet& p = ac3[2];
    // In front: the buffer boundary falls 3 bytes into the PES header, 2 into
    // the substream header, 2 into the frame's sync word and rate fields.
    int64_t frame = p.payload + 4;
    while (frame + 1 < p.end && !(file[static_cast<size_t>(frame)] == 0x0B && file[static_cast<size_t>(frame) + 1] == 0x77)) {
        ++frame;
    }
    ASSERT_LT(frame + 1, p.end);
    for (const int64_t cut : {p.header + 3, p.payload + 2, frame + 2}) {
        const int64_t shift = (65536 - cut % 65536) % 65536;
        CheckFile(c, shift);
    }
}

// With --pes a program stream's pins connect as MPEG-2 PES and deliver
// every PES packet of their stream whole, header included, in order.
TEST(GraphPlayback, PESConnectionsDeliverWholePackets) {
    const std::string name = "mpeg2_ac3_lpcm.vob";
    const Bytes file = TestData::ReadFile(name);
    DmxGraph::Options options;
    options.pes = true;
    const DmxGraph::Result result = GraphTest::Play(file, name, options);
    ASSERT_EQ(result.hr, S_OK) << result.failed;
    const std::vector<GraphTest::Packet> all = GraphTest::Packets(file, Container::Program);
    ASSERT_EQ(result.pins.size(), 3u);
    for (const DmxGraph::PinResult& pin : result.pins) {
        SCOPED_TRACE(pin.name);
        EXPECT_EQ(DmxGraph::MajorName(*pin.record.connectionType.Type()), "MPEG2_PES");
        Bytes expected;
        for (const GraphTest::Packet& p :
             GraphTest::PacketsOf(all, static_cast<uint8_t>(pin.streamId), static_cast<uint8_t>(pin.substreamId))) {
            expected.insert(expected.end(), file.begin() + p.header, file.begin() + p.end);
        }
        EXPECT_EQ(Bytes(pin.record.data.begin(), pin.record.data.end()), expected);
    }
}

// A DVD subpicture substream gets its pin only with "Subpicture support"
// on; its bytes are ffmpeg's dvd_subtitle extraction (one substream byte
// skipped).
TEST(GraphPlayback, SubpicturesPlayOnlyWhenSupported) {
    const std::string name = "vob_subpicture.vob";
    const Bytes file = TestData::ReadFile(name);
    DmxGraph::Options on;
    on.settings.push_back({"Subpicture support", "On"});
    const DmxGraph::Result with = GraphTest::Play(file, name, on);
    ASSERT_EQ(with.hr, S_OK) << with.failed;
    ASSERT_EQ(with.pins.size(), 4u);
    const DmxGraph::PinResult& pin = with.pins[0];
    EXPECT_EQ(pin.name, "Subpicture (ID 189/32 @ Prog# 0)");
    EXPECT_EQ(Types(pin), "Video/DVD_SUBPICTURE MPEG2_PES/DVD_SUBPICTURE");
    EXPECT_EQ(pin.headerSkip, 1u);
    const int index = GraphTest::OracleIndex(name, Container::Program, 0xBD, 0x20);
    ASSERT_GE(index, 0);
    const TestData::OracleStream expected = TestData::ReadStreamsOracle(name).at(static_cast<size_t>(index));
    EXPECT_EQ(expected.codecName, "dvd_subtitle");
    EXPECT_EQ(pin.record.data.size(), expected.bytes);
    EXPECT_EQ(TestData::Sha256Hex(pin.record.data.data(), pin.record.data.size()), expected.sha256);
    ASSERT_EQ(pin.record.samples.size(), 3u);
    EXPECT_EQ(pin.record.samples[0].start, 0);
    EXPECT_EQ(pin.record.samples[1].start, 2000000);

    const DmxGraph::Result without = GraphTest::Play(file, name);
    ASSERT_EQ(without.hr, S_OK) << without.failed;
    EXPECT_EQ(without.pins.size(), 3u);
    for (const DmxGraph::PinResult& p : without.pins) {
        EXPECT_NE(p.substreamId, 0x20u);
    }
}

}  // namespace
