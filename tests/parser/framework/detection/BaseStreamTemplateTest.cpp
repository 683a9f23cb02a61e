// Container elementary streams with an embedded processor: what reaches the
// processor of each packet, the substream-header skip across short first
// pieces, and the embedded stream's identity.

#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ps/PSPESStreamSL.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/elementary/h264/H264ParserProcessorNALU.h"
#include "parser/elementary/lpcm/LPCMStream.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/BaseStreamTemplate.h"
#include "parser/framework/EmbeddedLoops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Records every Process call it gets.
class RecordingProcessor {
public:
    // One recorded call. The bytes are copied out of the caller's buffer, so a test can still
    // compare them after the packet vector has gone.
    struct Call {
        uint64_t position = 0;
        Bytes bytes;
        bool discontinuity = false;
        bool packetStart = false;
    };

    SPL::BaseStream& GetStream() { return stream_; }
    // Records the call even when it carries no data, leaving bytes empty. The tests rely on this:
    // a packet start whose payload is skipped completely must still show up in calls, and a
    // refused input must not add even an empty one.
    bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool packetStart) {
        Call call;
        call.position = position;
        if (data != nullptr && size > 0) {
            call.bytes.assign(data, data + size);
        }
        call.discontinuity = discontinuity;
        call.packetStart = packetStart;
        calls.push_back(std::move(call));
        return true;
    }
    void Reset() { ++resets; }
    void Close() { ++closes; }

    // Joins the bytes in call order, which lets a test compare content without depending on how
    // the input was cut into pieces.
    Bytes Joined() const {
        Bytes joined;
        for (const Call& call : calls) {
            joined.insert(joined.end(), call.bytes.begin(), call.bytes.end());
        }
        return joined;
    }

    std::vector<Call> calls;
    int resets = 0;
    int closes = 0;

private:
    SPL::BaseStream stream_;
};

using RecordingStream = SPL::BaseStreamTemplate<RecordingProcessor, SPL_PS::PSPESStream>;

// Private stream 1 (0xBD) with the given substream id. Program and PID stay zero because these
// tests run without a transport stream.
SPL::StreamIdentifier Substream(uint8_t id) {
    SPL::StreamIdentifier identifier;
    identifier.Set(0, 0xBD, id, 0, 0);
    return identifier;
}

// A private-stream-1 PES packet with a PTS around payload.
Bytes PesPacket(const Bytes& payload) {
    // The PES length field counts what follows it: three flag and length bytes, five time stamp
    // bytes and the payload. Ten payload bytes give 18, and the whole packet is 6 + 18 = 24 bytes.
    // The field has 16 bits, so a payload may hold at most 65527 bytes.
    const size_t length = 3 + 5 + payload.size();
    Bytes packet = {0x00, 0x00, 0x01, 0xBD, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                    0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// Start code, stream id and length take 6 bytes, the flags 3 and the time stamp 5. This has to
// match what PesPacket writes, since both the cut in DeliverPacket and the expected positions are
// counted from it.
constexpr size_t kHeaderBytes = 14;

// Hands the stream one packet whose first input holds the header and
// firstPayload payload bytes; the rest follows in inputs of at most
// continuation bytes.
void DeliverPacket(SPL_PS::PSPESStream& stream, const Bytes& packet, size_t firstPayload, size_t continuation,
                   uint64_t position = 1000) {
    SPL_PS::PSPesPacket header;
    // The header is parsed over the whole packet, although the event below carries just the first
    // piece. A failed ASSERT in this helper returns from the helper, not from the test that called
    // it.
    ASSERT_TRUE(header.Parse(packet.data(), static_cast<uint32_t>(packet.size()), true));
    SPL::BaseEventParser<SPL_PS::PSPesPacket> event(&header);
    // Payload 10 with firstPayload 5 gives min(24, 19) = 19 bytes. A firstPayload beyond the end
    // simply hands over the whole packet.
    const size_t first = std::min(packet.size(), kHeaderBytes + firstPayload);
    event.Set(position, packet.data(), static_cast<uint32_t>(first), false, false);
    SPL::ConsumeInfo info;
    static_cast<SPL::BaseEventConsumer&>(stream).OnEvent(&event, &info);
    size_t at = static_cast<size_t>(info.consumed);
    // The event reports how much it took and how much payload is outstanding. The loop goes on
    // from there and advances by the consumed count rather than by the size offered, so bytes the
    // stream did not take are offered again.
    while (at < packet.size() && info.remaining > 0) {
        const size_t n = std::min(continuation, packet.size() - at);
        // The same info serves every input. Clearing consumed makes the value added to at below
        // belong to this input alone.
        info.consumed = 0;
        ASSERT_TRUE(stream.OnData(position + at, packet.data() + at, static_cast<int32_t>(n), &info, false));
        at += static_cast<size_t>(info.consumed);
    }
}

// Neighbouring bytes differ, so a byte lost, repeated or moved changes the comparison. Values wrap
// after 255; the sizes and starts used here stay below that, for example 101 to 130.
Bytes Counting(size_t size, uint8_t first = 1) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
}

TEST(BaseStreamTemplateTest, TheSubstreamHeaderNeverReachesTheProcessor) {
    struct Case {
        size_t payload;
        size_t firstPiece;    // payload bytes in the packet's first input
        size_t continuation;  // bytes per later input
    };
    // With a skip of 4, the rows end the skip inside the first piece (10, 5), exactly at its end
    // (10, 4), in a later piece (10, 3) or byte by byte (10, 1, 1). Other payloads are as long as
    // the skip, shorter than it, or long enough for many continuations.
    const std::vector<Case> cases = {
        {10, 10, 100}, {10, 5, 100}, {10, 4, 100}, {10, 3, 100}, {10, 0, 100},
        {10, 1, 1},    {10, 2, 1},   {4, 4, 100},  {4, 2, 1},    {3, 3, 100},
        {5, 5, 100},   {1, 0, 100},  {200, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.payload) + " bytes, first " + std::to_string(c.firstPiece) + ", then " +
                     std::to_string(c.continuation));
        RecordingStream stream(Substream(0x80), nullptr, 4);
        const Bytes payload = Counting(c.payload);
        DeliverPacket(stream, PesPacket(payload), c.firstPiece, c.continuation);
        const RecordingProcessor& processor = stream.GetParserProcessor();
        // The minimum keeps the iterator in range for short payloads: with 3 bytes the expected
        // range is empty.
        const Bytes expected(payload.begin() + std::min<size_t>(4, payload.size()), payload.end());
        EXPECT_EQ(processor.Joined(), expected);
        // A payload of 1, 3 or 4 bytes is skipped entirely, yet the processor must still be called
        // once, or it would never learn that a packet started.
        ASSERT_FALSE(processor.calls.empty());
        EXPECT_TRUE(processor.calls[0].packetStart);
        for (size_t i = 1; i < processor.calls.size(); ++i) {
            EXPECT_FALSE(processor.calls[i].packetStart);
        }
        // Positions follow the payload bytes that reach the processor.
        uint64_t position = 1000 + kHeaderBytes + std::min<size_t>(4, payload.size());
        for (const RecordingProcessor::Call& call : processor.calls) {
            // Empty calls are not held to a position, since the skip may still be running then.
            // For a payload of 10 the first byte that arrives is at 1000 + 14 + 4 = 1018.
            if (!call.bytes.empty()) {
                EXPECT_EQ(call.position, position);
            }
            position += call.bytes.size();
        }
        // A packet shorter than the skip leaves the rest owed until the next packet start.
        EXPECT_EQ(stream.GetOwedSkip(), 4 - std::min<size_t>(4, payload.size()));
    }
}

