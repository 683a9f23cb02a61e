/*
 * Feeds a parse loop with H.264 units that each follow a 4-byte length field, and checks which
 * events come out, at which positions and with which sizes. Each test builds its input from sample
 * units, passes it through Feed, and reads the results from the listener's three parallel vectors
 * and from GetPendingSkip. That count is the number of bytes of a cut unit still to come. It
 * carries over between calls, so the order of Feed calls within a test matters, and a call with
 * start false continues the unit the previous input left open.
 */
#include "parser/elementary/h264/H264ParserProcessorNALU.h"
#include "parser/framework/BaseNotify.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

// Records each event the processor's stream is handed.
class Events : public SPL::BaseNotify {
public:
    // ASSERT_NE returns from this callback only, so a source of another type records nothing and
    // fails the test without a null dereference. Each event adds one entry to all three vectors,
    // which keeps their indices aligned.
    void OnEvent(SPL::StreamStateHelper* source) override {
        auto* stream = dynamic_cast<H264Stream*>(source);
        ASSERT_NE(stream, nullptr);
        states.push_back(stream->GetState());
        positions.push_back(stream->GetEvent()->GetPosition());
        sizes.push_back(stream->GetEvent()->GetSize());
    }
    std::vector<E_H264StreamState> states;
    std::vector<uint64_t> positions;
    std::vector<uint32_t> sizes;
};

// The loop is given the address of this object's own events member, so a copy would still report
// to the original's listener.
struct Processor {
    H264ParserProcessorNALU loop;
    Events events;
    Processor() { loop.GetStream().AddListener(&events); }
    // The last two arguments are in the opposite order to Process: start comes first here,
    // discontinuity comes first there.
    bool Feed(uint64_t position, const std::vector<uint8_t>& bytes, bool start = true, bool discontinuity = false) {
        return loop.Process(position, bytes.data(), static_cast<int32_t>(bytes.size()), discontinuity, start);
    }
};

std::vector<uint8_t> Units(const std::vector<std::vector<uint8_t>>& nals) {
    std::vector<uint8_t> out;
    for (const auto& nal : nals) Append(out, LengthPrefixed(nal));
    return out;
}

// Writes the length field alone, most significant byte first, so a test can announce more bytes
// than it supplies: 10000 becomes 00 00 27 10.
std::vector<uint8_t> Length(uint32_t n) {
    return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
            static_cast<uint8_t>(n)};
}

}  // namespace

TEST(H264ParserProcessorNALUTest, ParsesEachLengthPrefixedUnit) {
    const SampleUnits u = MakeSampleUnits();
    Processor p;
    EXPECT_TRUE(p.Feed(5000, Units({u.sps, u.pps, u.sei, u.idr, u.p})));
    // The SEI is not recognised without a start code.
    EXPECT_EQ(p.events.states, std::vector<E_H264StreamState>({H264State_SeqParSet, H264State_PictParSet,
                                                                 H264State_Slice, H264State_Slice}));
    // A unit's position is that of its length field. Three fields (SPS, PPS, SEI) precede the IDR,
    // hence the 12, and the SEI's bytes count although it gives no event.
    const uint64_t idrAt = 5000 + 12 + u.sps.size() + u.pps.size() + u.sei.size();
    EXPECT_EQ(p.events.positions, std::vector<uint64_t>({5000, 5004 + u.sps.size(), idrAt,
                                                          idrAt + 4 + u.idr.size()}));
    // The reported size leaves out the length field.
    EXPECT_EQ(p.events.sizes[2], u.idr.size());
    EXPECT_EQ(p.loop.GetPendingSkip(), 0u);
}

