// The transport-stream adapters on their own: the PCR clock samples, the
// stream_type replacements and the kinds a PID's PES streams are expected
// to be.

#include <gtest/gtest.h>

#include <vector>

#include "filter/adapters/DTSProgramStream.h"
#include "filter/adapters/DTSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/StreamKind.h"

namespace {

using Bytes = std::vector<uint8_t>;
using TSLoop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                    DMX::DTSTransportStream>;

// A packet of pid whose adaptation field carries only a PCR (27 MHz count).
Bytes PCRPacket(uint16_t pid, uint64_t pcr) {
    Bytes p(188, 0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>(pid >> 8);
    p[2] = static_cast<uint8_t>(pid);
    p[3] = 0x20;  // adaptation field only
    p[4] = 183;
    p[5] = 0x10;
    const uint64_t base = pcr / 300;
    const uint64_t extension = pcr % 300;
    p[6] = static_cast<uint8_t>(base >> 25);
    p[7] = static_cast<uint8_t>(base >> 17);
    p[8] = static_cast<uint8_t>(base >> 9);
    p[9] = static_cast<uint8_t>(base >> 1);
    p[10] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E | (extension >> 8));
    p[11] = static_cast<uint8_t>(extension);
    return p;
}

TEST(TransportStreamAdapter, ClockSamplesHoldTheLowestAndHighestPosition) {
    TSLoop loop;
    loop.GetParser().SetWindow(188);
    loop.GetConsumer().SetPacketSize(188);
    // Positions as a reader hands them: forwards, then back after a seek.
    const struct {
        uint64_t position;
        uint64_t pcr;
    } packets[] = {{1000, 27000000}, {500000, 54000000}, {300000, 40500000}, {200, 26000000}};
    const struct {
        int64_t firstPosition, firstTime, lastPosition, lastTime;
    } expected[] = {
        {1000, 10000000, 1000, 10000000},
        {1000, 10000000, 500000, 20000000},
        {1000, 10000000, 500000, 20000000},  // read backwards: neither moves
        {200, 9629556, 500000, 20000000},    // lower still: the first moves
    };
    for (size_t i = 0; i < std::size(packets); ++i) {
        const Bytes packet = PCRPacket(0x100, packets[i].pcr);
        loop.ProcessEndOfInput(packets[i].position, packet.data(), static_cast<int32_t>(packet.size()), true, false);
        const SPL::PairTimePosition& first = loop.GetStream().GetFirstClockSample();
        const SPL::PairTimePosition& last = loop.GetStream().GetLastClockSample();
        EXPECT_EQ(first.position, expected[i].firstPosition) << i;
        EXPECT_EQ(first.time, expected[i].firstTime) << i;
        EXPECT_EQ(last.position, expected[i].lastPosition) << i;
        EXPECT_EQ(last.time, expected[i].lastTime) << i;
    }
}

TEST(TransportStreamAdapter, StreamTypesAreReplacedByTheTableAlone) {
    DMX::DTSTransportStream stream;
    EXPECT_EQ(stream.MapStreamType(0x06, 0x100), 0x06);
    stream.SetStreamTypeMap({{0x06, 0x81}, {0x87, 0x81}});
    EXPECT_EQ(stream.MapStreamType(0x06, 0x100), 0x81);
    EXPECT_EQ(stream.MapStreamType(0x06, 0x1FFF), 0x81);
    EXPECT_EQ(stream.MapStreamType(0x87, 0x101), 0x81);
    EXPECT_EQ(stream.MapStreamType(0x02, 0x100), 0x02);
    stream.SetStreamTypeMap({});
    EXPECT_EQ(stream.MapStreamType(0x06, 0x100), 0x06);
    // Without a handler no PID stream is made.
    EXPECT_EQ(stream.CreatePIDStream(0x100, 1, 0x02, SPL::StreamKind_MPEGVideo), nullptr);
}

// Keeps the kind each new PES stream of the PID would be detected as.
class KindProbe : public DMX::DTSProgramStream {
public:
    SPL_PS::PSStreamDetector* CreateDetector(const SPL::StreamIdentifier& /*identifier*/, uint32_t kind) override {
        kinds.push_back(kind);
        return nullptr;
    }
    std::vector<uint32_t> kinds;
};

TEST(TransportStreamAdapter, ExpectedKindsOfAPIDsStreams) {
    const struct {
        uint8_t streamId;
        uint8_t streamType;
        uint32_t forced;
        uint32_t kind;  // 0: no placeholder
    } cases[] = {
        {0xBD, 0x81, 0, SPL::StreamKind_AC3},  // private_stream_1, AC-3 by stream_type
        {0xBD, 0x06, 0, SPL::StreamKind_AC3},  // the same by its stream_id
        {0xE0, 0x1B, 0, SPL::StreamKind_H264},
        {0xC0, 0x0F, 0, SPL::StreamKind_AACADTS},
        {0xE0, 0x00, 0, SPL::StreamKind_MPEGVideo},
        {0xC0, 0x00, 0, SPL::StreamKind_MPEGAudio},
        {0xBD, 0x06, SPL::StreamKind_DTS, SPL::StreamKind_DTS},  // a forced kind wins
        {0xFA, 0x00, 0, 0},
    };
    for (const auto& c : cases) {
        KindProbe probe;
        SPL::StreamIdentifier pid;
        pid.Set(1, 0, 0, 0x100, 1);
        probe.SetStreamInfo(pid, c.streamType, c.forced);
        SPL::StreamIdentifier id;
        id.Set(0, c.streamId, 0, 0, 0);
        probe.CompleteStreamId(id);
        EXPECT_EQ(id.pid, 0x100u);
        EXPECT_EQ(id.program, 1u);
        EXPECT_EQ(id.pidMode, 1);
        EXPECT_EQ(probe.CreateStreamForId(id), nullptr);
        if (c.kind == 0) {
            EXPECT_TRUE(probe.kinds.empty()) << int(c.streamId);
        } else {
            ASSERT_EQ(probe.kinds.size(), 1u) << int(c.streamId);
            EXPECT_EQ(probe.kinds[0], c.kind) << int(c.streamId) << " " << int(c.streamType);
        }
    }
}

}  // namespace