TEST(BaseStreamTemplateTest, EachPacketSkipsAgainAndContinuationsAreNotShortened) {
    RecordingStream stream(Substream(0x80), nullptr, 4);
    const Bytes first = Counting(30, 1);
    const Bytes second = Counting(30, 101);
    DeliverPacket(stream, PesPacket(first), 12, 9);
    // Only 2 payload bytes come with the header, so the skip takes 2 more from the first 9-byte
    // continuation. The start at 5000 lies past the end of the first packet, 1000 + 44 = 1044, so
    // the two do not overlap.
    DeliverPacket(stream, PesPacket(second), 2, 9, 5000);
    Bytes expected(first.begin() + 4, first.end());
    expected.insert(expected.end(), second.begin() + 4, second.end());
    EXPECT_EQ(stream.GetParserProcessor().Joined(), expected);
}

TEST(BaseStreamTemplateTest, AShortPacketDoesNotCarryItsSkipIntoTheNextPacket) {
    RecordingStream stream(Substream(0x80), nullptr, 4);
    // Both payload bytes go to the skip and 2 stay owed. If that debt were added to the next
    // packet's own skip, 6 bytes would be lost there instead of 4.
    DeliverPacket(stream, PesPacket(Counting(2, 1)), 2, 100);
    EXPECT_EQ(stream.GetOwedSkip(), 2u);
    const Bytes next = Counting(10, 51);
    DeliverPacket(stream, PesPacket(next), 10, 100, 3000);
    EXPECT_EQ(stream.GetParserProcessor().Joined(), Bytes(next.begin() + 4, next.end()));
}

TEST(BaseStreamTemplateTest, WithoutSkipEveryPayloadByteReachesTheProcessor) {
    RecordingStream stream(Substream(0xA0), nullptr, 0);
    const Bytes payload = Counting(50);
    DeliverPacket(stream, PesPacket(payload), 3, 8);
    EXPECT_EQ(stream.GetParserProcessor().Joined(), payload);
}

