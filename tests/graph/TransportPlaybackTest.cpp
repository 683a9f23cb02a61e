// Transport streams through the demultiplexer in the host graph (dmxgraph's
// runner): file source, the demultiplexer, a recording sink per output pin. Every pin's bytes must
// equal ffmpeg's extraction of its stream, with the pin names, identifiers
// and media types the stream binding gives; with the pins connected as
// MPEG-2 PES, a pin's bytes are its PID's transport payloads from the first
// unit start on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/MediaTypeGuids.h"
#include "tests/graph/GraphSupport.h"
#include "tests/graph/TSWalker.h"
#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ts/SLFixture.h"
#include "tests/parser/containers/ts/TSTestSupport.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using Bytes = std::vector<uint8_t>;
using TSWalker::PESBytes;

const DmxGraph::PinResult* Find(const DmxGraph::Result& result, const std::string& name) {
    for (const DmxGraph::PinResult& pin : result.pins) {
        if (pin.name == name) return &pin;
    }
    return nullptr;
}

DmxGraph::Options WithoutPSI(bool on) {
    DmxGraph::Options options;
    options.settings.push_back({"Support TS without PSI /*limited*/", on ? "1" : "0"});
    return options;
}

DmxGraph::Options AsPES() {
    DmxGraph::Options options;
    options.pes = true;
    return options;
}

// ---- every transport stream of tests/data ----

struct PinExpect {
    const char* name;
    int oracle;  // index into the file's streams.txt
};

struct TSCase {
    const char* file;
    std::vector<PinExpect> pins;
    const char* oracleFile = nullptr;  // another file's extraction (null: the file's own)
};

std::vector<TSCase> Cases() {
    const std::vector<PinExpect> mpeg2Mp2 = {{"Video (PID 256 @ Prog# 1)", 0}, {"Audio (PID 257 @ Prog# 1)", 1}};
    return {
        {"mpeg2_mp2.ts", mpeg2Mp2},
        // MP2 as 0x06 without descriptors has no kind: no pin.
        {"mpeg2_mp2.m2ts", {{"Video (PID 4113 @ Prog# 1)", 0}}},
        {"h264_aac.ts", {{"H264 (PID 256 @ Prog# 1)", 0}, {"AAC (PID 257 @ Prog# 1)", 1}}},
        {"h264_ac3.m2ts", {{"H264 (PID 4113 @ Prog# 1)", 0}, {"AC3 (PID 4352 @ Prog# 1)", 1}}},
        {"h264_latm.ts", {{"H264 (PID 256 @ Prog# 1)", 0}, {"AAC (PID 257 @ Prog# 1)", 1}}},
        {"mpeg2_ac3_systemb.ts", {{"Video (PID 256 @ Prog# 1)", 0}, {"AC3 (PID 257 @ Prog# 1)", 1}}},
        // 0x87 has no kind: found by the pass without PSI.
        {"eac3.ts", {{"AC3 (PID 256 @ Prog# 1)", 0}}},
        {"eac3_systemb.ts", {{"AC3 (PID 256 @ Prog# 1)", 0}}},
        {"two_programs.ts",
         {{"Video (PID 256 @ Prog# 1)", 0},
          {"Audio (PID 257 @ Prog# 1)", 1},
          {"Video (PID 258 @ Prog# 2)", 2},
          {"Audio (PID 259 @ Prog# 2)", 3}}},
        {"s302m.ts", {{"AES3 (PID 256 @ Prog# 1)", 0}}},
        {"mpeg2_mp2_204.ts", mpeg2Mp2},
        {"mpeg2_mp2_nopsi.ts", mpeg2Mp2},
        {"mpeg2_mp2_drop.ts", mpeg2Mp2},
        // ffmpeg keeps the duplicated packet, the continuity rule drops it.
        {"mpeg2_mp2_dup.ts", mpeg2Mp2, "mpeg2_mp2.ts"},
        // Its PTS wraps past 2^33.
        {"mp2_ptswrap.ts", {{"Audio (PID 256 @ Prog# 1)", 0}}},
        // 30 s with open groups of pictures.
        {"mpeg2_mp2_30s.ts", mpeg2Mp2},
        {"h264_aac_30s.ts", {{"H264 (PID 256 @ Prog# 1)", 0}, {"AAC (PID 257 @ Prog# 1)", 1}}},
    };
}

