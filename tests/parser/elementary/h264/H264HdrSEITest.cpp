/*
 * Checks the walk over the messages of an SEI unit: which payload types get listed, when the walk
 * skips a message, ends early or fails the unit, and how picture timing and buffering period
 * payloads are decoded. The helpers turn a list of messages into an escaped unit with a start
 * code, which ParseWithSPS reads together with a sequence parameter set. That set has to be parsed
 * first, because its flags and HRD lengths decide which fields a timing payload contains and how
 * wide they are. A decoded payload stays in the object when a later parse does not replace it, so
 * the listed types tell what the last unit held.
 */
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

// The payload is given before escaping. The type is written as one byte, so it has to stay below
// 255, where the multi-byte coding would begin.
struct Message {
    uint32_t type;
    std::vector<uint8_t> payload;
};

// The SEI RBSP: each message's type and size bytes, its payload, then the
// trailing bits.
std::vector<uint8_t> SeiRbsp(const std::vector<Message>& messages, bool trailing = true) {
    std::vector<uint8_t> rbsp;
    for (const Message& m : messages) {
        rbsp.push_back(static_cast<uint8_t>(m.type));
        size_t size = m.payload.size();
        // Each full 255 becomes an FF byte and the rest follows in a last byte, even when it is 0:
        // 254 is coded FE, 255 is FF 00, and 600 is FF FF 5A.
        while (size >= 255) {
            rbsp.push_back(0xFF);
            size -= 255;
        }
        rbsp.push_back(static_cast<uint8_t>(size));
        Append(rbsp, m.payload);
    }
    if (trailing) rbsp.push_back(0x80);
    return rbsp;
}

std::vector<uint8_t> SeiUnit(const std::vector<Message>& messages) {
    // nal_ref_idc is 0 and the type 6. NalUnit inserts the emulation-prevention bytes, so payloads
    // may contain zero runs.
    return AnnexB(NalUnit(0, 6, SeiRbsp(messages)));
}

H264HdrSeqParSet Sps(const SpsFields& fields) {
    H264HdrSeqParSet sps;
    const auto nal = SpsNal(fields);
    // EXPECT is used because an ASSERT macro needs a function returning void. A set that fails to
    // parse is reported, and the caller goes on with the invalid object.
    EXPECT_TRUE(sps.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size())));
    return sps;
}

// The smallest set under which a picture timing message carries pic_struct. Neither HRD is
// switched on, so the message begins with pic_struct and not with the two delays.
SpsFields TimedFields() {
    SpsFields f;
    f.vui = true;
    f.timing = true;
    f.pic_struct_present_flag = true;
    return f;
}

bool Parse(H264HdrSEI& sei, const std::vector<uint8_t>& unit, const H264HdrSeqParSet& sps) {
    return sei.ParseWithSPS(unit.data(), static_cast<int32_t>(unit.size()), sps);
}

}  // namespace

TEST(H264HdrSEITest, ListsThePayloadTypesItPasses) {
    // A set that was never parsed is enough here, since none of these messages is decoded with its
    // help.
    const H264HdrSeqParSet noSps;
    H264HdrSEI sei;
    // A recovery point and the trailing bits.
    ASSERT_TRUE(Parse(sei, SeiUnit({{6, {0x84, 0x80}}}), noSps));
    EXPECT_TRUE(sei.IsValid());
    EXPECT_TRUE(sei.HasPayloadType(6));
    EXPECT_EQ(sei.nal_unit_type, 6);
    EXPECT_EQ(sei.startCodeLength, 4);

    // Type 40 after type 5 ends the walk.
    ASSERT_TRUE(Parse(sei, SeiUnit({{5, std::vector<uint8_t>(20, 0x11)}, {40, {1, 2}}, {6, {0x84}}}), noSps));
    // The list is built anew by each parse, so the 6 from the recovery point above is gone as
    // well.
    EXPECT_EQ(sei.payloadTypes, std::vector<uint32_t>({5}));

    // A payload size of 300 is coded FF 2D.
    const auto big = SeiRbsp({{5, std::vector<uint8_t>(300, 0x22)}, {6, {0x84}}});
    // big[0] is the type, so the size starts at index 1: 300 - 255 = 45, which is 0x2D.
    ASSERT_EQ(big[1], 0xFF);
    ASSERT_EQ(big[2], 0x2D);
    ASSERT_TRUE(Parse(sei, AnnexB(NalUnit(0, 6, big)), noSps));
    EXPECT_EQ(sei.payloadTypes, std::vector<uint32_t>({5, 6}));

    // Only the trailing bits: valid, nothing listed.
    ASSERT_TRUE(Parse(sei, SeiUnit({}), noSps));
    EXPECT_TRUE(sei.payloadTypes.empty());
    // Type 0 is a real payload type, the buffering period, and must not be reported for an empty
    // list.
    EXPECT_FALSE(sei.HasPayloadType(0));

    // Not an SEI, or no start code.
    const auto sps = AnnexB(SpsNal(SpsFields{}));
    EXPECT_FALSE(Parse(sei, sps, noSps));
    EXPECT_FALSE(sei.IsValid());
    EXPECT_FALSE(sei.Parse(sps.data(), static_cast<int32_t>(sps.size())));
}

