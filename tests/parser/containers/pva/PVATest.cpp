// PVA packets: the header, the stream object of one elementary stream, and
// the PVA stream test.

#include "parser/containers/pva/PVAEStream.h"
#include "parser/containers/pva/PVAHdr.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStreamDescriptor.h"
#include "parser/framework/BaseNotify.h"

#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/pva/PVATestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using PVATest::Bytes;

// The parts follow each other without gaps, so a part starts at the sum of the sizes before it.
Bytes Join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The length field counts the PTS, but the parsed header takes the PTS over from the payload. For
// the first case the field is 996 + 4 = 1000, the header 8 + 4 = 12, the payload 1000 - 4 = 996
// and the packet 12 + 996 = 1008 bytes.
TEST(PVAHdrTest, LengthsOfVideoAndAudioPackets) {
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t headerLength, payloadLength, packetSize;
    };
    // In the case of length 4 the field is used up by the PTS, so the payload is 0 although 40
    // more bytes follow in the buffer: the field decides, not the bytes at hand.
    const Case cases[] = {
        {"video with a PTS, length 1000", PVATest::Packet(1, 0, 90000, Bytes(996, 0)), 12, 996, 1008},
        {"video without a PTS", PVATest::Packet(1, 0, std::nullopt, Bytes(500, 0)), 8, 500, 508},
        {"audio, length 2000", PVATest::Packet(2, 0, std::nullopt, Bytes(2000, 0)), 8, 2000, 2008},
        {"video with a PTS and length 4", PVATest::Packet(1, 0, 1, Bytes(40, 0), 4), 12, 0, 12},
        {"stream id 7", PVATest::Packet(7, 0, std::nullopt, Bytes(40, 0)), 8, 40, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPL_PVA::PVAHdr h;
        ASSERT_TRUE(h.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        EXPECT_EQ(h.GetHeaderLength(), c.headerLength);
        EXPECT_EQ(h.GetPayloadLength(), c.payloadLength);
        EXPECT_EQ(h.GetPacketSize(), c.packetSize);
    }
}

TEST(PVAHdrTest, ReadsTheFieldsAndKeepsTheLastVideoPTS) {
    Bytes b = PVATest::Packet(1, 77, 0xDEADBEEF, Bytes(40, 0));
    // The bits are added with OR because this byte already holds the PTS flag 0x10. 0x0C fills
    // bits 2 and 3 and 0x02 sets bit 1, which gives 0x1E.
    b[5] |= 0x0C | 0x02;  // pre-bytes 3, post-bytes 2
    SPL_PVA::PVAHdr h;
    ASSERT_TRUE(h.Parse(b.data(), static_cast<uint32_t>(b.size())));
    EXPECT_EQ(h.GetStreamId(), 1u);
    EXPECT_EQ(h.GetCounter(), 77);
    EXPECT_TRUE(h.HasPTS());
    EXPECT_EQ(h.GetPTS(), 0xDEADBEEFu);
    EXPECT_EQ(h.GetPreBytes(), 3);
    EXPECT_EQ(h.GetPostBytes(), 2);
    // This is the raw field, 40 payload bytes plus the 4 of the PTS.
    EXPECT_EQ(h.GetLength(), 44);
    const Bytes audio = PVATest::Packet(2, 78, std::nullopt, Bytes(40, 0));
    // The same header object is parsed again on purpose: a packet without a PTS clears HasPTS but
    // leaves the old value in GetPTS. A caller must ask HasPTS to know whether the value belongs
    // to the current packet.
    ASSERT_TRUE(h.Parse(audio.data(), static_cast<uint32_t>(audio.size())));
    EXPECT_FALSE(h.HasPTS());
    EXPECT_EQ(h.GetPTS(), 0xDEADBEEFu);
}

// The size is given apart from the bytes, so that a well-formed packet can be offered cut short.
TEST(PVAHdrTest, RefusesWhatIsNoPacketHeader) {
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t size;
    };
    const Bytes video = PVATest::Packet(1, 0, 5, Bytes(40, 0));
    // A header needs 8 bytes, and 12 when a video PTS follows, hence the sizes 7 and 11, each one
    // short. The last two cases offer 48 bytes, more than enough, so it is the length field alone
    // that gets them refused.
    const Case cases[] = {
        {"no AV", Bytes{0x41, 0x57, 1, 0, 0, 0, 0, 10}, 8},
        {"seven bytes", PVATest::Packet(2, 0, std::nullopt, Bytes(40, 0)), 7},
        {"a video PTS cut by the end of the bytes", video, 11},
        // The PTS is counted in length; a length below 4 cannot hold it.
        {"video with a PTS and length 3", PVATest::Packet(1, 0, 5, Bytes(40, 0), 3), 48},
        {"video with a PTS and length 0", PVATest::Packet(1, 0, 5, Bytes(40, 0), 0), 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPL_PVA::PVAHdr h;
        EXPECT_FALSE(h.Parse(c.bytes.data(), c.size));
        EXPECT_FALSE(h.IsValid());
    }
}

// Keeps the packet announcements apart from the payload pieces and joins the pieces in the order
// they come. A failed ASSERT in OnEvent leaves only that call, and the test goes on with an
// incomplete record.
struct Recorder : SPL::BaseNotify {
    std::vector<uint64_t> packets;
    std::vector<int64_t> pts;
    Bytes payload;
    std::vector<uint64_t> positions;

    void OnEvent(SPL::StreamStateHelper* helper) override {
        auto* stream = dynamic_cast<SPL_PVA::PVAEStream*>(helper);
        ASSERT_NE(stream, nullptr);
        const SPL::BaseEvent* event = stream->GetEvent();
        if (stream->GetState() == SPL_PVA::PVAEStreamState_Header) {
            ASSERT_NE(dynamic_cast<const SPL_PVA::PVAPacketEvent*>(event), nullptr);
            packets.push_back(event->GetPosition());
            // The PTS is read while the header is announced, so the stream must know it by then,
            // even when it comes from the PES header inside an audio packet.
            pts.push_back(stream->GetPTS());
            return;
        }
        positions.push_back(event->GetPosition());
        payload.insert(payload.end(), event->GetData(), event->GetData() + event->GetSize());
    }
};

// Drives one stream directly, without a parse loop: the consumer parses the header, the stream
// takes the event, and info keeps the result of the latest call.
struct Fixture {
    SPL_PVA::PVAParserConsumer consumer;
    SPL_PVA::PVAEStream stream;
    Recorder recorder;
    SPL::ConsumeInfo info;

    Fixture() { stream.AddListener(&recorder); }
    // available may be smaller than the input, which plays a packet cut by the end of a chunk. The
    // result is false both when no header is found and when the stream refuses the event.
    bool Event(const Bytes& input, uint64_t position, size_t available) {
        SPL::BaseEvent* e = consumer.OnHeader(position, input.data(), static_cast<int32_t>(available));
        return e != nullptr && stream.OnEvent(e, &info);
    }
};

TEST(PVAEStreamTest, AnAudioPacketSkipsItsPESHeaderAndKeepsItsPTS) {
    // PES_header_data_length 5 (a PTS): 2000 - 14 bytes of payload remain.
    Bytes samples(2000 - 14 - 6);
    // Counting bytes make a lost or shifted byte show up, which a constant fill would hide.
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint8_t>(i);
    }
    PSTest::PesFields pes;
    pes.streamId = 0xC0;
    pes.pts = 123456;
    pes.payload = samples;
    // The PES header takes 6 + 3 + 5 = 14 bytes, so with 1980 samples the PES packet has 1994
    // bytes and the resize below adds 6 more.
    const Bytes pesPacket = PSTest::PesPacket(pes);
    Bytes payload = pesPacket;
    payload.resize(2000, 0x99);  // bytes after the PES packet stay payload
    // The PVA header carries no PTS, so the 123456 expected below can only come from the PES
    // header.
    const Bytes packet = PVATest::Packet(2, 0, std::nullopt, payload);
    ASSERT_EQ(packet.size(), 2008u);

    Fixture f;
    ASSERT_TRUE(f.Event(packet, 7000, packet.size()));
    // The consumed count covers the whole packet, 8 header bytes and 2000 of payload, including
    // the PES header that is not announced.
    EXPECT_EQ(f.info.consumed, 2008);
    EXPECT_EQ(f.info.remaining, 0);
    EXPECT_EQ(f.recorder.pts, std::vector<int64_t>{123456});
    // 1980 samples and the 6 bytes behind the PES packet; the comparison below looks at the
    // samples only.
    ASSERT_EQ(f.recorder.payload.size(), 1986u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), f.recorder.payload.begin()));
    // The first payload piece carries the packet's own position.
    EXPECT_EQ(f.recorder.positions, std::vector<uint64_t>{7000});
}