TEST(TransportPlayback, EveryPinPlaysItsStreamByteExact) {
    for (const TSCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        const DmxGraph::Result result = GraphTest::Play(TestData::ReadFile(c.file), c.file);
        ASSERT_EQ(result.hr, S_OK) << result.failed;
        const std::vector<TestData::OracleStream> oracle =
            TestData::ReadStreamsOracle(c.oracleFile != nullptr ? c.oracleFile : c.file);
        ASSERT_EQ(result.pins.size(), c.pins.size());
        for (const PinExpect& expect : c.pins) {
            SCOPED_TRACE(expect.name);
            const DmxGraph::PinResult* pin = Find(result, expect.name);
            ASSERT_NE(pin, nullptr);
            const TestData::OracleStream& stream = oracle.at(static_cast<size_t>(expect.oracle));
            EXPECT_EQ(pin->record.data.size(), stream.bytes);
            EXPECT_EQ(TestData::Sha256Hex(pin->record.data.data(), pin->record.data.size()), stream.sha256);
            EXPECT_EQ(pin->headerSkip, 0u);
            EXPECT_EQ(pin->record.endOfStreams, 1);
            ASSERT_FALSE(pin->record.samples.empty());
            EXPECT_TRUE(pin->record.samples.front().timeValid);
            // Plain PIDs also offer their type as MPEG-2 PES, AES3 excepted.
            bool pes = false;
            for (const CMediaType& type : pin->offered) pes = pes || *type.Type() == DMX::kMediaTypeMPEG2PES;
            EXPECT_EQ(pes, std::string(expect.name).rfind("AES3", 0) != 0);
        }
    }
}

