#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

template <typename Hdr>
Hdr* HeaderOf(SPL::BaseEvent* event) {
    auto* typed = dynamic_cast<SPL::BaseEventParser<Hdr>*>(event);
    return typed != nullptr ? typed->GetHeader() : nullptr;
}

SPL::BaseEvent* At(H264ParserConsumer& consumer, const std::vector<uint8_t>& bytes, uint64_t position = 0) {
    return consumer.OnHeader(position, bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace

TEST(H264ParserConsumerTest, SlicesAndSeiNeedTheParameterSetsFirst) {
    const SampleUnits u = MakeSampleUnits();
    H264ParserConsumer consumer;
    const auto idr = AnnexB(u.idr);
    const auto sei = AnnexB(u.sei);
    EXPECT_EQ(At(consumer, idr), nullptr);
    EXPECT_EQ(At(consumer, sei), nullptr);

    const auto sps = AnnexB(u.sps);
    SPL::BaseEvent* event = At(consumer, sps, 1000);
    ASSERT_NE(HeaderOf<H264HdrSeqParSet>(event), nullptr);
    EXPECT_EQ(HeaderOf<H264HdrSeqParSet>(event), &consumer.GetSeqParSet());
    EXPECT_EQ(event->GetPosition(), 1000u);
    EXPECT_EQ(event->GetData(), sps.data());
    EXPECT_EQ(event->GetSize(), sps.size());
    EXPECT_FALSE(event->IsDiscontinuity());
    EXPECT_FALSE(event->IsRandomAccess());

    // With only the SPS: SEI yes, slices not yet.
    EXPECT_NE(HeaderOf<H264HdrSEI>(At(consumer, sei)), nullptr);
    EXPECT_EQ(At(consumer, idr), nullptr);

    ASSERT_NE(HeaderOf<H264HdrPictParSet>(At(consumer, AnnexB(u.pps))), nullptr);
    H264HdrSlice* slice = HeaderOf<H264HdrSlice>(At(consumer, idr));
    ASSERT_NE(slice, nullptr);
    EXPECT_TRUE(slice->IsIdr());
    EXPECT_NE(HeaderOf<H264HdrAccessUD>(At(consumer, AnnexB(u.aud))), nullptr);
    EXPECT_NE(HeaderOf<H264HdrFiller>(At(consumer, AnnexB(u.filler))), nullptr);
    // Other NAL kinds give no event.
    EXPECT_EQ(At(consumer, AnnexB(NalUnit(0, 10, {0x80, 0, 0}))), nullptr);
    EXPECT_EQ(At(consumer, std::vector<uint8_t>{0, 0, 2, 0x67}), nullptr);
}

TEST(H264ParserConsumerTest, AFailedParameterSetKeepsTheOneHeld) {
    const SampleUnits u = MakeSampleUnits();
    H264ParserConsumer consumer;
    ASSERT_NE(At(consumer, AnnexB(u.sps)), nullptr);
    const uint8_t level = consumer.GetSeqParSet().level_idc;
    auto broken = AnnexB(u.sps);
    broken.resize(6);  // cut inside the set
    EXPECT_EQ(At(consumer, broken), nullptr);
    EXPECT_TRUE(consumer.GetSeqParSet().IsValid());
    EXPECT_EQ(consumer.GetSeqParSet().level_idc, level);

    // A new valid set replaces the held one whatever its id.
    SpsFields other = u.spsFields;
    other.seq_parameter_set_id = 7;
    other.level_idc = 40;
    ASSERT_NE(At(consumer, AnnexB(SpsNal(other))), nullptr);
    EXPECT_EQ(consumer.GetSeqParSet().seq_parameter_set_id, 7u);
    EXPECT_EQ(consumer.GetSeqParSet().level_idc, 40);
    // Reset keeps the sets (the loops reset their consumer on a seek).
    consumer.Reset();
    EXPECT_TRUE(consumer.GetSeqParSet().IsValid());
}

TEST(H264ParserConsumerTest, NalUnitsWithoutStartCode) {
    const SampleUnits u = MakeSampleUnits();
    H264ParserConsumer consumer;
    auto at = [&](const std::vector<uint8_t>& nal) {
        return consumer.OnNalUnit(77, nal.data(), static_cast<int32_t>(nal.size()));
    };
    EXPECT_EQ(at(u.idr), nullptr);
    ASSERT_NE(HeaderOf<H264HdrSeqParSet>(at(u.sps)), nullptr);
    EXPECT_EQ(consumer.GetSeqParSet().startCodeLength, 0);
    ASSERT_NE(HeaderOf<H264HdrPictParSet>(at(u.pps)), nullptr);
    SPL::BaseEvent* event = at(u.idr);
    ASSERT_NE(HeaderOf<H264HdrSlice>(event), nullptr);
    EXPECT_EQ(event->GetPosition(), 77u);
    EXPECT_EQ(event->GetSize(), u.idr.size());
    EXPECT_EQ(HeaderOf<H264HdrSlice>(event)->startCodeLength, 0);
    // SEI, delimiters and filler are not recognised without start codes.
    EXPECT_EQ(at(u.sei), nullptr);
    EXPECT_EQ(at(u.aud), nullptr);
    EXPECT_EQ(at(u.filler), nullptr);
    EXPECT_EQ(consumer.OnNalUnit(0, u.idr.data(), 0), nullptr);
    // With both sets held, parameter sets still come through.
    EXPECT_NE(HeaderOf<H264HdrPictParSet>(at(u.pps)), nullptr);
}

TEST(H264ParserConsumerTest, SetParameterSetsFromADetector) {
    const SampleUnits u = MakeSampleUnits();
    const auto stream = Join({u.sps, u.pps, u.idr, u.p});
    H264StreamDescriptor descriptor;
    ASSERT_TRUE(descriptor.Detect(stream.data(), static_cast<int32_t>(stream.size()), true));
    H264ParserConsumer consumer;
    consumer.SetParameterSets(descriptor);
    // A slice at the very first start code of the stream.
    EXPECT_NE(HeaderOf<H264HdrSlice>(At(consumer, AnnexB(u.idr))), nullptr);
    EXPECT_NE(HeaderOf<H264HdrSlice>(At(consumer, AnnexB(u.p))), nullptr);
}

namespace {

// A unit cut to its first n bytes, offered as bytes more may follow.
struct Offer {
    SPL::BaseEvent* event;
    bool cut;
};
Offer OfferCut(H264ParserConsumer& consumer, const std::vector<uint8_t>& bytes, size_t n) {
    bool cut = true;
    SPL::BaseEvent* event = consumer.OnHeaderUnlessCut(0, bytes.data(), static_cast<int32_t>(n), &cut);
    return {event, cut};
}

// Kind and main fields of an event's record, to compare a header parsed from
// a prefix with the one parsed from the whole unit.
std::string Summary(SPL::BaseEvent* event) {
    if (auto* s = HeaderOf<H264HdrSeqParSet>(event)) {
        return "sps " + std::to_string(s->pic_width_in_mbs_minus1) + " " + std::to_string(s->num_units_in_tick) +
               " " + std::to_string(s->time_scale) + " " + std::to_string(s->nalHrd.cpb_cnt_minus1) + " " +
               std::to_string(s->GetBitRate()) + " " + std::to_string(s->max_num_ref_frames);
    }
    if (auto* p = HeaderOf<H264HdrPictParSet>(event)) {
        return "pps " + std::to_string(p->pic_init_qp_minus26) + " " + std::to_string(p->num_slice_groups_minus1) +
               " " + std::to_string(p->redundant_pic_cnt_present_flag);
    }
    if (auto* e = HeaderOf<H264HdrSEI>(event)) {
        std::string types = "sei";
        for (uint32_t t : e->payloadTypes) types += " " + std::to_string(t);
        return types;
    }
    if (auto* s = HeaderOf<H264HdrSlice>(event)) {
        return "slice " + std::to_string(s->first_mb_in_slice) + " " + std::to_string(s->frame_num) + " " +
               std::to_string(s->slice_qp_delta);
    }
    return event == nullptr ? "none" : "other";
}

}  // namespace

// Offered as bytes that more may follow, a unit cut anywhere is either its
// whole header or cut: never refused for good, never read from missing bytes.
TEST(H264ParserConsumerTest, HeadersCutByTheEndOfTheBytesAskForMore) {
    const SampleUnits u = MakeSampleUnits();
    SpsFields longSps = u.spsFields;
    longSps.pic_order_cnt_type = 1;
    longSps.offset_for_ref_frame.assign(120, 0x12345);
    longSps.max_num_ref_frames = 3;
    longSps.vui = true;
    longSps.timing = true;
    longSps.num_units_in_tick = 0x00000200;  // zero runs: prevention bytes near the end
    longSps.time_scale = 0x00010000;
    longSps.nal_hrd = true;
    longSps.hrd_cpb_cnt_minus1 = 31;
    longSps.hrd_bit_rate_value_minus1 = 0x00FFFFFF;
    PpsFields pps = u.ppsFields;
    pps.pic_init_qp_minus26 = -20;
    pps.num_slice_groups_minus1 = 7;
    pps.slice_group_map_type = 6;
    pps.pic_size_in_map_units_minus1 = 2000;  // a 750-byte slice-group map
    pps.redundant_pic_cnt_present_flag = true;
    std::vector<uint8_t> userData = {5, 0xFF, 45};  // a 300-byte message, then a recovery point
    userData.resize(3 + 300, 0x5A);
    userData.insert(userData.end(), {6, 2, 0x84, 0x80, 0x80});
    SliceFields slice;
    slice.frame_num = 3;
    slice.slice_qp_delta = -7;
    slice.padding = 0;

    const std::vector<std::vector<uint8_t>> units = {SpsNal(longSps), PpsNal(pps), NalUnit(0, 6, userData),
                                                     SliceNal(slice, u.spsFields, u.ppsFields), u.aud};
    for (const auto& unit : units) {
        const std::vector<uint8_t> bytes = AnnexB(unit);
        H264ParserConsumer consumer;
        ASSERT_NE(At(consumer, AnnexB(u.sps)), nullptr);
        ASSERT_NE(At(consumer, AnnexB(u.pps)), nullptr);
        // What the whole unit gives, followed by the next start code.
        std::vector<uint8_t> terminated = bytes;
        Append(terminated, AnnexB(u.aud));
        H264ParserConsumer reference;
        At(reference, AnnexB(u.sps));
        At(reference, AnnexB(u.pps));
        const std::string whole = Summary(At(reference, terminated));
        ASSERT_NE(whole, "none") << unit.size();

        // Cut before the next unit's start code is whole, the unit is either
        // cut or parsed; once parsed it stays parsed with more bytes.
        size_t firstEvent = 0;
        for (size_t n = 5; n <= terminated.size(); ++n) {
            H264ParserConsumer copy = consumer;
            const Offer offer = OfferCut(copy, terminated, n);
            if (offer.event == nullptr) {
                ASSERT_TRUE(offer.cut) << whole << " refused for good at " << n << " of " << bytes.size();
                ASSERT_EQ(firstEvent, 0u) << whole << " cut at " << n << " after an event at " << firstEvent;
                continue;
            }
            EXPECT_FALSE(offer.cut);
            EXPECT_EQ(Summary(offer.event), whole) << "at " << n << " of " << bytes.size();
            if (firstEvent == 0) firstEvent = n;
        }
        EXPECT_NE(firstEvent, 0u) << whole;
    }
}

TEST(H264ParserConsumerTest, CutParameterSetKeepsTheOneHeld) {
    const SampleUnits u = MakeSampleUnits();
    H264ParserConsumer consumer;
    ASSERT_NE(At(consumer, AnnexB(u.sps)), nullptr);
    SpsFields other = u.spsFields;
    other.level_idc = 40;
    other.vui = true;
    other.timing = true;
    const auto bytes = AnnexB(SpsNal(other));
    const Offer offer = OfferCut(consumer, bytes, bytes.size() - 6);
    EXPECT_EQ(offer.event, nullptr);
    EXPECT_TRUE(offer.cut);
    EXPECT_EQ(consumer.GetSeqParSet().level_idc, u.spsFields.level_idc);
}

TEST(H264ParserConsumerTest, UnitEndingWithinTheBytesIsNeverCut) {
    // A broken set, cut short and followed by the next unit: more bytes would
    // only be the next unit's, so the refusal is final.
    const SampleUnits u = MakeSampleUnits();
    H264ParserConsumer consumer;
    SpsFields f = u.spsFields;
    f.vui = true;
    f.timing = true;
    auto bytes = AnnexB(SpsNal(f));
    bytes.resize(bytes.size() - 6);
    Append(bytes, AnnexB(u.aud));
    const Offer offer = OfferCut(consumer, bytes, bytes.size());
    EXPECT_EQ(offer.event, nullptr);
    EXPECT_FALSE(offer.cut);

    // Units that are not read past their header byte are never cut.
    EXPECT_FALSE(OfferCut(consumer, AnnexB(u.aud), 5).cut);
    EXPECT_FALSE(OfferCut(consumer, AnnexB(NalUnit(0, 10, {0x80, 0, 0})), 5).cut);
    EXPECT_EQ(consumer.GetLongestHeader(), H264ParserConsumer::kLongestHeader);
}
