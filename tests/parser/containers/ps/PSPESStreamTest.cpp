/*
 * Checks how a PES stream hands out one packet that may arrive in several inputs. The fixture
 * parses the header, gives OnEvent an event over the packet's first bytes, and feeds the rest
 * through OnData; a listener notes each announcement, and the ConsumeInfo shows how much was taken
 * and how much is still due. A bounded packet ends by its length. An unbounded one ends at the
 * next start code, or, in PID mode, runs on through whatever it is given. Header bytes must never
 * be announced as payload, however the inputs are cut.
 */
#include "parser/containers/ps/PSPESStream.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

namespace {

using PSTest::Bytes;
using PSTest::PesFields;
using SPL_PS::PSPESStream;

constexpr uint64_t kAt = 50000;  // stream position of every packet start

struct Note {
    uint32_t state;
    uint64_t position;
    // Points into the fixture's packet, which lets tests check that payload is announced in place;
    // it is stale once the packet is replaced.
    const uint8_t* data;
    uint32_t size;
    bool discontinuity;
};

class Listener : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* helper) override {
        auto* stream = dynamic_cast<PSPESStream*>(helper);
        ASSERT_NE(stream, nullptr);
        const SPL::BaseEvent* e = stream->GetEvent();
        ASSERT_NE(e, nullptr);
        notes.push_back({stream->GetState(), e->GetPosition(), e->GetData(), e->GetSize(), e->IsDiscontinuity()});
    }
    std::vector<Note> notes;
};

// One PES stream with a parsed header and its event over the packet's first
// bytes, as a container hands them over.
class PESStreamTest : public ::testing::Test {
protected:
    // PID mode is chosen by the last two arguments of Set. The listener and its notes survive the
    // call, so loops over both modes clear the notes first.
    void Make(bool pidMode) {
        SPL::StreamIdentifier id;
        id.Set(0, 0xE0, 0, pidMode ? 0x100 : 0, pidMode ? 1 : 0);
        stream = std::make_unique<PSPESStream>(id, nullptr);
        stream->AddListener(&listener);
    }

    // Packet bytes, the first eventSize of which the event holds.
    void Packet(const Bytes& bytes, uint32_t eventSize, bool discontinuity = false) {
        // The bytes are kept in a member because the event and the notes refer to them after this
        // call returns.
        packet = bytes;
        ASSERT_TRUE(header.Parse(packet.data(), static_cast<uint32_t>(packet.size()), true));
        event.SetHeader(&header);
        event.Set(kAt, packet.data(), eventSize, discontinuity, false);
        ASSERT_TRUE(stream->OnEvent(&event, &info));
        // OnEvent has to name this stream as the consumer of the payload bytes still to come.
        EXPECT_EQ(info.payloadConsumer, stream.get());
    }

    // OnData with bytes [from, from + size) of the packet.
    bool Data(uint32_t from, uint32_t size) {
        // Cleared first, so that a call which takes nothing is seen as 0 and not as the count left
        // by the call before.
        info.consumed = 0;
        return stream->OnData(kAt + from, packet.data() + from, static_cast<int32_t>(size), &info, false);
    }

    uint32_t PayloadTotal() const {
        uint32_t total = 0;
        for (const Note& n : listener.notes) {
            // Header notifications carry an event with a size too; only the payload ones may be
            // added up.
            total += n.state == SPL_PS::PESStreamState_Payload ? n.size : 0;
        }
        return total;
    }

    std::unique_ptr<PSPESStream> stream;
    Listener listener;
    Bytes packet;
    SPL_PS::PSPesPacket header;
    SPL_PS::PESHeaderEvent event;
    SPL::ConsumeInfo info;
};

// Builds a video packet of size bytes that states no length: 14 header bytes, then filler that
// contains no start code. nextStart is an offset from the packet's start, not from its payload,
// and needs four bytes of room behind it.
Bytes Unbounded(size_t size, std::optional<size_t> nextStart) {
    Bytes bytes = PSTest::PesPacket({0xE0, 900, std::nullopt, Bytes(size - 14, 0x55), true});
    if (nextStart) {
        const Bytes code = {0x00, 0x00, 0x01, 0xC0};
        std::copy(code.begin(), code.end(), bytes.begin() + static_cast<std::ptrdiff_t>(*nextStart));
    }
    return bytes;
}

