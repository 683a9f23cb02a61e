/*
 * Checks a PES stream whose payload begins with an MPEG-4 sync layer (SL) header. The fixture
 * gives the stream an SL configuration, wraps an SL header and data in a PES packet, and passes an
 * event over its first bytes to OnPacket; later bytes go to OnData. The stream has to read the SL
 * header under that configuration, work out the composition time in 100 ns units, and announce to
 * its listener only what follows the header. When the header cannot be read from the event, the
 * whole packet must pass without a notification. The time conversion is also tested alone.
 */
#include "parser/containers/ps/PSPESStreamSL.h"

#include "parser/framework/BitstreamWriter.h"
#include "parser/framework/ParserHelpers.h"
#include "tests/parser/containers/ps/PSTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using PSTest::Bytes;
using SPL_MPEG4::MPEG4DescriptorSLConfig;
using SPL_MPEG4::MPEG4HdrSyncLayer;
using SPL_PS::PSPESStreamSL;

// Stream position of each packet start; being non-zero, it makes an offset reported in place of a
// position fail the comparisons.
constexpr uint64_t kAt = 1880;

// Records the notifications and, at state 0, the composition time.
class Listener : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* helper) override {
        auto* stream = dynamic_cast<PSPESStreamSL*>(helper);
        ASSERT_NE(stream, nullptr);
        states.push_back(stream->GetState());
        if (stream->GetState() == SPL_PS::PESStreamState_Header) {
            // The time is read during the notification, not after the packet, which proves that it
            // is already set when the listener hears of the header.
            times.push_back(stream->GetCompositionTime());
        } else {
            // The event is copied, but its data pointer still points into the fixture's packet, so
            // it may be compared only until the next packet is built.
            payloads.push_back(*stream->GetEvent());
        }
    }
    std::vector<uint32_t> states;
    std::vector<int64_t> times;
    std::vector<SPL::BaseEvent> payloads;
};

// The configuration decides which bits an SL header has, so the writer of a header and the stream
// that reads it must be given the same one. With 33-bit time stamps, the stamp and the flags
// before it take 5 bytes.
MPEG4DescriptorSLConfig Config(uint32_t resolution, uint8_t timeStampLength = 33) {
    MPEG4DescriptorSLConfig c;
    c.useAccessUnitStartFlag = 1;
    c.useAccessUnitEndFlag = 1;
    c.useTimeStampsFlag = 1;
    c.timeStampResolution = resolution;
    c.timeStampLength = timeStampLength;
    c.valid = 1;
    return c;
}

// An SL header with a composition time stamp (or none) under config.
Bytes SLHeader(const MPEG4DescriptorSLConfig& config, std::optional<uint64_t> cts) {
    MPEG4HdrSyncLayer h;
    h.accessUnitStartFlag = 1;
    h.accessUnitEndFlag = 1;
    h.compositionTimeStampFlag = cts ? 1 : 0;
    h.compositionTimeStamp = cts.value_or(0);
    Bytes bytes(32, 0);
    SPL::BitstreamWriter writer(bytes.data(), 32);
    h.Write(writer, config);
    // The buffer is larger than any header written here; the writer's position tells how much of
    // it was used.
    bytes.resize(writer.GetPosition());
    return bytes;
}

class PESStreamSLTest : public ::testing::Test {
protected:
    // Each call builds a new stream but keeps the listener, so a test that calls it in a loop has
    // to empty the listener itself.
    void Make(const MPEG4DescriptorSLConfig& config) {
        SPL::StreamIdentifier id;
        id.Set(1, 0xFA, 0, 0x123, 1);
        stream = std::make_unique<PSPESStreamSL>(id, nullptr);
        stream->SetSLConfig(config);
        stream->AddListener(&listener);
    }

    // A bounded PES packet of payload (SL header first); the event holds
    // eventSize bytes of it. Returns OnPacket's result.
    bool Packet(const Bytes& payload, uint32_t eventSize) {
        packet = PSTest::PesPacket({0xFA, 900, std::nullopt, payload});
        // The PES header is parsed from the whole packet even when the event holds less of it, so
        // a test can cut the event anywhere without spoiling the header.
        EXPECT_TRUE(header.Parse(packet.data(), static_cast<uint32_t>(packet.size()), true));
        event.SetHeader(&header);
        event.Set(kAt, packet.data(), eventSize, false, false);
        info.consumed = 0;
        return stream->OnPacket(&event, &info);
    }

