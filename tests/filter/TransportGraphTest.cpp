// Transport streams through the native host graph: file source, the
// demultiplexer, a recording sink per output pin. Every pin's bytes must
// equal ffmpeg's extraction of its stream, with the pin names, identifiers
// and media types the stream binding gives; with the pins connected as
// MPEG-2 PES, a pin's bytes are its PID's transport payloads from the first
// unit start on.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "filter/MediaTypeGuids.h"
#include "filter/adapters/PayloadTarget.h"
#include "tests/filter/FilterTestSupport.h"
#include "parser/containers/ts/TSStreamPID.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "tests/filter/support/GraphRun.h"
#include "tests/filter/support/OpenHarness.h"
#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ts/SLFixture.h"
#include "tests/parser/containers/ts/TSTestSupport.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"
#include "tests/parser/elementary/VideoTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using Bytes = std::vector<uint8_t>;
using GraphRun::Wide;

// ---- a walker over the transport packets, the test's own ----

struct Packet {
    size_t position;  // of the sync byte
    uint16_t pid;
    bool unitStart;
    size_t payload;   // offset of the payload in the file
    // Stays 0 for a packet with no payload; PESBytes skips such packets, and payload is then 0 as
    // well and not an offset.
    size_t payloadSize;
    bool hasPCR;
    // Holds the 33-bit base in 90 kHz units and means something only when hasPCR is set. The
    // extension that refines it to 27 MHz is not kept.
    uint64_t pcrBase;
};

// Settles the stride by finding three sync bytes at equal distance, starting within the first
// eight bytes. With 192-byte packets the four-byte prefix puts sync at 4. When nothing matches,
// stride stays 0, the loop below does not run and the result is empty.
std::vector<Packet> Packets(const Bytes& file) {
    size_t stride = 0;
    size_t sync = 0;
    for (size_t s : {188u, 192u, 204u}) {
        // The test of stride keeps the first match, so the lowest start wins within a stride and a
        // shorter stride wins over a longer one.
        for (size_t i = 0; i < 8 && stride == 0; ++i) {
            if (i + 2 * s < file.size() && file[i] == 0x47 && file[i + s] == 0x47 && file[i + 2 * s] == 0x47) {
                stride = s;
                sync = i;
            }
        }
    }
    std::vector<Packet> packets;
    // The bound asks for 188 bytes and not for a whole stride. In a file of one 192-byte packet
    // sync is 4, and 4 + 188 = 192 still fits, while 4 + 192 would lose the last packet.
    for (size_t at = sync; stride != 0 && at + 188 <= file.size(); at += stride) {
        const uint8_t* p = file.data() + at;
        // The PID is 13 bits over two bytes: 0x41 0x00 gives unitStart and PID 0x100, that is 256.
        Packet packet{at, static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]), (p[1] & 0x40) != 0, 0, 0, false, 0};
        // Bit 1 announces an adaptation field and bit 0 a payload, so 3 means both, the field
        // first.
        const uint8_t control = (p[3] >> 4) & 3;
        size_t offset = 4;
        if (control & 2) {
            const uint8_t length = p[4];
            // An adaptation field of length 0 has no flags byte; p[5] would already belong to what
            // follows, so the length is tested first.
            if (length > 0 && (p[5] & 0x10) != 0) {
                packet.hasPCR = true;
                // Four whole bytes and the top bit of a fifth make up the base: 8 + 8 + 8 + 8 + 1
                // = 33 bits. The 64-bit operands keep the shift by 25 from overflowing.
                packet.pcrBase = (uint64_t{p[6]} << 25) | (uint64_t{p[7]} << 17) | (uint64_t{p[8]} << 9) |
                                 (uint64_t{p[9]} << 1) | (p[10] >> 7);
            }
            // The extra 1 is the length byte itself. A length of 7 puts the payload at 4 + 1 + 7 =
            // 12 and leaves 176 bytes.
            offset += 1 + length;
        }
        // An adaptation field of 183 bytes brings offset to 188 and leaves no payload. The check
        // also keeps the subtraction from wrapping when a damaged length points beyond the packet.
        if ((control & 1) && offset < 188) {
            packet.payload = at + offset;
            packet.payloadSize = 188 - offset;
        }
        packets.push_back(packet);
    }
    return packets;
}