TEST(BaseStreamTemplateTest, BytesTheContainerStreamRefusesAreNotProcessed) {
    RecordingStream stream(Substream(0x80), nullptr, 0);
    const Bytes packet = PesPacket(Counting(20));
    DeliverPacket(stream, packet, 20, 100);
    const size_t calls = stream.GetParserProcessor().calls.size();
    // Input already taken with the packet: refused and not handed on again.
    SPL::ConsumeInfo info;
    EXPECT_FALSE(stream.OnData(1000, packet.data(), static_cast<int32_t>(packet.size()), &info, false));
    // Calls are counted instead of bytes, so even an empty call for the refused input would fail.
    EXPECT_EQ(stream.GetParserProcessor().calls.size(), calls);
}

TEST(BaseStreamTemplateTest, ResetAndCloseReachTheProcessor) {
    RecordingStream stream(Substream(0x80), nullptr, 4);
    // Two payload bytes against a skip of 4 leave 2 owed, which gives the reset below something to
    // clear.
    DeliverPacket(stream, PesPacket(Counting(2)), 2, 100);
    static_cast<SPL::BaseEventConsumer&>(stream).Reset();
    EXPECT_EQ(stream.GetParserProcessor().resets, 1);
    EXPECT_EQ(stream.GetOwedSkip(), 0u);
    EXPECT_EQ(stream.GetRemaining(), 0u);
    stream.Close();
    EXPECT_EQ(stream.GetParserProcessor().closes, 1);
}

TEST(BaseStreamTemplateTest, TheEmbeddedStreamCarriesTheContainerStreamsIdentifier) {
    SPL::StreamIdentifier id;
    // Nonzero program and PID values tell a copied identifier from a default one.
    id.Set(3, 0xE0, 0, 0x101, 1);
    SPL::BaseStreamTemplate<SPL::VESInPlaceLoop, SPL_PS::PSPESStream> stream(id, nullptr, 0);
    SPL::BaseStream* embedded = stream.GetElementaryStream();
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded, static_cast<SPL::BaseStream*>(&stream.GetParserProcessor().GetStream()));
    EXPECT_NE(dynamic_cast<SPL_VES::VESStream*>(embedded), nullptr);
    EXPECT_TRUE(embedded->GetStreamId().Equals(id));
    EXPECT_EQ(embedded->GetStreamId().program, 3u);
    EXPECT_EQ(embedded->GetStreamId().pid, 0x101u);

    // LPCMStream is itself the elementary stream, while VESInPlaceLoop holds one and returns it
    // from GetStream. GetElementaryStream has to cope with both kinds of processor.
    SPL::BaseStreamTemplate<SPL_LPCM::LPCMStream, SPL_PS::PSPESStream> lpcm(Substream(0xA1), nullptr, 0);
    EXPECT_EQ(lpcm.GetElementaryStream(), static_cast<SPL::BaseStream*>(&lpcm.GetParserProcessor()));
    EXPECT_EQ(lpcm.GetElementaryStream()->GetStreamId().substreamId, 0xA1);
}

TEST(BaseStreamTemplateTest, ASilentSLPacketHandsNothingOn) {
    // SL headers with time stamps: 0x00 is a 1-byte header without any, 0x40
    // announces a composition time stamp that the packet does not hold.
    SPL_MPEG4::MPEG4DescriptorSLConfig config;
    config.useTimeStampsFlag = 1;
    config.timeStampLength = 33;
    config.timeStampResolution = 90000;
    SPL::BaseStreamTemplate<RecordingProcessor, SPL_PS::PSPESStreamSL> stream(Substream(0), nullptr, 0);
    stream.SetSLConfig(config);
    DeliverPacket(stream, PesPacket({0x00, 7, 8, 9}), 4, 100);
    DeliverPacket(stream, PesPacket({0x40}), 1, 100, 2000);
    EXPECT_EQ(stream.GetParserProcessor().Joined(), (Bytes{7, 8, 9}));
    // The second packet must cause no call at all. That differs from a payload used up by the byte
    // skip, which still produces an empty packet start call.
    EXPECT_EQ(stream.GetParserProcessor().calls.size(), 1u);

    // The transport stream's SL instances.
    SPL::BaseStreamTemplate<SPL_H264::H264ParserProcessorNALU, SPL_PS::PSPESStreamSL> h264(Substream(0), nullptr, 0);
    SPL::BaseStreamTemplate<SPL::AACInPlaceLoop, SPL_PS::PSPESStreamSL> aac(Substream(0), nullptr, 0);
    EXPECT_NE(dynamic_cast<SPL_H264::H264Stream*>(h264.GetElementaryStream()), nullptr);
    EXPECT_NE(dynamic_cast<SPL_AAC::AACStream*>(aac.GetElementaryStream()), nullptr);
}

TEST(BaseStreamTemplateTest, OwnsItsDescriptor) {
    auto descriptor = std::make_unique<SPL_VES::VESStreamDetector>();
    // Taken before the move, because the unique_ptr is empty afterwards.
    const SPL::BaseStreamDetector* raw = descriptor.get();
    SPL::BaseStreamTemplate<SPL::VESInPlaceLoop, SPL_PS::PSPESStream> stream(Substream(0), std::move(descriptor),
                                                                              0);
    EXPECT_EQ(stream.GetDescriptor(), raw);
}

}  // namespace