TEST_F(PESStreamTest, AnnouncesTheHeaderThenThePayload) {
    Make(false);
    Packet(PSTest::PesPacket({0xE0, 900, std::nullopt, Bytes(100, 0x55)}), 114, true);
    ASSERT_EQ(listener.notes.size(), 2u);
    EXPECT_EQ(listener.notes[0].state, SPL_PS::PESStreamState_Header);
    EXPECT_EQ(listener.notes[0].position, kAt);
    EXPECT_EQ(listener.notes[1].state, SPL_PS::PESStreamState_Payload);
    EXPECT_EQ(listener.notes[1].position, kAt + 14);
    EXPECT_EQ(listener.notes[1].data, packet.data() + 14);
    EXPECT_EQ(listener.notes[1].size, 100u);
    EXPECT_TRUE(listener.notes[1].discontinuity);
    EXPECT_EQ(info.consumed, 114);
    EXPECT_EQ(info.remaining, 0);
    EXPECT_EQ(stream->GetEndPosition(), kAt + 114);
}

TEST_F(PESStreamTest, UnboundedPacketEndsAtTheNextStartCode) {
    Make(false);
    Packet(Unbounded(2000, 100), 2000);
    EXPECT_EQ(info.consumed, 100);
    EXPECT_EQ(info.remaining, 0);
    EXPECT_EQ(stream->GetRemaining(), 0u);
    // The start code lies at offset 100, and 14 of the bytes before it are header: 100 - 14 = 86.
    EXPECT_EQ(PayloadTotal(), 86u);
}

TEST_F(PESStreamTest, UnboundedPacketWithoutAnEndLeavesThreeBytes) {
    Make(false);
    Packet(Unbounded(2000, std::nullopt), 2000);
    // The last three bytes may be the beginning of a start code that the next input completes, so
    // they are left untaken: 2000 - 3 = 1997. A remaining count of -1 says that the end is not
    // known yet.
    EXPECT_EQ(info.consumed, 1997);
    EXPECT_EQ(info.remaining, -1);
    EXPECT_EQ(stream->GetRemaining(), PSPESStream::kUnbounded);
    EXPECT_EQ(stream->GetEndPosition(), kAt + 1997);
}

TEST_F(PESStreamTest, UnboundedPacketInPIDModeTakesTheWholeEvent) {
    Make(true);
    Packet(Unbounded(2000, 100), 2000);  // start codes mean nothing here
    EXPECT_EQ(info.consumed, 2000);
    EXPECT_EQ(info.remaining, -1);
    // Continuation: everything, and the packet stays unbounded.
    packet.resize(5000, 0x66);
    EXPECT_TRUE(Data(2000, 3000));
    EXPECT_EQ(info.consumed, 3000);
    EXPECT_EQ(info.remaining, -1);
    EXPECT_EQ(stream->GetRemaining(), PSPESStream::kUnbounded);
    // Both inputs count in full except for the header: 2000 + 3000 - 14. The start code written at
    // offset 100 is part of that payload.
    EXPECT_EQ(PayloadTotal(), 4986u);
}

TEST_F(PESStreamTest, BoundedPacketContinuesOverSeveralInputs) {
    for (bool pidMode : {false, true}) {
        SCOPED_TRACE(pidMode);
        listener.notes.clear();
        Make(pidMode);
        Bytes bytes = PSTest::PesPacket({0xE0, 900, std::nullopt, Bytes(5000 - 14, 0x77)});
        bytes.resize(6000, 0x00);  // what follows the packet
        Packet(bytes, 1000);
        EXPECT_EQ(info.consumed, 1000);
        EXPECT_EQ(info.remaining, 4000);
        EXPECT_TRUE(Data(1000, 2048));
        EXPECT_EQ(info.consumed, 2048);
        EXPECT_EQ(info.remaining, 1952);
        // This input reaches 1000 bytes beyond the packet. Only the 1952 still due are taken, and
        // the rest is left for whatever follows.
        EXPECT_TRUE(Data(3048, 2952));
        EXPECT_EQ(info.consumed, 1952);
        EXPECT_EQ(info.remaining, 0);
        EXPECT_EQ(stream->GetEndPosition(), kAt + 5000);
        // Once nothing remains the stream refuses further bytes, so the next packet's data cannot
        // end up in this one.
        EXPECT_FALSE(Data(5000, 100));
        EXPECT_EQ(info.consumed, 0);
        EXPECT_EQ(PayloadTotal(), 4986u);
        EXPECT_EQ(listener.notes.back().position, kAt + 3048);
    }
}