// The PID's payloads joined from its first unit start.
Bytes PESBytes(const Bytes& file, uint16_t pid) {
    Bytes bytes;
    bool started = false;
    for (const Packet& p : Packets(file)) {
        // Continuity counters are not looked at, so a repeated packet would be joined twice. The
        // expectation therefore fits only files without duplicated packets.
        if (p.pid != pid || p.payloadSize == 0) continue;
        // Once set, started stays set: the tail of a unit cut off by the start of the file is
        // dropped, but continuation packets after the first unit start are kept.
        started = started || p.unitStart;
        if (started) bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(p.payload),
                                  file.begin() + static_cast<std::ptrdiff_t>(p.payload + p.payloadSize));
    }
    return bytes;
}


class TransportGraph : public FilterTest::FilterFixture {};

// ---- every transport stream of tests/data ----

struct PinExpect {
    const char* name;
    int oracle;  // index into the file's streams.txt
};

struct TSCase {
    const char* file;
    // This has to be the complete list, because the test compares its size with the number of pins
    // and so an extra pin fails too.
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
    };
}

TEST_F(TransportGraph, EveryPinPlaysItsStreamByteExact) {
    for (const TSCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        const GraphRun::Result result = GraphRun::PlayFile(c.file);
        // A failed ASSERT leaves the whole test and not just this round, so the files after it are
        // not tried. The trace tells which file it was.
        ASSERT_EQ(result.connect, S_OK);
        EXPECT_TRUE(result.ended);
        const std::vector<TestData::OracleStream> oracle =
            TestData::ReadStreamsOracle(c.oracleFile != nullptr ? c.oracleFile : c.file);
        ASSERT_EQ(result.pins.size(), c.pins.size());
        for (const PinExpect& expect : c.pins) {
            SCOPED_TRACE(expect.name);
            const GraphRun::Pin* pin = result.Find(Wide(expect.name));
            ASSERT_NE(pin, nullptr);
            // The index is checked by at(), so an oracle with fewer streams than the case expects
            // throws instead of reading past the vector.
            const TestData::OracleStream& stream = oracle.at(static_cast<size_t>(expect.oracle));
            // The size is compared apart from the hash because it shows how much is missing or too
            // much, while the hash only says that something differs.
            EXPECT_EQ(pin->record.data.size(), stream.bytes);
            EXPECT_EQ(TestData::Sha256Hex(pin->record.data.data(), pin->record.data.size()), stream.sha256);
            EXPECT_EQ(pin->headerSkip, 0u);
            // One end of stream exactly: a pin that signals it twice fails here, although the wait
            // in GraphRun::Play is already content with the first.
            EXPECT_EQ(pin->record.endOfStreams, 1);
            ASSERT_FALSE(pin->record.samples.empty());
            EXPECT_TRUE(pin->record.samples.front().timeValid);
            // Plain PIDs also offer their type as MPEG-2 PES, AES3 excepted.
            bool pes = false;
            for (const CMediaType& type : pin->types) pes = pes || *type.Type() == DMX::kMediaTypeMPEG2PES;
            // rfind with position 0 finds the prefix only at the very start. "AES3 (PID 256 @
            // Prog# 1)" gives 0, so no PES type may be offered; other names give npos, so one must
            // be.
            EXPECT_EQ(pes, std::string(expect.name).rfind("AES3", 0) != 0);
        }
    }
}

TEST_F(TransportGraph, StreamsWithoutPSINeedTheSetting) {
    for (const char* file : {"eac3.ts", "mpeg2_mp2_nopsi.ts"}) {
        SCOPED_TRACE(file);
        GraphRun::Options off;
        // Both values are committed explicitly, because Play leaves the filter's setting alone
        // when withoutPSI is negative.
        off.withoutPSI = 0;
        EXPECT_EQ(GraphRun::PlayFile(file, off).connect, VFW_E_UNSUPPORTED_STREAM);
        GraphRun::Options on;
        on.withoutPSI = 1;
        const GraphRun::Result result = GraphRun::PlayFile(file, on);
        EXPECT_EQ(result.connect, S_OK);
        EXPECT_FALSE(result.pins.empty());
    }
    // Blu-ray LPCM without its registration at ES level finds no stream.
    EXPECT_EQ(GraphRun::PlayFile("pcm_bluray.m2ts").connect, VFW_E_UNSUPPORTED_STREAM);
}