TEST(TransportPlayback, StreamsWithoutPSINeedTheSetting) {
    for (const char* file : {"eac3.ts", "mpeg2_mp2_nopsi.ts"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(GraphTest::Play(TestData::ReadFile(file), file, WithoutPSI(false)).hr, VFW_E_UNSUPPORTED_STREAM);
        const DmxGraph::Result result = GraphTest::Play(TestData::ReadFile(file), file, WithoutPSI(true));
        EXPECT_EQ(result.hr, S_OK) << result.failed;
        EXPECT_FALSE(result.pins.empty());
    }
    // Blu-ray LPCM without its registration at ES level finds no stream.
    EXPECT_EQ(GraphTest::Play(TestData::ReadFile("pcm_bluray.m2ts"), "pcm_bluray.m2ts").hr, VFW_E_UNSUPPORTED_STREAM);
}

TEST(TransportPlayback, PESPinsGetTheirPIDsPayloadsFromTheFirstUnitStart) {
    struct PESCase {
        const char* file;
        const char* name;
        uint16_t pid;
    };
    const PESCase cases[] = {
        {"mpeg2_mp2.ts", "Video (PID 256 @ Prog# 1)", 256},
        {"mpeg2_mp2.ts", "Audio (PID 257 @ Prog# 1)", 257},
        {"h264_ac3.m2ts", "H264 (PID 4113 @ Prog# 1)", 4113},
        {"h264_ac3.m2ts", "AC3 (PID 4352 @ Prog# 1)", 4352},
    };
    for (const PESCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        const DmxGraph::Result result = GraphTest::Play(TestData::ReadFile(c.file), c.file, AsPES());
        ASSERT_EQ(result.hr, S_OK) << result.failed;
        const DmxGraph::PinResult* pin = Find(result, c.name);
        ASSERT_NE(pin, nullptr);
        const Bytes expected = PESBytes(TestData::ReadFile(c.file), c.pid);
        EXPECT_EQ(pin->record.data.size(), expected.size());
        EXPECT_TRUE(pin->record.data == expected);
    }
}

// The SL fixture of the parser tests as a file: H.264 and AAC from the
// object descriptors, their access units without the SL headers.
TEST(TransportPlayback, SLPIDsPlayTheirAccessUnits) {
    const SLFixture::Fixture fx = SLFixture::Build();
    const DmxGraph::Result result = GraphTest::Play(fx.source, "sl.ts");
    ASSERT_EQ(result.hr, S_OK) << result.failed;
    ASSERT_EQ(result.pins.size(), 2u);
    const DmxGraph::PinResult* video = Find(result, "H264");
    const DmxGraph::PinResult* audio = Find(result, "AAC (PID 258 @ Prog# 1)");
    ASSERT_TRUE(video != nullptr && audio != nullptr);
    Bytes units;
    for (const Bytes& u : fx.videoUnits) units.insert(units.end(), u.begin(), u.end());
    Bytes frames;
    for (const Bytes& f : fx.audioFrames) frames.insert(frames.end(), f.begin(), f.end());
    EXPECT_EQ(video->record.data.size(), units.size());
    EXPECT_TRUE(video->record.data == units);
    EXPECT_EQ(audio->record.data.size(), frames.size());
    EXPECT_TRUE(audio->record.data == frames);
    for (const DmxGraph::PinResult* pin : {video, audio}) {
        EXPECT_EQ(pin->offered.size(), 1u);  // no MPEG-2 PES type
        EXPECT_EQ(pin->pid, static_cast<uint32_t>(pin == video ? SLFixture::kAVCPID : SLFixture::kAACPID));
        ASSERT_FALSE(pin->record.samples.empty());
        // The CTS, 3600 at 90 kHz apart, from the stream's start.
        ASSERT_GE(pin->record.samples.size(), 2u);
        EXPECT_TRUE(pin->record.samples[0].timeValid);
        EXPECT_EQ(pin->record.samples[0].start, 0);
        std::vector<int64_t> starts;
        for (const Host::SampleRecord& sample : pin->record.samples) {
            if (sample.timeValid) starts.push_back(sample.start);
        }
        ASSERT_GE(starts.size(), 3u);
        EXPECT_EQ(starts[1], 400000);
        EXPECT_EQ(starts[2], 800000);
    }
    EXPECT_EQ(video->streamId, 0xE0u);
    EXPECT_EQ(audio->streamId, 0xC0u);
}

// ---- Blu-ray graphics ----

struct Graphics {
    uint16_t pid;
    uint8_t streamType;
    const char* name;  // null: no pin
    GUID subtype;
};

const Graphics kGraphics[] = {
    {0x1200, 0x90, "HDMV PG (PID 4608 @ Prog# 1)", DMX::kSubtypeHDMVPresentation},
    {0x1400, 0x91, "HDMV IG (PID 5120 @ Prog# 1)", DMX::kSubtypeHDMVInteractive},
    {0x1800, 0x92, "Text ST (PID 6144 @ Prog# 1)", DMX::kSubtypeHDMVTextST},
    {0x1220, 0x90, nullptr, GUID()},  // past the presentation-graphics range
};

// The graphics PES payloads of a PID: three packets, 40 bytes each.
Bytes GraphicsPayload(uint16_t pid, int packet) {
    Bytes payload(40);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(pid + packet * 40 + i);
    return payload;
}

// h264_ac3.m2ts with the graphics PIDs in its PMT (and its program-level
// "HDMV" registration), and three PES packets of each after the first three
// PMTs.
Bytes WithGraphics() {
    const Bytes file = TestData::ReadFile("h264_ac3.m2ts");
    std::vector<TSTest::ESRecord> streams = {{0x1B, 4113, {}}, {0x81, 4352, {0x05, 0x04, 'A', 'C', '-', '3'}}};
    for (const Graphics& g : kGraphics) streams.push_back({g.streamType, g.pid, {}});
    const Bytes programInfo = {0x05, 0x04, 'H', 'D', 'M', 'V', 0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC};
    const Bytes pmt = TSTest::PMTSection(1, 4113, programInfo, streams, 1);
    Bytes out;
    uint8_t pmtCounter = 0;
    uint8_t counters[std::size(kGraphics)] = {};
    int pmts = 0;
    for (size_t at = 0; at + 192 <= file.size(); at += 192) {
        const uint8_t* p = file.data() + at;
        const uint16_t pid = static_cast<uint16_t>(((p[5] & 0x1F) << 8) | p[6]);
        if (pid != 256) {
            out.insert(out.end(), p, p + 192);
            continue;
        }
        for (const Bytes& packet : TSTest::PacketizeSection(256, pmt, pmtCounter)) {
            out.insert(out.end(), p, p + 4);
            out.insert(out.end(), packet.begin(), packet.end());
        }
        if (pmts < 3) {
            for (size_t g = 0; g < std::size(kGraphics); ++g) {
                PSTest::PesFields fields;
                fields.streamId = 0xBD;
                fields.pts = 90000 + 3600 * static_cast<uint64_t>(pmts);
                fields.payload = GraphicsPayload(kGraphics[g].pid, pmts);
                for (const Bytes& packet : TSTest::PacketizePES(kGraphics[g].pid, PSTest::PesPacket(fields), counters[g])) {
                    out.insert(out.end(), p, p + 4);
                    out.insert(out.end(), packet.begin(), packet.end());
                }
            }
        }
        ++pmts;
    }
    return out;
}

TEST(TransportPlayback, BluRayGraphicsPIDsGetStreamPinsThatSkipOneByte) {
    const DmxGraph::Result result = GraphTest::Play(WithGraphics(), "graphics.m2ts");
    ASSERT_EQ(result.hr, S_OK) << result.failed;
    EXPECT_EQ(result.pins.size(), 5u);
    for (const Graphics& g : kGraphics) {
        if (g.name == nullptr) {
            for (const DmxGraph::PinResult& pin : result.pins) EXPECT_NE(pin.pid, g.pid);
            continue;
        }
        SCOPED_TRACE(g.name);
        const DmxGraph::PinResult* pin = Find(result, g.name);
        ASSERT_NE(pin, nullptr);
        ASSERT_FALSE(pin->offered.empty());
        EXPECT_TRUE(*pin->offered.front().Type() == DMX::kMediaTypeStream);
        EXPECT_TRUE(*pin->offered.front().Subtype() == g.subtype);
        EXPECT_EQ(pin->headerSkip, 1u);
        Bytes expected;
        for (int packet = 0; packet < 3; ++packet) {
            const Bytes payload = GraphicsPayload(g.pid, packet);
            expected.insert(expected.end(), payload.begin() + 1, payload.end());
        }
        EXPECT_TRUE(pin->record.data == expected);
    }
    // The other streams play as before.
    const DmxGraph::PinResult* video = Find(result, "H264 (PID 4113 @ Prog# 1)");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->record.data.size(), TestData::ReadStreamsOracle("h264_ac3.m2ts").at(0).bytes);
}