TEST_F(PESStreamTest, PacketShorterThanItsHeaderAnnouncesAnEmptyPayload) {
    Make(false);
    Bytes bytes = PSTest::PesPacket({0xE0, 900, std::nullopt, {}});
    bytes[5] = 3;  // PES_packet_length 3: 9 bytes in all, the header 14
    Packet(bytes, static_cast<uint32_t>(bytes.size()));
    // The packet length wins over the header length: 6 + 3 = 9 bytes are taken, and the 5 header
    // bytes beyond that are not carried over as bytes to skip, since they belong to whatever comes
    // next.
    EXPECT_EQ(info.consumed, 9);
    EXPECT_EQ(info.remaining, 0);
    ASSERT_EQ(listener.notes.size(), 2u);
    EXPECT_EQ(listener.notes[1].size, 0u);
    EXPECT_EQ(stream->GetHeaderBytesToSkip(), 0u);
}

TEST_F(PESStreamTest, InputOverlappingTakenBytesIsTrimmed) {
    Make(false);
    Packet(PSTest::PesPacket({0xE0, 900, std::nullopt, Bytes(5000 - 14, 0x77)}), 1000);
    listener.notes.clear();
    // Wholly inside what was taken: nothing.
    EXPECT_FALSE(Data(100, 500));
    EXPECT_EQ(info.consumed, 0);
    EXPECT_TRUE(listener.notes.empty());
    // 100 bytes taken already, 400 new: all 500 are finished with.
    EXPECT_TRUE(Data(900, 500));
    // Consumed counts the repeated bytes as well, because the caller advances through its own
    // input; only the part from offset 1000 on is announced. The input ends at 1400, which leaves
    // 5000 - 1400 = 3600.
    EXPECT_EQ(info.consumed, 500);
    EXPECT_EQ(info.remaining, 3600);
    ASSERT_EQ(listener.notes.size(), 1u);
    EXPECT_EQ(listener.notes[0].position, kAt + 1000);
    EXPECT_EQ(listener.notes[0].data, packet.data() + 1000);
    EXPECT_EQ(listener.notes[0].size, 400u);
}

TEST_F(PESStreamTest, HeaderCutByTheEventIsNeverPayload) {
    // A header of 39 bytes whose event holds 15: its last 24 bytes arrive
    // with the next input and are skipped there.
    for (bool pidMode : {false, true}) {
        SCOPED_TRACE(pidMode);
        listener.notes.clear();
        Make(pidMode);
        PesFields fields{0xE0, 900, 800, Bytes(61, 0x99)};
        // 9 fixed bytes, 10 for PTS and DTS and 20 of stuffing make the 39-byte header; with 61
        // bytes of payload the packet has 100.
        fields.stuffing = 20;
        Packet(PSTest::PesPacket(fields), 15);
        EXPECT_EQ(info.consumed, 15);
        EXPECT_EQ(info.remaining, 85);
        EXPECT_EQ(stream->GetHeaderBytesToSkip(), 24u);
        ASSERT_EQ(listener.notes.size(), 2u);
        EXPECT_EQ(listener.notes[1].size, 0u);
        EXPECT_TRUE(Data(15, 10));  // header bytes only
        EXPECT_EQ(info.consumed, 10);
        EXPECT_EQ(PayloadTotal(), 0u);
        // 14 header bytes are still to be skipped out of these 75, which leaves exactly the 61
        // payload bytes, starting at offset 39.
        EXPECT_TRUE(Data(25, 75));
        EXPECT_EQ(info.consumed, 75);
        EXPECT_EQ(info.remaining, 0);
        EXPECT_EQ(listener.notes.back().position, kAt + 39);
        EXPECT_EQ(listener.notes.back().size, 61u);
        EXPECT_EQ(PayloadTotal(), 61u);
    }
}