TEST_F(TransportGraph, PESPinsGetTheirPIDsPayloadsFromTheFirstUnitStart) {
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
    GraphRun::Options pes;
    // Makes Play choose the MPEG-2 PES type of each pin instead of the first type offered. A pin
    // without that type would stay unconnected.
    pes.pes = true;
    for (const PESCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        const GraphRun::Result result = GraphRun::PlayFile(c.file, pes);
        ASSERT_EQ(result.connect, S_OK);
        EXPECT_TRUE(result.ended);
        const GraphRun::Pin* pin = result.Find(Wide(c.name));
        ASSERT_NE(pin, nullptr);
        // Taken from the test's own packet walker and not from the streams oracle, since these
        // bytes still contain the PES headers.
        const Bytes expected = PESBytes(TestData::ReadFile(c.file), c.pid);
        EXPECT_EQ(pin->record.data.size(), expected.size());
        EXPECT_TRUE(pin->record.data == expected);
    }
}

TEST_F(TransportGraph, ClockSamplesAreTheFirstAndLastPCR) {
    const Bytes file = TestData::ReadFile("mpeg2_mp2.ts");
    const std::vector<Packet> packets = Packets(file);
    const Packet* first = nullptr;
    const Packet* last = nullptr;
    for (const Packet& p : packets) {
        // PCRs are taken from whatever PID carries them, while Play reports the clock of the first
        // program. The two agree only for a file whose first and last PCR belong to that program.
        if (!p.hasPCR) continue;
        if (first == nullptr) first = &p;
        last = &p;
    }
    // Two different packets are required, so a filter that reported one sample for both ends could
    // not pass.
    ASSERT_TRUE(first != nullptr && last != first);
    const GraphRun::Result result = GraphRun::PlayFile("mpeg2_mp2.ts");
    ASSERT_EQ(result.connect, S_OK);
    EXPECT_EQ(result.firstClock.position, static_cast<int64_t>(first->position));
    // Only the 90 kHz base enters the expected time; the PCR extension must not show up in the
    // filter's value.
    EXPECT_EQ(result.firstClock.time, DMX::Time90kTo100ns(first->pcrBase));
    EXPECT_EQ(result.lastClock.position, static_cast<int64_t>(last->position));
    EXPECT_EQ(result.lastClock.time, DMX::Time90kTo100ns(last->pcrBase));
}

// Counts the notifications of the streams it listens to.
class CountingListener : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* /*source*/) override { ++events; }
    size_t events = 0;
};

TEST_F(TransportGraph, TheNavigationLoopGetsCopiesOfThePIDStreams) {
    using NavigationLoop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser,
                                                SPL_TS::TSTransportStreamParserConsumer, SPL_TS::TSTransportStream>;
    for (const char* file : {"mpeg2_mp2.ts", "h264_ac3.m2ts"}) {
        SCOPED_TRACE(file);
        const Bytes bytes = TestData::ReadFile(file);
        OpenHarness::Opened opened(DMX::CLSID_MpegDemultiplexer, bytes);
        ASSERT_EQ(opened.Open(), S_OK);
        // Declared before the navigation parser that receives its address, so it is destroyed
        // after it.
        CountingListener listener;
        std::unique_ptr<SPL::ParserProcessorBase> base(opened.Parser()->CreateNavigationParser(&listener));
        // The cast shows that the parser made for navigation is the transport one; the base class
        // alone gives no access to the PID streams.
        auto* navigation = dynamic_cast<NavigationLoop*>(base.get());
        ASSERT_NE(navigation, nullptr);
        const auto& pids = navigation->GetStream().GetPIDStreams();
        // Checked before a single byte is fed, so both PIDs must come from the opened parser.
        ASSERT_EQ(pids.size(), 2u);
        for (const auto& [pid, stream] : pids) {
            auto* plain = dynamic_cast<SPL_TS::TSStreamPID*>(stream);
            ASSERT_NE(plain, nullptr);
            // The bound stream, copied: nothing is detected again.
            EXPECT_EQ(plain->GetProgramStream().GetStreams().size(), 1u) << pid;
        }
        VideoTest::Feed(*navigation, bytes, 65536);
        // The count is the sum over the PID streams, so it proves that events arrive but not how
        // they are spread.
        EXPECT_GT(listener.events, 100u);
    }
}

