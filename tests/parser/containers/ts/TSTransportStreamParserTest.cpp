/*
 * Checks how the parser finds packet starts in a buffer and how the consumer turns such a position
 * into a packet event. In the parser tests FindNext stays on the packet it reports, and Skip has
 * to move past it before the next search. How many bytes must remain depends on the window and on
 * the end-of-input flag. The consumer tests call OnHeader directly and read the header that the
 * consumer owns.
 */
#include "parser/containers/ts/TSTransportStreamParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "tests/parser/containers/ts/TSTestSupport.h"

namespace {

using SPL_TS::TSTransportStreamParser;
using SPL_TS::TSTransportStreamParserConsumer;
using TSTest::Bytes;

// Null packets hold 0x47 at their first byte and nowhere else, so each sync the parser can find is
// a real packet start.
Bytes Packets(size_t count) {
    std::vector<Bytes> packets(count, TSTest::NullPacket());
    return TSTest::Lay(packets, 188);
}

TEST(TSTransportStreamParserTest, SearchesOnlyWhileAWindowRemains) {
    const Bytes data = Packets(3);  // 564 bytes
    TSTransportStreamParser parser;
    EXPECT_EQ(parser.GetWindow(), 204u);
    // Exactly one window is not enough: 204 bytes give nothing, 205 give the first packet.
    parser.SetBuffer(data.data(), 204);
    EXPECT_EQ(parser.FindNext(), nullptr);

    parser.SetBuffer(data.data(), 205);
    EXPECT_EQ(parser.FindNext(), data.data());
    EXPECT_EQ(parser.GetAvailable(), 205);

    parser.SetBuffer(data.data(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(parser.FindNext(), data.data());
    parser.Skip(188);
    // 564 - 188 = 376 bytes are left here, still more than the window of 204.
    EXPECT_EQ(parser.FindNext(), data.data() + 188);
    parser.Skip(188);
    // The last packet has only 188 bytes behind its sync.
    EXPECT_EQ(parser.FindNext(), nullptr);
}

TEST(TSTransportStreamParserTest, SkipsBytesThatAreNoSync) {
    Bytes data(10, 0x00);
    const Bytes packets = Packets(2);
    data.insert(data.end(), packets.begin(), packets.end());
    TSTransportStreamParser parser;
    parser.SetBuffer(data.data(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(parser.FindNext(), data.data() + 10);
}

TEST(TSTransportStreamParserTest, WindowOfTheDetectedStride) {
    const Bytes data = Packets(2);
    TSTransportStreamParser parser;
    parser.SetWindow(188);
    // The sync at offset 188 lies 38 bytes into this buffer, which leaves 200 - 38 = 162 bytes
    // behind it, less than the window of 188.
    parser.SetBuffer(data.data() + 150, 200);  // more than the window, not more than 204
    EXPECT_EQ(parser.FindNext(), nullptr);
}

// At the end of input the last whole packet is found; a cut one is not.
TEST(TSTransportStreamParserTest, LastPacketAtTheEndOfInput) {
    const Bytes data = Packets(2);
    TSTransportStreamParser parser;
    parser.SetEndOfInput(true);
    parser.SetBuffer(data.data(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(parser.FindNext(), data.data());
    parser.Skip(188);
    EXPECT_EQ(parser.FindNext(), data.data() + 188);
    parser.Skip(188);
    EXPECT_EQ(parser.FindNext(), nullptr);

    // The second packet is one byte short, so it is not reported even at the end of input.
    parser.SetBuffer(data.data(), 188 + 187);
    EXPECT_EQ(parser.FindNext(), data.data());
    parser.Skip(188);
    EXPECT_EQ(parser.FindNext(), nullptr);
}

TEST(TSTransportStreamParserConsumerTest, PacketEvent) {
    uint8_t counter = 3;
    const Bytes packets = TSTest::Lay(TSTest::PacketizeSection(0x42, TSTest::PATSection(1, {{1, 0x100}}), counter), 188);
    Bytes data = packets;
    // Longer than one packet, to show that the event reports the size passed in while the header
    // reports the packet size set on the consumer.
    data.resize(400, 0xFF);
    TSTransportStreamParserConsumer consumer;
    consumer.SetPacketSize(204);
    SPL::BaseEvent* event = consumer.OnHeader(1000, data.data(), 400);
    ASSERT_NE(event, nullptr);
    auto* packet = dynamic_cast<TSTransportStreamParserConsumer::PacketEvent*>(event);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->GetPosition(), 1000u);
    EXPECT_EQ(packet->GetData(), data.data());
    EXPECT_EQ(packet->GetSize(), 400u);
    EXPECT_FALSE(packet->IsDiscontinuity());
    EXPECT_FALSE(packet->IsRandomAccess());
    ASSERT_EQ(packet->GetHeader(), &consumer.GetHeader());
    EXPECT_EQ(packet->GetHeader()->GetPID(), 0x42);
    EXPECT_EQ(packet->GetHeader()->GetContinuityCounter(), 3);
    EXPECT_EQ(packet->GetHeader()->GetPacketSize(), 204u);
}

TEST(TSTransportStreamParserConsumerTest, RefusedPositions) {
    Bytes packet = TSTest::NullPacket();
    TSTransportStreamParserConsumer consumer;
    EXPECT_EQ(consumer.OnHeader(0, packet.data(), 187), nullptr);  // not a whole packet
    EXPECT_NE(consumer.OnHeader(0, packet.data(), 188), nullptr);
    packet[3] = 0x20;  // adaptation field only ...
    // 4 header bytes, 1 length byte and 184 field bytes make 189, one more than the packet holds.
    packet[4] = 184;   // ... longer than 183 bytes
    EXPECT_EQ(consumer.OnHeader(0, packet.data(), 188), nullptr);
    packet[0] = 0x00;
    EXPECT_EQ(consumer.OnHeader(0, packet.data(), 188), nullptr);
    EXPECT_EQ(consumer.OnHeader(0, nullptr, 188), nullptr);
}

// The one adaptation-field object is reused and attached without ownership.
TEST(TSTransportStreamParserConsumerTest, ReusesItsAdaptationField) {
    Bytes first = TSTest::NullPacket();
    // Adaptation field followed by payload. The field length of 1 covers just the flags byte,
    // where 0x40 is the random-access flag.
    first[3] = 0x30;
    first[4] = 1;
    first[5] = 0x40;
    Bytes second = first;
    second[5] = 0x00;
    TSTransportStreamParserConsumer consumer;
    ASSERT_NE(consumer.OnHeader(0, first.data(), 188), nullptr);
    const SPL_TS::TSAdaptationField* field = consumer.GetHeader().GetAdaptationField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsRandomAccess());
    ASSERT_NE(consumer.OnHeader(188, second.data(), 188), nullptr);
    EXPECT_EQ(consumer.GetHeader().GetAdaptationField(), field);
    // The pointer was taken from the first packet but now shows the second one's flags, so field
    // values have to be read before the next OnHeader call.
    EXPECT_FALSE(field->IsRandomAccess());
}

}  // namespace