TEST_F(PESStreamTest, UnboundedHeaderInTheLastThreeBytesIsSkipped) {
    Make(false);
    // Event of header length + 1 bytes: three are left for the next input,
    // two of them header bytes.
    Bytes bytes = Unbounded(200, std::nullopt);
    Packet(bytes, 15);
    EXPECT_EQ(info.consumed, 12);
    EXPECT_EQ(stream->GetHeaderBytesToSkip(), 2u);
    // The input covers offsets 12 to 200. Three bytes are held back again, so 185 are taken, and
    // with 2 of them skipped as header the announced payload is 183.
    EXPECT_TRUE(Data(12, 188));
    EXPECT_EQ(info.consumed, 185);
    EXPECT_EQ(listener.notes.back().position, kAt + 14);
    EXPECT_EQ(listener.notes.back().size, 183u);
}

TEST_F(PESStreamTest, UnboundedEndCutBetweenTwoInputsIsFound) {
    Make(false);
    Bytes bytes = Unbounded(3000, 2000);
    Packet(bytes, 1000);
    EXPECT_EQ(info.consumed, 997);
    // Input 997..2002 ends inside the next start code (00 00 | 01 C0).
    EXPECT_TRUE(Data(997, 1005));
    // The three bytes held back are one filler byte at 1999 and the two zeros at 2000 and 2001, so
    // taking stops at 1999.
    EXPECT_EQ(info.consumed, 1002);
    EXPECT_EQ(info.remaining, -1);
    // The kept bytes come again in front of the next input.
    EXPECT_TRUE(Data(1999, 500));
    // Only the filler byte at 1999 is still payload. The start code right behind it closes the
    // packet at 2000, with no byte lost or announced twice.
    EXPECT_EQ(info.consumed, 1);
    EXPECT_EQ(info.remaining, 0);
    EXPECT_EQ(stream->GetEndPosition(), kAt + 2000);
    EXPECT_EQ(PayloadTotal(), 2000u - 14u);
}

TEST_F(PESStreamTest, ANewPacketReplacesWhatTheLastOneLeft) {
    Make(false);
    Packet(PSTest::PesPacket({0xE0, 900, std::nullopt, Bytes(5000, 0x77)}), 1000);
    // The packet has 5014 bytes with its header and 1000 were taken. The next header must discard
    // the 4014 outstanding, or they would be drawn from the new packet's bytes.
    EXPECT_EQ(info.remaining, 4014);
    Packet(PSTest::PesPacket({0xE0, 900, std::nullopt, Bytes(50, 0x77)}), 64);
    EXPECT_EQ(info.remaining, 0);
    EXPECT_EQ(stream->GetRemaining(), 0u);
}

TEST_F(PESStreamTest, OtherEventsAndResetTakeNothing) {
    Make(false);
    Packet(PSTest::PesPacket({0xE0, 900, std::nullopt, Bytes(5000, 0x77)}), 1000);
    const size_t notes = listener.notes.size();
    SPL::BaseEvent other;
    SPL::ConsumeInfo otherInfo;
    // An event that is not a PES header is accepted without effect: nothing is taken, nothing
    // announced, and the packet in progress keeps its count.
    EXPECT_TRUE(stream->OnEvent(&other, &otherInfo));
    EXPECT_EQ(otherInfo.consumed, 0);
    EXPECT_EQ(listener.notes.size(), notes);
    EXPECT_EQ(stream->GetRemaining(), 4014u);
    stream->Reset();
    EXPECT_EQ(stream->GetRemaining(), 0u);
    EXPECT_EQ(stream->GetEndPosition(), 0u);
    // After a reset no packet is open, so bytes that would have continued the old one are refused.
    EXPECT_FALSE(Data(1000, 100));
}

TEST(PSPESStreamDefaultTest, DefaultConstructionIsClear) {
    // Without an identifier or descriptor the stream has to be in a defined empty state.
    PSPESStream stream;
    EXPECT_EQ(stream.GetRemaining(), 0u);
    EXPECT_EQ(stream.GetStreamId().streamId, 0);
    EXPECT_EQ(stream.GetDescriptor(), nullptr);
    EXPECT_FALSE(stream.IsHeapOwned());
}

}  // namespace
