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