TEST(H264ParserProcessorNALUTest, ACutUnitIsParsedFromItsBytesAndTheRestSkipped) {
    const SampleUnits u = MakeSampleUnits();
    Processor p;
    ASSERT_TRUE(p.Feed(0, Units({u.sps, u.pps})));
    // A slice unit of 5000 bytes of which 3000 (its length field included) arrive.
    std::vector<uint8_t> slice = u.idr;
    slice.resize(5000, 0xA5);
    std::vector<uint8_t> packet = LengthPrefixed(slice);
    packet.resize(3000);
    ASSERT_TRUE(p.Feed(1000, packet));
    EXPECT_EQ(p.events.states.back(), H264State_Slice);
    EXPECT_EQ(p.events.sizes.back(), 2996u);
    // The whole unit takes 4 + 5000 bytes, so 5004 - 3000 = 2004 are still owed.
    EXPECT_EQ(p.loop.GetPendingSkip(), 2004u);
    // The next packet: 2004 bytes of the unit, then a P slice.
    std::vector<uint8_t> next(2004, 0xA5);
    Append(next, LengthPrefixed(u.p));
    // The position jumps from 4000 to 9000 without a discontinuity being flagged. The debt is
    // counted in bytes, not positions, so the P slice is found 2004 bytes into this input.
    ASSERT_TRUE(p.Feed(9000, next, false));
    EXPECT_EQ(p.events.states.size(), 4u);
    EXPECT_EQ(p.events.positions.back(), 9000u + 2004u);
    EXPECT_EQ(p.loop.GetPendingSkip(), 0u);
}

TEST(H264ParserProcessorNALUTest, OwedBytesLongerThanAnInput) {
    const SampleUnits u = MakeSampleUnits();
    Processor p;
    std::vector<uint8_t> packet = Length(10000);
    Append(packet, u.sps);
    ASSERT_TRUE(p.Feed(0, packet));
    EXPECT_EQ(p.loop.GetPendingSkip(), 10004u - packet.size());
    const uint64_t owed = p.loop.GetPendingSkip();
    // All 4000 bytes fall inside the owed unit. Were they read as units instead, the zeros would
    // pass as empty ones and the debt would not shrink.
    EXPECT_TRUE(p.Feed(100, std::vector<uint8_t>(4000, 0), false));
    EXPECT_EQ(p.loop.GetPendingSkip(), owed - 4000);
    // It survives a reset and a discontinuity.
    p.loop.Reset();
    EXPECT_TRUE(p.Feed(200, std::vector<uint8_t>(1000, 0), false, true));
    EXPECT_EQ(p.loop.GetPendingSkip(), owed - 5000);
}

TEST(H264ParserProcessorNALUTest, LengthsAreUnsigned64BitArithmetic) {
    const SampleUnits u = MakeSampleUnits();
    Processor p;
    std::vector<uint8_t> packet = Length(0xFFFFFFFFu);
    Append(packet, u.sps);
    ASSERT_TRUE(p.Feed(0, packet));
    // The SPS bytes were parsed, the rest of a 4 GiB unit is owed.
    EXPECT_EQ(p.events.states, std::vector<E_H264StreamState>({H264State_SeqParSet}));
    // The ull suffix matters: in 32 bits 0xFFFFFFFF + 4 would wrap to 3.
    EXPECT_EQ(p.loop.GetPendingSkip(), 0xFFFFFFFFull + 4 - packet.size());
    // Zero-length units are passed over.
    Processor q;
    // Two empty units take only their 4-byte length fields, which puts the SPS at position 8. A
    // second processor is needed because the first still owes almost 4 GiB.
    std::vector<uint8_t> zeros = Length(0);
    Append(zeros, Length(0));
    Append(zeros, LengthPrefixed(u.sps));
    ASSERT_TRUE(q.Feed(0, zeros));
    EXPECT_EQ(q.events.states, std::vector<E_H264StreamState>({H264State_SeqParSet}));
    EXPECT_EQ(q.events.positions, std::vector<uint64_t>({8}));
}