// ---- cut PES headers ----

struct RawPacket {
    size_t at;
    uint16_t pid;
    bool unitStart;
    uint8_t control;
    size_t payload;
};

std::vector<RawPacket> Walk(const Bytes& file) {
    std::vector<RawPacket> packets;
    for (size_t at = 0; at + 188 <= file.size(); at += 188) {
        const uint8_t* p = file.data() + at;
        const uint8_t control = (p[3] >> 4) & 3;
        const size_t payload = (control & 2) ? 5 + p[4] : 4;
        packets.push_back({at, static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]), (p[1] & 0x40) != 0, control,
                           payload});
    }
    return packets;
}

// A packet of pid carrying exactly payload (at most 183 bytes) behind an
// adaptation field of stuffing.
Bytes Stuffed(uint16_t pid, bool unitStart, uint8_t counter, const uint8_t* payload, size_t size) {
    Bytes p(188, 0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>((unitStart ? 0x40 : 0) | (pid >> 8));
    p[2] = static_cast<uint8_t>(pid);
    p[3] = static_cast<uint8_t>(0x30 | (counter & 0x0F));
    p[4] = static_cast<uint8_t>(183 - size);
    if (p[4] > 0) p[5] = 0x00;
    std::copy(payload, payload + size, p.begin() + static_cast<std::ptrdiff_t>(188 - size));
    return p;
}

// mpeg2_mp2.ts with every audio PES packet's first transport packet split
// in two: the first cut bytes of the PES header, then the rest; the PID's
// continuity counters are renumbered.
Bytes CutHeaders(const Bytes& file, uint16_t pid, size_t cut) {
    Bytes out;
    uint8_t counter = 0;
    bool counting = false;
    for (const RawPacket& p : Walk(file)) {
        const uint8_t* bytes = file.data() + p.at;
        if (p.pid != pid) {
            out.insert(out.end(), bytes, bytes + 188);
            continue;
        }
        if (!counting) {
            counter = bytes[3] & 0x0F;
            counting = true;
        }
        const size_t size = 188 - p.payload;
        if (p.unitStart && (p.control & 1) && size > cut) {
            const Bytes a = Stuffed(pid, true, counter++, bytes + p.payload, cut);
            const Bytes b = Stuffed(pid, false, counter++, bytes + p.payload + cut, size - cut);
            out.insert(out.end(), a.begin(), a.end());
            out.insert(out.end(), b.begin(), b.end());
            continue;
        }
        Bytes copy(bytes, bytes + 188);
        copy[3] = static_cast<uint8_t>((copy[3] & 0xF0) | (counter++ & 0x0F));
        out.insert(out.end(), copy.begin(), copy.end());
    }
    return out;
}

// The PID's payloads joined from its first unit start.
Bytes PayloadsOf(const Bytes& file, uint16_t pid) {
    Bytes bytes;
    bool started = false;
    for (const RawPacket& p : Walk(file)) {
        if (p.pid != pid || !(p.control & 1) || p.payload >= 188) continue;
        started = started || p.unitStart;
        if (started) bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(p.at + p.payload),
                                  file.begin() + static_cast<std::ptrdiff_t>(p.at + 188));
    }
    return bytes;
}