// A payload of 0x77 does not begin with a PES start code, so nothing is skipped and no PTS is
// found.
TEST(PVAEStreamTest, AnAudioPacketWithoutPESHeaderKeepsItsWholePayload) {
    const Bytes packet = PVATest::Packet(2, 0, std::nullopt, Bytes(300, 0x77));
    Fixture f;
    ASSERT_TRUE(f.Event(packet, 0, packet.size()));
    EXPECT_EQ(f.recorder.payload, Bytes(300, 0x77));
    EXPECT_EQ(f.recorder.pts, std::vector<int64_t>{SPL_PVA::PVAEStream::kNoPTS});
}

// The packet has 12 + 1500 = 1512 bytes and starts at position 100, so it ends at 1612. It arrives
// in three inputs that break at packet offsets 600 and 1000.
TEST(PVAEStreamTest, AVideoPacketRunningPastTheInput) {
    Bytes payload(1500);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(i * 3);
    }
    const Bytes packet = PVATest::Packet(1, 0, 4000, payload);
    Fixture f;
    // Only 600 bytes are at hand: all are consumed, 912 remain, and the end position is 100 + 600
    // = 700, where the next new byte is expected.
    ASSERT_TRUE(f.Event(packet, 100, 600));
    EXPECT_EQ(f.info.consumed, 600);
    EXPECT_EQ(f.info.remaining, static_cast<int32_t>(packet.size() - 600));
    EXPECT_EQ(f.stream.GetEndPosition(), 700u);
    // An input that overlaps the bytes taken, then the rest with more.
    const Bytes second(packet.begin() + 590, packet.begin() + 1000);
    // Packet offset 590 lies at position 690, 10 bytes before the end position. All 410 bytes
    // count as consumed, but only the 400 from position 700 on are announced.
    ASSERT_TRUE(f.stream.OnData(690, second.data(), static_cast<int32_t>(second.size()), &f.info, false));
    EXPECT_EQ(f.info.consumed, static_cast<int32_t>(second.size()));
    Bytes third(packet.begin() + 1000, packet.end());
    third.resize(third.size() + 100, 0x41);
    // Of these 612 bytes just the 512 that finish the packet are consumed; the 100 bytes behind it
    // are left to the caller.
    ASSERT_TRUE(f.stream.OnData(1100, third.data(), static_cast<int32_t>(third.size()), &f.info, false));
    EXPECT_EQ(f.info.consumed, static_cast<int32_t>(packet.size() - 1000));
    EXPECT_EQ(f.info.remaining, 0);
    EXPECT_EQ(f.recorder.payload, payload);
    // Only the first piece takes the position of the packet, although its bytes start at 112.
    // Later pieces carry the position of their own first new byte.
    EXPECT_EQ(f.recorder.positions, (std::vector<uint64_t>{100, 700, 1100}));
    // Nothing remains of the packet, so the stream refuses further data until another header
    // event.
    EXPECT_FALSE(f.stream.OnData(1600, third.data(), 10, &f.info, false));
    f.stream.Reset();
    EXPECT_EQ(f.stream.GetPTS(), SPL_PVA::PVAEStream::kNoPTS);
    EXPECT_EQ(f.stream.GetEndPosition(), 0u);
}