TEST(H264HdrSEITest, APayloadSizeBeyondTheGivenBytesFailsTheUnit) {
    const H264HdrSeqParSet noSps;
    auto unit = SeiUnit({{5, std::vector<uint8_t>(200, 0x33)}});
    H264HdrSEI sei;
    ASSERT_TRUE(Parse(sei, unit, noSps));
    // The payload starts at offset 7, after the start code, header, type and size bytes. A length
    // of 150 leaves 143 of its 200 bytes, and unlike a message that merely outgrows the examined
    // part, this makes the whole parse fail.
    EXPECT_FALSE(sei.ParseWithSPS(unit.data(), 150, noSps));
    EXPECT_FALSE(sei.IsValid());
}

TEST(H264HdrSEITest, AMessageThatDoesNotFitTheExaminedBytesEndsTheWalk) {
    // 600 bytes of user data: listed, but what follows lies beyond the
    // examined bytes.
    const H264HdrSeqParSet noSps;
    H264HdrSEI sei;
    ASSERT_TRUE(Parse(sei, SeiUnit({{5, std::vector<uint8_t>(600, 0x44)}, {6, {0x84}}}), noSps));
    EXPECT_EQ(sei.payloadTypes, std::vector<uint32_t>({5}));

    // A picture timing message that claims more bytes than lie before the
    // next start code is not read past it.
    const H264HdrSeqParSet sps = Sps(TimedFields());
    H264HdrSEI timing;
    // 0x70 is pic_struct 7 in four bits, then a clear flag for each of its two timestamps. This
    // gives the object a known timing to compare with after the next parse.
    ASSERT_TRUE(Parse(timing, SeiUnit({{1, {0x70}}}), sps));
    ASSERT_TRUE(timing.HasPayloadType(1));
    ASSERT_EQ(timing.pictureTiming.pic_struct, 7u);
    std::vector<uint8_t> rbsp = {1, 40, 0x50, 0x00};  // pic_struct 5, then the unit ends
    std::vector<uint8_t> stream = AnnexB(NalUnit(0, 6, rbsp));
    // The second unit makes the buffer long enough for the 40 bytes claimed, so the given length
    // alone would not stop the read. Only the start code in between does.
    Append(stream, AnnexB(NalUnit(3, 5, std::vector<uint8_t>(64, 0xFF))));
    ASSERT_TRUE(timing.ParseWithSPS(stream.data(), static_cast<int32_t>(stream.size()), sps));
    // The unit itself still parses. The oversized message is not listed and the 7 read before
    // survives, which shows that its pic_struct of 5 was not stored.
    EXPECT_FALSE(timing.HasPayloadType(1));
    EXPECT_EQ(timing.pictureTiming.pic_struct, 7u);

    // Emulation-prevention bytes shorten the copy: a size that counts them
    // does not fit.
    std::vector<uint8_t> escaped = {1, 6, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
    stream = AnnexB(NalUnit(0, 6, escaped));  // 00 00 03 00 00 03 00: 8 bytes of source
    ASSERT_TRUE(timing.ParseWithSPS(stream.data(), static_cast<int32_t>(stream.size()), sps));
    EXPECT_TRUE(timing.HasPayloadType(1));
    // The same six payload bytes now claim a size of 8, which matches the escaped source but not
    // the six bytes left once both 03 bytes are removed.
    stream = AnnexB(NalUnit(0, 6, {1, 8, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(timing.ParseWithSPS(stream.data(), static_cast<int32_t>(stream.size()), sps));
    EXPECT_FALSE(timing.HasPayloadType(1));
}

TEST(H264HdrSEITest, PictureStructureTables) {
    struct Case {
        uint32_t picStruct;
        uint32_t numClockTS;
        float factor;
    };
    // Three timestamps go with a factor of 1.5 as well as 3.0, and two with 1.0 as well as 2.0, so
    // the factor cannot be derived from the timestamp count.
    const std::vector<Case> cases = {{0, 1, 1.0f}, {1, 1, 1.0f}, {2, 1, 1.0f}, {3, 2, 1.0f}, {4, 2, 1.0f},
                                     {5, 3, 1.5f}, {6, 3, 1.5f}, {7, 2, 2.0f}, {8, 3, 3.0f}};
    const H264HdrSeqParSet sps = Sps(TimedFields());
    for (const Case& c : cases) {
        // pic_struct in 4 bits, then a clear clock_timestamp_flag per timestamp.
        RbspWriter w;
        // For pic_struct 5 this gives 0101, three clear flags and the stop bit, which is the
        // single byte 0x51.
        w.Bits(c.picStruct, 4).Bits(0, static_cast<uint8_t>(c.numClockTS)).Trailing();
        H264HdrSEI sei;
        ASSERT_TRUE(Parse(sei, SeiUnit({{1, w.Bytes()}}), sps)) << c.picStruct;
        ASSERT_TRUE(sei.HasPayloadType(1)) << c.picStruct;
        EXPECT_EQ(sei.pictureTiming.valid, 1);
        EXPECT_EQ(sei.pictureTiming.pic_struct, c.picStruct);
        EXPECT_EQ(sei.pictureTiming.NumClockTS, c.numClockTS);
        EXPECT_FLOAT_EQ(sei.pictureTiming.durationFactor, c.factor);
        EXPECT_EQ(H264HdrSEI::NumClockTSOf(c.picStruct), c.numClockTS);
    }
    // A reserved pic_struct: the message is skipped.
    H264HdrSEI sei;
    // 0x90 holds pic_struct 9, one above the last defined value. The walk goes on to type 6,
    // because the size of the skipped message is still known. This object has read no other
    // timing, so pic_struct shows its unset value.
    ASSERT_TRUE(Parse(sei, SeiUnit({{1, {0x90}}, {6, {0x84}}}), sps));
    EXPECT_FALSE(sei.HasPayloadType(1));
    EXPECT_TRUE(sei.HasPayloadType(6));
    EXPECT_EQ(sei.pictureTiming.pic_struct, 0xFFFFFFFFu);
}

TEST(H264HdrSEITest, PictureTimingNeedsTimingInfo) {
    // This payload is well formed and reads as pic_struct 7 under a suitable set, so the two
    // refusals below depend on the set alone.
    const std::vector<uint8_t> unit = SeiUnit({{1, {0x70}}});
    H264HdrSEI sei;
    ASSERT_TRUE(Parse(sei, unit, H264HdrSeqParSet()));
    EXPECT_FALSE(sei.HasPayloadType(1));
    EXPECT_EQ(sei.pictureTiming.valid, 0);
    SpsFields noTiming;
    noTiming.vui = true;
    ASSERT_TRUE(Parse(sei, unit, Sps(noTiming)));
    EXPECT_FALSE(sei.HasPayloadType(1));
    EXPECT_EQ(sei.pictureTiming.valid, 0);

    // Without pic_struct_present_flag: a frame of duration 1.
    SpsFields plain = TimedFields();
    plain.pic_struct_present_flag = false;
    // With no delays and no pic_struct there is nothing to read from the payload, yet the message
    // is listed and gets usable defaults.
    ASSERT_TRUE(Parse(sei, SeiUnit({{1, {0x00}}}), Sps(plain)));
    ASSERT_TRUE(sei.HasPayloadType(1));
    EXPECT_EQ(sei.pictureTiming.pic_struct, 0u);
    EXPECT_EQ(sei.pictureTiming.NumClockTS, 0u);
    EXPECT_FLOAT_EQ(sei.pictureTiming.durationFactor, 1.0f);
}

TEST(H264HdrSEITest, DelaysAndClockTimestamps) {
    struct Case {
        const char* name;
        bool nal;
        bool vcl;
    };
    // Either HRD makes the delays present and supplies their lengths. With both, the message still
    // codes each delay once, so the same payload has to decode alike in all three cases.
    for (const Case& c : {Case{"nal", true, false}, Case{"vcl only", false, true}, Case{"both", true, true}}) {
        SpsFields f = TimedFields();
        f.nal_hrd = c.nal;
        f.vcl_hrd = c.vcl;
        f.hrd_delay_length_minus1 = 9;  // 10-bit delays
        f.hrd_time_offset_length = 7;
        const H264HdrSeqParSet sps = Sps(f);
        RbspWriter w;
        // 513 is 1000000001 in ten bits, so a delay read one bit too short or too long gives a
        // different number and shifts all that follows.
        w.Bits(513, 10).Bits(6, 10).Bits(3, 4);  // delays, pic_struct 3 (two timestamps)
        // A full timestamp: ct_type 1, nuit 0, counting 4, full, no discontinuity,
        // not dropped, frame 12, 10:20:30, time offset -1 in 7 bits.
        w.Flag(true).Bits(1, 2).Flag(false).Bits(4, 5).Flag(true).Flag(false).Flag(false).Byte(12);
        // A full timestamp codes seconds, minutes and hours back to back, without the presence
        // flags used in a partial one.
        w.Bits(30, 6).Bits(20, 6).Bits(10, 5).Bits(0x7F, 7);
        // A partial one: seconds and minutes only.
        w.Flag(true).Bits(0, 2).Flag(true).Bits(0, 5).Flag(false).Flag(true).Flag(false).Byte(3);
        // Each presence flag is coded only if the one before it was set: seconds 59, minutes 7,
        // then a clear hours flag. The time offset follows in any case.
        w.Flag(true).Bits(59, 6).Flag(true).Bits(7, 6).Flag(false).Bits(5, 7);
        w.Trailing();
        H264HdrSEI sei;
        ASSERT_TRUE(Parse(sei, SeiUnit({{1, w.Bytes()}}), sps)) << c.name;
        ASSERT_TRUE(sei.HasPayloadType(1)) << c.name;
        const H264PictureTiming& t = sei.pictureTiming;
        EXPECT_EQ(t.cpb_removal_delay, 513u) << c.name;
        EXPECT_EQ(t.dpb_output_delay, 6u) << c.name;
        EXPECT_EQ(t.pic_struct, 3u) << c.name;
        const H264ClockTimestamp& a = t.clockTimestamps[0];
        EXPECT_EQ(a.clock_timestamp_flag, 1);
        EXPECT_EQ(a.ct_type, 1);
        EXPECT_EQ(a.counting_type, 4);
        EXPECT_EQ(a.full_timestamp_flag, 1);
        EXPECT_EQ(a.n_frames, 12);
        EXPECT_EQ(a.seconds_value, 30);
        EXPECT_EQ(a.minutes_value, 20);
        EXPECT_EQ(a.hours_value, 10);
        // The offset is kept as raw bits: the seven ones are stored as 127 and not sign-extended
        // to -1.
        EXPECT_EQ(a.time_offset, 0x7Fu) << c.name;
        const H264ClockTimestamp& b = t.clockTimestamps[1];
        EXPECT_EQ(b.nuit_field_based_flag, 1);
        EXPECT_EQ(b.discontinuity_flag, 1);
        EXPECT_EQ(b.n_frames, 3);
        EXPECT_EQ(b.seconds_flag, 1);
        EXPECT_EQ(b.seconds_value, 59);
        EXPECT_EQ(b.minutes_flag, 1);
        EXPECT_EQ(b.minutes_value, 7);
        EXPECT_EQ(b.hours_flag, 0);
        EXPECT_EQ(b.time_offset, 5u) << c.name;
    }
}

TEST(H264HdrSEITest, WithoutHrdTheTimeOffsetIsTwentyFourBits) {
    const H264HdrSeqParSet sps = Sps(TimedFields());
    RbspWriter w;
    w.Bits(0, 4);  // pic_struct 0: one timestamp
    w.Flag(true).Bits(0, 2).Flag(false).Bits(0, 5).Flag(true).Flag(false).Flag(false).Byte(1);
    // Without an HRD no length is transmitted for the offset. A shorter read would lose the low
    // digits of 0x123456.
    w.Bits(1, 6).Bits(2, 6).Bits(3, 5).Bits(0x123456, 24).Trailing();
    H264HdrSEI sei;
    ASSERT_TRUE(Parse(sei, SeiUnit({{1, w.Bytes()}}), sps));
    ASSERT_TRUE(sei.HasPayloadType(1));
    EXPECT_EQ(sei.pictureTiming.cpb_removal_delay, 0u);
    EXPECT_EQ(sei.pictureTiming.clockTimestamps[0].hours_value, 3);
    EXPECT_EQ(sei.pictureTiming.clockTimestamps[0].time_offset, 0x123456u);
}

TEST(H264HdrSEITest, BufferingPeriodForBothHrds) {
    SpsFields f;
    f.vui = true;
    f.nal_hrd = true;
    f.vcl_hrd = true;
    f.hrd_cpb_cnt_minus1 = 1;
    f.hrd_delay_length_minus1 = 18;  // 19-bit delays
    const H264HdrSeqParSet sps = Sps(f);
    RbspWriter w;
    // The payload opens with the id of the sequence parameter set it refers to, here 0.
    w.UE(0);
    // Two HRDs with two schedules each and two values per schedule make eight numbers. They are
    // ordered delay, offset for schedule 0, then schedule 1, first for the NAL HRD and then for
    // the VCL HRD, so 3 is the first VCL delay and 6 the last VCL offset.
    for (uint32_t v : {80999u, 9001u, 1u, 2u, 3u, 4u, 5u, 6u}) {
        w.Bits(v, 19);
    }
    w.Trailing();
    H264HdrSEI sei;
    ASSERT_TRUE(Parse(sei, SeiUnit({{0, w.Bytes()}, {6, {0x84}}}), sps));
    EXPECT_EQ(sei.payloadTypes, std::vector<uint32_t>({0, 6}));
    const H264BufferingPeriod& bp = sei.bufferingPeriod;
    EXPECT_EQ(bp.valid, 1);
    EXPECT_EQ(bp.nalCount, 2u);
    EXPECT_EQ(bp.nal_initial_cpb_removal_delay[0], 80999u);
    EXPECT_EQ(bp.nal_initial_cpb_removal_delay_offset[0], 9001u);
    EXPECT_EQ(bp.nal_initial_cpb_removal_delay[1], 1u);
    EXPECT_EQ(bp.nal_initial_cpb_removal_delay_offset[1], 2u);
    EXPECT_EQ(bp.vclCount, 2u);
    EXPECT_EQ(bp.vcl_initial_cpb_removal_delay[0], 3u);
    EXPECT_EQ(bp.vcl_initial_cpb_removal_delay_offset[1], 6u);

    // Without a valid SPS the message is passed over; the stored one stays.
    H264HdrSEI copy = sei;
    ASSERT_TRUE(Parse(copy, SeiUnit({{0, {0x80}}}), H264HdrSeqParSet()));
    // The old delays are still in the copy, so a caller has to ask HasPayloadType before taking
    // bufferingPeriod as part of the latest unit.
    EXPECT_FALSE(copy.HasPayloadType(0));
    EXPECT_EQ(copy.bufferingPeriod.nal_initial_cpb_removal_delay[0], 80999u);
}

TEST(H264HdrSEITest, EmulationPreventionIsRemovedFromPayloads) {
    SpsFields f = TimedFields();
    f.nal_hrd = true;
    f.hrd_delay_length_minus1 = 23;  // 24-bit delays of zero need escaping
    const H264HdrSeqParSet sps = Sps(f);
    RbspWriter w;
    // Six zero bytes are followed by 0001, a clear timestamp flag and the stop bit, which is 0x14.
    // Escaped, this becomes 00 00 03 00 00 03 00 00 14.
    w.Bits(0, 24).Bits(0, 24).Bits(1, 4).Flag(false).Trailing();
    const auto nal = NalUnit(0, 6, SeiRbsp({{1, w.Bytes()}}));
    // The 1 accounts for the NAL header. Without this check the test could pass on a unit that
    // needed no escaping.
    ASSERT_GT(nal.size(), SeiRbsp({{1, w.Bytes()}}).size() + 1);  // escapes inserted
    H264HdrSEI sei;
    ASSERT_TRUE(Parse(sei, AnnexB(nal), sps));
    ASSERT_TRUE(sei.HasPayloadType(1));
    EXPECT_EQ(sei.pictureTiming.cpb_removal_delay, 0u);
    EXPECT_EQ(sei.pictureTiming.dpb_output_delay, 0u);
    EXPECT_EQ(sei.pictureTiming.pic_struct, 1u);
}