TEST(TransportPlayback, APESHeaderCutByItsTransportPacketPlaysWhole) {
    const Bytes file = TestData::ReadFile("mpeg2_mp2.ts");
    const TestData::OracleStream audio = TestData::ReadStreamsOracle("mpeg2_mp2.ts").at(1);
    // Inside the start code, before the flags, inside the PTS.
    for (size_t cut : {size_t{2}, size_t{6}, size_t{11}}) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const Bytes copy = CutHeaders(file, 257, cut);
        ASSERT_GT(copy.size(), file.size());
        const DmxGraph::Result plain = GraphTest::Play(copy, "cut.ts");
        ASSERT_EQ(plain.hr, S_OK) << plain.failed;
        const DmxGraph::PinResult* pin = Find(plain, "Audio (PID 257 @ Prog# 1)");
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->record.data.size(), audio.bytes);
        EXPECT_EQ(TestData::Sha256Hex(pin->record.data.data(), pin->record.data.size()), audio.sha256);

        // As MPEG-2 PES: the header pieces where they lie, nothing from a
        // copy. The first packet's header pieces carry no time (its PTS is
        // only known once the header is whole), and the pin delivers nothing
        // before a timed record: that packet starts at its payload.
        const DmxGraph::Result pes = GraphTest::Play(copy, "cut.ts", AsPES());
        ASSERT_EQ(pes.hr, S_OK) << pes.failed;
        const DmxGraph::PinResult* pesPin = Find(pes, "Audio (PID 257 @ Prog# 1)");
        ASSERT_NE(pesPin, nullptr);
        Bytes expected = PayloadsOf(copy, 257);
        ASSERT_GT(expected.size(), 9u);
        expected.erase(expected.begin(), expected.begin() + 9 + expected[8]);
        EXPECT_EQ(pesPin->record.data.size(), expected.size());
        EXPECT_TRUE(pesPin->record.data == expected);
    }
}

}  // namespace