// Even packets are video with a PTS, odd ones audio without. The audio payload is 4 bytes longer
// to make up for the missing PTS, 12 + 996 = 8 + 1000, so with the default payload packet n starts
// at n * 1008. The fill 0x10 never looks like a sync.
Bytes Packets(int count, size_t payload = 996) {
    std::vector<Bytes> parts;
    for (int i = 0; i < count; ++i) {
        parts.push_back(PVATest::Packet(i % 2 ? 2 : 1, static_cast<uint8_t>(i), i % 2 ? std::nullopt
                                                                                      : std::optional<uint32_t>(3600u * i),
                                        Bytes(payload + (i % 2 ? 4 : 0), 0x10)));
    }
    return Join(parts);
}

TEST(PVAStreamDescriptorTest, AChainOfPacketsFromTheFirstSync) {
    struct Case {
        const char* name;
        Bytes probe;
        bool expected;
    };
    // The extra byte sits where the fourth header should start, so three packets chain and the
    // next header is one byte late.
    Bytes broken = Packets(10);
    broken.insert(broken.begin() + 3 * 1008, 0x00);
    Bytes falseStart = Packets(10);
    // The false header gives a length of 16, so the next header is looked for at 8 + 16 = 24,
    // while the real packets start at 8. The expected refusal shows that detection does not start
    // over at a later sync.
    falseStart.insert(falseStart.begin(), {0x41, 0x56, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10});
    // How long a chain must be depends on what follows it. Before 3000 bytes of other data seven
    // packets are enough and six are not, but two are enough when only 1000 bytes are left. Bytes
    // before the first sync do no harm.
    const Case cases[] = {
        {"ten packets of 1008 bytes", Packets(10), true},
        {"seven packets and a tail", Join({Packets(7), Bytes(3000, 0x55)}), true},
        {"six packets and a tail", Join({Packets(6), Bytes(3000, 0x55)}), false},
        {"two packets to the end of the probe", Join({Packets(2), Bytes(1000, 0x55)}), true},
        {"a break after the third", broken, false},
        {"a false first sync", falseStart, false},
        {"garbage before the first packet", Join({Bytes(100, 0x55), Packets(10)}), true},
        {"nothing", Bytes(5000, 0x55), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPL_PVA::PVAStreamDescriptor d;
        EXPECT_EQ(d.Detect(c.probe.data(), static_cast<uint32_t>(c.probe.size())), c.expected);
        EXPECT_EQ(d.IsDetected(), c.expected);
    }
}

}  // namespace