// The SL fixture of the parser tests as a file: H.264 and AAC from the
// object descriptors, their access units without the SL headers.
TEST_F(TransportGraph, SLPIDsPlayTheirAccessUnits) {
    const SLFixture::Fixture fx = SLFixture::Build();
    const GraphRun::Result result = GraphRun::Play(fx.source, "sl.ts");
    ASSERT_EQ(result.connect, S_OK);
    EXPECT_TRUE(result.ended);
    ASSERT_EQ(result.pins.size(), 2u);
    const GraphRun::Pin* video = result.Find(L"H264");
    const GraphRun::Pin* audio = result.Find(L"AAC (PID 258 @ Prog# 1)");
    ASSERT_TRUE(video != nullptr && audio != nullptr);
    // The fixture's access units joined in order are the expected output, so SL header bytes left
    // in, or a lost unit, change size or content.
    Bytes units;
    for (const Bytes& u : fx.videoUnits) units.insert(units.end(), u.begin(), u.end());
    Bytes frames;
    for (const Bytes& f : fx.audioFrames) frames.insert(frames.end(), f.begin(), f.end());
    EXPECT_EQ(video->record.data.size(), units.size());
    EXPECT_TRUE(video->record.data == units);
    EXPECT_EQ(audio->record.data.size(), frames.size());
    EXPECT_TRUE(audio->record.data == frames);
    for (const GraphRun::Pin* pin : {video, audio}) {
        EXPECT_EQ(pin->types.size(), 1u);  // no MPEG-2 PES type
        // Checks the PID through the pin's own interface, as the video pin's name does not contain
        // it.
        EXPECT_EQ(pin->pid, static_cast<uint32_t>(pin == video ? SLFixture::kAVCPID : SLFixture::kAACPID));
        ASSERT_FALSE(pin->record.samples.empty());
        // The CTS, 3600 at 90 kHz apart, from the stream's start.
        ASSERT_GE(pin->record.samples.size(), 2u);
        EXPECT_TRUE(pin->record.samples[0].timeValid);
        EXPECT_EQ(pin->record.samples[0].start, 0);
        std::vector<int64_t> starts;
        for (const Host::SampleRecord& sample : pin->record.samples) {
            // Samples without a valid time are left out, so starts[1] and starts[2] are the second
            // and third timed samples, whatever lies between them.
            if (sample.timeValid) starts.push_back(sample.start);
        }
        ASSERT_GE(starts.size(), 3u);
        // 3600 / 90000 s is 40 ms, or 400000 in units of 100 ns; the third start is twice that.
        EXPECT_EQ(starts[1], 400000);
        EXPECT_EQ(starts[2], 800000);
    }
    // 0xE0 and 0xC0 are the first video and the first audio stream id of MPEG PES, reported here
    // for streams that come from object descriptors.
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

// The table drives both the making of the file and the checks, so a new entry gets its PMT record,
// its packets and its test. The number of pins expected below has to follow by hand.
const Graphics kGraphics[] = {
    {0x1200, 0x90, "HDMV PG (PID 4608 @ Prog# 1)", DMX::kSubtypeHDMVPresentation},
    {0x1400, 0x91, "HDMV IG (PID 5120 @ Prog# 1)", DMX::kSubtypeHDMVInteractive},
    {0x1800, 0x92, "Text ST (PID 6144 @ Prog# 1)", DMX::kSubtypeHDMVTextST},
    {0x1220, 0x90, nullptr, GUID()},  // past the presentation-graphics range
};

// The graphics PES payloads of a PID: three packets, 40 bytes each.
Bytes GraphicsPayload(uint16_t pid, int packet) {
    Bytes payload(40);
    // The sum is cut to its low byte. For PID 0x1200 packet 1 starts at 40, where packet 0 ended
    // with 39, so a lost or swapped packet breaks the run.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(pid + packet * 40 + i);
    return payload;
}

// h264_ac3.m2ts with the graphics PIDs in its PMT (and its program-level
// "HDMV" registration), and three PES packets of each after the first three
// PMTs.
Bytes WithGraphics() {
    const Bytes file = TestData::ReadFile("h264_ac3.m2ts");
    // The new PMT replaces the old one entirely, so the file's own H.264 and AC-3 streams must be
    // listed again or they would lose their pins.
    std::vector<TSTest::ESRecord> streams = {{0x1B, 4113, {}}, {0x81, 4352, {0x05, 0x04, 'A', 'C', '-', '3'}}};
    for (const Graphics& g : kGraphics) streams.push_back({g.streamType, g.pid, {}});
    const Bytes programInfo = {0x05, 0x04, 'H', 'D', 'M', 'V', 0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC};
    const Bytes pmt = TSTest::PMTSection(1, 4113, programInfo, streams, 1);
    Bytes out;
    uint8_t pmtCounter = 0;
    // One counter for each entry of kGraphics, kept outside the loop because continuity is counted
    // per PID over the whole file.
    uint8_t counters[std::size(kGraphics)] = {};
    int pmts = 0;
    // Relies on the file starting at a packet boundary: four prefix bytes, then 188 of transport
    // packet. That is why the PID is read from bytes 5 and 6 and not 1 and 2.
    for (size_t at = 0; at + 192 <= file.size(); at += 192) {
        const uint8_t* p = file.data() + at;
        const uint16_t pid = static_cast<uint16_t>(((p[5] & 0x1F) << 8) | p[6]);
        if (pid != 256) {
            out.insert(out.end(), p, p + 192);
            continue;
        }
        // Each packet on PID 256 is replaced by a complete new section. This assumes that the
        // original table fits in one packet; otherwise the section would be written more than once
        // for each table.
        for (const Bytes& packet : TSTest::PacketizeSection(256, pmt, pmtCounter)) {
            // Inserted packets borrow the prefix of the packet they replace, which keeps the
            // stride at 4 + 188 = 192.
            out.insert(out.end(), p, p + 4);
            out.insert(out.end(), packet.begin(), packet.end());
        }
        // Graphics packets come after the new PMT, so their PIDs are already declared when the
        // first payload arrives.
        if (pmts < 3) {
            for (size_t g = 0; g < std::size(kGraphics); ++g) {
                PSTest::PesFields fields;
                fields.streamId = 0xBD;
                // The three packets get 90000, 93600 and 97200, which is one second and then steps
                // of 40 ms.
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

TEST_F(TransportGraph, BluRayGraphicsPIDsGetStreamPinsThatSkipOneByte) {
    const GraphRun::Result result = GraphRun::Play(WithGraphics(), "graphics.m2ts");
    ASSERT_EQ(result.connect, S_OK);
    EXPECT_TRUE(result.ended);
    // The two streams of the original file and the three named entries of kGraphics; the fourth
    // entry must add nothing.
    EXPECT_EQ(result.pins.size(), 5u);
    for (const Graphics& g : kGraphics) {
        if (g.name == nullptr) {
            for (const GraphRun::Pin& pin : result.pins) EXPECT_NE(pin.pid, g.pid);
            continue;
        }
        SCOPED_TRACE(g.name);
        const GraphRun::Pin* pin = result.Find(Wide(g.name));
        ASSERT_NE(pin, nullptr);
        EXPECT_TRUE(pin->major == DMX::kMediaTypeStream);
        EXPECT_TRUE(pin->subtype == g.subtype);
        EXPECT_EQ(pin->headerSkip, 1u);
        Bytes expected;
        for (int packet = 0; packet < 3; ++packet) {
            const Bytes payload = GraphicsPayload(g.pid, packet);
            // The byte is skipped in every PES packet and not once for the stream: each 40-byte
            // payload gives 39, so 117 bytes are expected in all.
            expected.insert(expected.end(), payload.begin() + 1, payload.end());
        }
        EXPECT_TRUE(pin->record.data == expected);
    }
    // The other streams play as before.
    const GraphRun::Pin* video = result.Find(L"H264 (PID 4113 @ Prog# 1)");
    ASSERT_NE(video, nullptr);
    // The added packets must not cost the video any bytes, so its size is still that of the
    // unchanged file.
    EXPECT_EQ(video->record.data.size(), TestData::ReadStreamsOracle("h264_ac3.m2ts").at(0).bytes);
}

}  // namespace