    std::unique_ptr<PSPESStreamSL> stream;
    Listener listener;
    Bytes packet;
    SPL_PS::PSPesPacket header;
    SPL_PS::PESHeaderEvent event;
    SPL::ConsumeInfo info;
};

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PESStreamSLTest, CompositionTimeFollowsTheConfiguredResolution) {
    struct Case {
        uint32_t resolution;
        uint64_t cts;
        int64_t expected;
    };
    // Expected values are cts / resolution seconds in 100 ns units: 1500 / 1000 is 1.5 s, or
    // 15000000. The 17-tick case is the exception: exact division would give 1888, but the
    // conversion used for 90 kHz yields 1000.
    const Case cases[] = {
        {0, 900000, 100000000},     // not set: 90 kHz
        {90000, 17, 1000},          // 90 kHz as the 90 kHz conversion has it
        {90000, 900000, 100000000},
        {1000, 1500, 15000000},     // milliseconds
        {44100, 44100, 10000000},
        {27000000, 27000000 + 2700, 10001000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        listener = Listener();
        Make(Config(c.resolution));
        const Bytes sl = SLHeader(Config(c.resolution), c.cts);
        const Bytes payload = Join(sl, Bytes(50, 0xAB));
        ASSERT_TRUE(Packet(payload, static_cast<uint32_t>(14 + payload.size())));
        EXPECT_EQ(stream->GetCompositionTime(), c.expected);
        ASSERT_EQ(listener.times.size(), 1u);
        EXPECT_EQ(listener.times[0], c.expected);  // set before state 0 is told
        ASSERT_EQ(listener.payloads.size(), 1u);
        // Payload starts behind two headers: the PES header of 14 bytes (9 fixed and 5 for the
        // PTS) and the SL header.
        EXPECT_EQ(listener.payloads[0].GetPosition(), kAt + 14 + sl.size());
        EXPECT_EQ(listener.payloads[0].GetData(), packet.data() + 14 + sl.size());
        EXPECT_EQ(listener.payloads[0].GetSize(), 50u);
    }
}

TEST_F(PESStreamSLTest, TimeStampsWiderThan32BitsAreReadWhole) {
    const MPEG4DescriptorSLConfig config = Config(90000, 40);
    Make(config);
    // Cut to 32 or 33 bits this stamp would read as 90000, a plausible one second, so a lost upper
    // part shows as a wrong time.
    const uint64_t cts = (uint64_t{1} << 36) + 90000;
    ASSERT_TRUE(Packet(Join(SLHeader(config, cts), Bytes(10, 1)), 100));
    EXPECT_EQ(stream->GetCompositionTime(), SPL::Convert90kHzTo100ns(static_cast<int64_t>(cts)));
    EXPECT_EQ(stream->GetSLHeader().compositionTimeStamp, cts);
}

TEST_F(PESStreamSLTest, NoCompositionTimeStampMeansNoTime) {
    Make(Config(90000));
    ASSERT_TRUE(Packet(Join(SLHeader(Config(90000), std::nullopt), Bytes(10, 1)), 100));
    EXPECT_EQ(stream->GetCompositionTime(), PSPESStreamSL::kNoTime);
    EXPECT_EQ(listener.states, (std::vector<uint32_t>{0, 1}));
}

TEST_F(PESStreamSLTest, ContinuationBytesAreAnnouncedAsTheyCome) {
    Make(Config(90000));
    const Bytes sl = SLHeader(Config(90000), 9000);
    ASSERT_TRUE(Packet(Join(sl, Bytes(500, 0x3C)), 100));
    EXPECT_EQ(info.remaining, static_cast<int32_t>(packet.size() - 100));
    ASSERT_TRUE(stream->OnData(kAt + 100, packet.data() + 100, static_cast<int32_t>(packet.size() - 100), &info,
                               false));
    EXPECT_EQ(info.remaining, 0);
    ASSERT_EQ(listener.payloads.size(), 2u);
    // The SL header comes once, at the front of the packet. The first announcement therefore loses
    // 14 + 5 of its 100 bytes, while the continuation is announced from its first byte.
    EXPECT_EQ(listener.payloads[0].GetSize(), 100u - 14u - sl.size());
    EXPECT_EQ(listener.payloads[1].GetPosition(), kAt + 100);
    EXPECT_EQ(listener.payloads[1].GetSize(), packet.size() - 100);
}

TEST_F(PESStreamSLTest, AnSLHeaderLongerThanThePayloadAnnouncesNothing) {
    // The event ends 2 bytes into an SL header of 5: nothing of the packet
    // is announced, and its continuation is taken without being announced.
    const MPEG4DescriptorSLConfig config = Config(90000);
    Make(config);
    const Bytes sl = SLHeader(config, 0x1FFFFFFFFull);
    ASSERT_EQ(sl.size(), 5u);
    EXPECT_TRUE(Packet(Join(sl, Bytes(40, 0x11)), 16));
    EXPECT_TRUE(listener.states.empty());
    EXPECT_EQ(info.consumed, 16);
    EXPECT_EQ(stream->GetCompositionTime(), PSPESStreamSL::kNoTime);
    // The rest begins with the last 3 bytes of the SL header. Announcing it would pass header
    // bytes off as payload, so the stream must remember that this packet is being dropped until
    // its end.
    ASSERT_TRUE(stream->OnData(kAt + 16, packet.data() + 16, static_cast<int32_t>(packet.size() - 16), &info, false));
    EXPECT_EQ(info.consumed, static_cast<int32_t>(packet.size() - 16));
    EXPECT_EQ(info.remaining, 0);
    EXPECT_TRUE(listener.states.empty());
    // The next packet is announced again.
    ASSERT_TRUE(Packet(Join(sl, Bytes(40, 0x11)), 60));
    EXPECT_EQ(listener.states, (std::vector<uint32_t>{0, 1}));
}

TEST_F(PESStreamSLTest, AnEventWithoutPayloadAnnouncesNothing) {
    Make(Config(90000));
    // The event stops exactly behind the PES header, so there is not one SL byte to read. OnPacket
    // returns false here, whereas an event that ends inside the SL header gives true.
    EXPECT_FALSE(Packet(Join(SLHeader(Config(90000), 5), Bytes(20, 1)), 14));
    EXPECT_TRUE(listener.states.empty());
    ASSERT_TRUE(stream->OnData(kAt + 14, packet.data() + 14, static_cast<int32_t>(packet.size() - 14), &info, false));
    EXPECT_EQ(info.remaining, 0);
    EXPECT_TRUE(listener.states.empty());
}

TEST_F(PESStreamSLTest, PredefinedFormsNeedNoHeaderBits) {
    MPEG4DescriptorSLConfig config;
    config.predefined = 1;
    config.ApplyPredefined(1);
    Make(config);
    // This form puts no SL bytes in the packet, so all 30 bytes after the PES header are payload.
    // The start flag then comes from the defaults, not from the stream.
    ASSERT_TRUE(Packet(Bytes(30, 0x42), 44));
    ASSERT_EQ(listener.payloads.size(), 1u);
    EXPECT_EQ(listener.payloads[0].GetSize(), 30u);
    EXPECT_EQ(stream->GetSLHeader().accessUnitStartFlag, 1);
    EXPECT_EQ(stream->GetCompositionTime(), PSPESStreamSL::kNoTime);
}

TEST(PSPESStreamSLTimeTest, ConversionSaturates) {
    // The result would not fit 64 bits, and kNoTime comes back instead of a wrapped number. A
    // stamp of 0 stays 0, which is a real time and distinct from having none.
    EXPECT_EQ(PSPESStreamSL::TimeStampTo100ns(~uint64_t{0}, 1), PSPESStreamSL::kNoTime);
    EXPECT_EQ(PSPESStreamSL::TimeStampTo100ns(~uint64_t{0}, 0), PSPESStreamSL::kNoTime);
    EXPECT_EQ(PSPESStreamSL::TimeStampTo100ns(1, 3), 3333333);
    EXPECT_EQ(PSPESStreamSL::TimeStampTo100ns(0, 1000), 0);
}

}  // namespace
