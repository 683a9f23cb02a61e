// One elementary stream of an MPEG-1 system stream: how much of a packet an
// input holds, what is announced, and the rest of the packet from later
// inputs.

#include "parser/containers/ss/SSESStream.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/framework/BaseNotify.h"

#include "tests/parser/containers/ss/SSTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using SSTest::Bytes;

// Each payload piece is kept on its own with its position, so the tests can check both where the
// input was cut and the joined bytes. A failed ASSERT in OnEvent ends only that call, not the
// test.
struct Recorder : SPL::BaseNotify {
    struct Payload {
        uint64_t position;
        Bytes bytes;
    };
    std::vector<uint64_t> headers;
    std::vector<std::optional<uint64_t>> pts;
    std::vector<Payload> payloads;

    void OnEvent(SPL::StreamStateHelper* helper) override {
        auto* stream = dynamic_cast<SPL_SS::SSESStream*>(helper);
        ASSERT_NE(stream, nullptr);
        const SPL::BaseEvent* event = stream->GetEvent();
        if (stream->GetState() == SPL_SS::ESStreamState_Header) {
            auto* packet = dynamic_cast<const SPL_SS::SSPacketEvent*>(event);
            ASSERT_NE(packet, nullptr);
            headers.push_back(packet->GetPosition());
            const SPL_SS::SSHdrPacket& h = *packet->GetHeader();
            // A packet without a PTS still adds an entry, so pts and headers keep the same index
            // for the same packet.
            pts.push_back(h.HasPTS() ? std::optional<uint64_t>(h.GetPTS()) : std::nullopt);
            return;
        }
        // The bytes are copied, so the record does not depend on the input buffer after the call.
        payloads.push_back({event->GetPosition(), Bytes(event->GetData(), event->GetData() + event->GetSize())});
    }
};

// Connects a consumer and one stream without a parse loop; info holds what the latest OnEvent or
// OnData reported.
struct Fixture {
    SPL_SS::SSParserConsumer consumer;
    SPL_SS::SSESStream stream;
    Recorder recorder;
    SPL::ConsumeInfo info;

    Fixture() { stream.AddListener(&recorder); }
    // The packet header at offset of input, whose first byte is at position.
    bool Event(const Bytes& input, size_t offset, uint64_t position, size_t available) {
        // available counts from offset, so the two together must not exceed the size of the input.
        SPL::BaseEvent* e = consumer.OnHeader(position, input.data() + offset, static_cast<int32_t>(available));
        return e != nullptr && stream.OnEvent(e, &info);
    }
};

TEST(SSESStreamTest, ABoundedPacketWithinTheInput) {
    const Bytes payload(100, 0x42);
    const Bytes packet = SSTest::Packet({.streamId = 0xC0, .stuffing = 2, .pts = 3600, .payload = payload});
    Bytes input = packet;
    // The 40 bytes behind the packet must be neither consumed nor announced.
    input.resize(packet.size() + 40, 0x55);
    Fixture f;
    ASSERT_TRUE(f.Event(input, 0, 5000, input.size()));
    EXPECT_EQ(f.info.consumed, static_cast<int32_t>(packet.size()));
    EXPECT_EQ(f.info.remaining, 0);
    // The stream names itself as the consumer of further payload, even though this packet is
    // already complete.
    EXPECT_EQ(f.info.payloadConsumer, &f.stream);
    ASSERT_EQ(f.recorder.headers, std::vector<uint64_t>{5000});
    EXPECT_EQ(f.recorder.pts[0], 3600u);
    ASSERT_EQ(f.recorder.payloads.size(), 1u);
    // The first piece is announced at the packet's own position.
    EXPECT_EQ(f.recorder.payloads[0].position, 5000u);
    EXPECT_EQ(f.recorder.payloads[0].bytes, payload);
    // The end position is just behind the packet and leaves out the 40 extra bytes.
    EXPECT_EQ(f.stream.GetEndPosition(), 5000 + packet.size());
}