TEST(H264ParserProcessorNALUTest, TheParseSeesOnlyTheUnitsOwnBytes) {
    const SampleUnits u = MakeSampleUnits();
    Processor p;
    ASSERT_TRUE(p.Feed(0, Units({u.sps, u.pps})));
    // A unit that holds only the first 3 bytes of a slice, followed by a
    // whole slice: the first must not be parsed from the second's bytes.
    std::vector<uint8_t> packet = Length(3);
    packet.insert(packet.end(), u.idr.begin(), u.idr.begin() + 3);
    Append(packet, LengthPrefixed(u.idr));
    ASSERT_TRUE(p.Feed(100, packet));
    // SPS, PPS and the whole slice make three events; the 3-byte unit gives none. The whole slice
    // starts at 100 + 4 + 3 = 107.
    ASSERT_EQ(p.events.states.size(), 3u);
    EXPECT_EQ(p.events.positions.back(), 107u);
    EXPECT_EQ(p.events.sizes.back(), u.idr.size());
}

TEST(H264ParserProcessorNALUTest, ALengthFieldCutAtTheEndWaitsForTheNextInput) {
    const SampleUnits u = MakeSampleUnits();
    const std::vector<uint8_t> units = Units({u.sps, u.pps, u.idr});
    // Cut inside the second length field, 2 bytes of it in the first input.
    const size_t cut = 4 + u.sps.size() + 2;
    Processor p;
    ASSERT_TRUE(p.Feed(0, std::vector<uint8_t>(units.begin(), units.begin() + static_cast<long>(cut))));
    EXPECT_EQ(p.events.states.size(), 1u);
    // The first two bytes here complete the length field kept from the first input. The PPS
    // therefore keeps its first-input position, while the IDR lies at 50000 + 2 + the PPS size.
    ASSERT_TRUE(p.Feed(50000, std::vector<uint8_t>(units.begin() + static_cast<long>(cut), units.end()), false));
    EXPECT_EQ(p.events.states, std::vector<E_H264StreamState>({H264State_SeqParSet, H264State_PictParSet,
                                                                 H264State_Slice}));
    // The PPS began in the first input.
    EXPECT_EQ(p.events.positions[1], 4 + u.sps.size());
    EXPECT_EQ(p.events.positions[2], 50000 + (4 + u.sps.size() + 4 + u.pps.size() - cut));

    // A discontinuity drops a waiting length field.
    Processor q;
    ASSERT_TRUE(q.Feed(0, std::vector<uint8_t>(units.begin(), units.begin() + static_cast<long>(cut))));
    std::vector<uint8_t> fresh = LengthPrefixed(u.pps);
    // Had the two waiting bytes been kept, they would have joined the first two of this input into
    // a wrong length.
    ASSERT_TRUE(q.Feed(700, fresh, true, true));
    EXPECT_EQ(q.events.states, std::vector<E_H264StreamState>({H264State_SeqParSet, H264State_PictParSet}));
    EXPECT_EQ(q.events.positions.back(), 700u);
}

TEST(H264ParserProcessorNALUTest, ContinuationWithNothingOwedIsRefused) {
    const SampleUnits u = MakeSampleUnits();
    Processor p;
    EXPECT_FALSE(p.Feed(0, LengthPrefixed(u.sps), false));
    EXPECT_TRUE(p.events.states.empty());
    // An empty input is accepted even with a null pointer, unlike the refused continuation above.
    EXPECT_TRUE(p.loop.Process(0, nullptr, 0, false, true));
}

TEST(H264ParserProcessorNALUTest, InputsLargerThanTheBlockBufferAreWalkedInPlace) {
    const SampleUnits u = MakeSampleUnits();
    std::vector<uint8_t> big = Units({u.sps, u.pps, u.idr});
    std::vector<uint8_t> filler = u.filler;
    // 0x180000 bytes is 1.5 MiB. The filler adds no state to the list, so the second slice event
    // shows that the loop stepped over all of it to reach the P slice.
    filler.resize(0x180000, 0xFF);
    Append(big, LengthPrefixed(filler));
    Append(big, LengthPrefixed(u.p));
    Processor p;
    ASSERT_TRUE(p.Feed(0, big));
    EXPECT_EQ(p.events.states, std::vector<E_H264StreamState>({H264State_SeqParSet, H264State_PictParSet,
                                                                 H264State_Slice, H264State_Slice}));
}