TEST(SSESStreamTest, TheRestOfABoundedPacketComesFromLaterInputs) {
    Bytes payload(3000);
    // The pattern repeats only after 256 bytes, so a piece announced twice or a few bytes lost
    // would change the joined payload.
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(i * 7);
    }
    const Bytes packet = SSTest::Packet({.streamId = 0xE0, .std = true, .pts = 1, .dts = 0, .payload = payload});
    Fixture f;
    // The input stops after 1000 bytes, headers included; all of them are consumed and remaining
    // counts what the packet still lacks.
    ASSERT_TRUE(f.Event(packet, 0, 0, 1000));
    EXPECT_EQ(f.info.consumed, 1000);
    EXPECT_EQ(f.info.remaining, static_cast<int32_t>(packet.size() - 1000));

    // The next input starts 10 bytes before the end position: those count as
    // consumed and are not announced again.
    const Bytes second(packet.begin() + 990, packet.begin() + 2000);
    ASSERT_TRUE(f.stream.OnData(990, second.data(), static_cast<int32_t>(second.size()), &f.info, false));
    EXPECT_EQ(f.info.consumed, static_cast<int32_t>(second.size()));
    const Bytes third(packet.begin() + 2000, packet.end());
    Bytes input = third;
    input.resize(third.size() + 500, 0x55);
    ASSERT_TRUE(f.stream.OnData(2000, input.data(), static_cast<int32_t>(input.size()), &f.info, true));
    // With 500 foreign bytes behind the packet, consumption stops at the end the length field
    // gave.
    EXPECT_EQ(f.info.consumed, static_cast<int32_t>(third.size()));
    EXPECT_EQ(f.info.remaining, 0);
    // The packet is complete, so the stream takes no more data without a new header event.
    EXPECT_FALSE(f.stream.OnData(packet.size(), input.data(), 10, &f.info, false));

    Bytes joined;
    for (const auto& piece : f.recorder.payloads) {
        joined.insert(joined.end(), piece.bytes.begin(), piece.bytes.end());
    }
    EXPECT_EQ(joined, payload);
    // One piece per input. The second one is at 1000, not at 990 where its input began, because
    // the 10 repeated bytes are skipped. The count is asserted first, as the lines below index
    // into the list.
    ASSERT_EQ(f.recorder.payloads.size(), 3u);
    EXPECT_EQ(f.recorder.payloads[1].position, 1000u);
    EXPECT_EQ(f.recorder.payloads[2].position, 2000u);
}

// The packet gives no length, so its end has to be found by searching for the next start code.
// Here that is a pack header right behind the 200 payload bytes.
TEST(SSESStreamTest, AnUnboundedPacketEndsAtTheNextPacketOrPackStart) {
    const Bytes payload(200, 0x11);
    const Bytes packet = SSTest::Packet({.streamId = 0xE0, .payload = payload, .unbounded = true});
    const Bytes next = SSTest::PackHeader(100, 10);

    Fixture whole;
    const Bytes input = SSTest::Append(SSTest::Append(packet, next), Bytes(40, 0x55));
    // The pack header is in the same input, so the end is known at once: the packet is consumed up
    // to it and nothing remains.
    ASSERT_TRUE(whole.Event(input, 0, 0, input.size()));
    EXPECT_EQ(whole.info.consumed, static_cast<int32_t>(packet.size()));
    EXPECT_EQ(whole.info.remaining, 0);
    EXPECT_EQ(whole.recorder.payloads[0].bytes, payload);

    // Cut inside the payload: all but the last three bytes are taken, the
    // rest of the packet is searched in the next input.
    Fixture cut;
    ASSERT_TRUE(cut.Event(input, 0, 0, 150));
    // A start code has four bytes, so the last three of an input may be the beginning of one that
    // goes on in the next. They are held back: 150 - 3 = 147.
    EXPECT_EQ(cut.info.consumed, 147);
    // The end has not been seen yet, so a fixed value stands in for the number of bytes left.
    EXPECT_EQ(cut.info.remaining, SPL::ConsumeInfo::kUnbounded);
    // The caller has to offer the three held bytes again, so this input starts at 147 and not at
    // 150.
    const Bytes rest(input.begin() + 147, input.end());
    ASSERT_TRUE(cut.stream.OnData(147, rest.data(), static_cast<int32_t>(rest.size()), &cut.info, false));
    // The search now meets the pack header and stops in front of it, which turns the unbounded
    // rest into 0.
    EXPECT_EQ(cut.info.consumed, static_cast<int32_t>(packet.size() - 147));
    EXPECT_EQ(cut.info.remaining, 0);
    Bytes joined;
    for (const auto& piece : cut.recorder.payloads) {
        joined.insert(joined.end(), piece.bytes.begin(), piece.bytes.end());
    }
    EXPECT_EQ(joined, payload);
}

TEST(SSESStreamTest, ResetForgetsThePacket) {
    const Bytes packet = SSTest::Packet({.payload = Bytes(500, 1)});
    Fixture f;
    // Only 100 bytes of a packet with 500 payload bytes are given, so the stream is left in the
    // middle of it.
    ASSERT_TRUE(f.Event(packet, 0, 0, 100));
    EXPECT_NE(f.stream.GetRemaining(), 0u);
    f.stream.Reset();
    EXPECT_EQ(f.stream.GetRemaining(), 0u);
    EXPECT_EQ(f.stream.GetEndPosition(), 0u);
    // These bytes would have continued the packet, but after Reset the stream no longer waits for
    // any and refuses them.
    EXPECT_FALSE(f.stream.OnData(100, packet.data() + 100, 100, &f.info, false));
    // Events of other kinds are passed over.
    SPL::BaseEvent other;
    EXPECT_TRUE(f.stream.OnEvent(&other, &f.info));
}

}  // namespace
