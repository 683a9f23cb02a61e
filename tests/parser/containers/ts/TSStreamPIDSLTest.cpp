// MPEG-4 systems content in a transport stream: a PMT with an initial
// object descriptor, an object-descriptor section naming an H.264 and an
// AAC stream, and their SL-packetised PES PIDs. The access units are those
// of h264_aac.ts (its H.264 as length-prefixed NAL units, its AAC frames),
// so that the SL streams built from the ES descriptors have real payload to
// parse.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "parser/containers/ts/TSStreamPIDSL.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/StreamKind.h"
#include "tests/parser/containers/mpeg4/MPEG4TestBytes.h"
#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ts/SLFixture.h"
#include "tests/parser/containers/ts/TSDemuxTestSupport.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using namespace SLFixture;
using TSTest::Bytes;

// Counts the notifications of an embedded elementary stream by state.
template <typename Stream>
class StateCounter : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* source) override {
        if (auto* s = dynamic_cast<Stream*>(source)) ++counts[static_cast<uint32_t>(s->GetState())];
    }
    std::map<uint32_t, int> counts;
};

TEST(TSStreamPIDSLTest, SLStreamsAreBuiltFromTheObjectDescriptors) {
    const Fixture fx = Build();
    ASSERT_FALSE(fx.sps.empty());
    ASSERT_FALSE(fx.pps.empty());
    ASSERT_GT(fx.videoUnits.size(), 10u);
    ASSERT_GT(fx.audioFrames.size(), 10u);
    ASSERT_GT(fx.slices, 10u);
    const auto run = TSTest::RunDemux(fx.source);
    ASSERT_TRUE(run->detected);
    EXPECT_FALSE(run->noPSI);

    // The object-descriptor PID is a section PID without a PID stream.
    EXPECT_EQ(run->Stream().FindPIDStream(kODPID), nullptr);
    ASSERT_EQ(run->Stream().GetSection14496().GetObjectDescriptorCount(), 2u);

    auto* video = dynamic_cast<SPL_TS::TSStreamPIDSL*>(run->Stream().FindPIDStream(kAVCPID));
    auto* audio = dynamic_cast<SPL_TS::TSStreamPIDSL*>(run->Stream().FindPIDStream(kAACPID));
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->GetStreamType(), SPL::StreamKind_Unhandled);
    EXPECT_EQ(audio->GetStreamType(), SPL::StreamKind_MPEG4AudioSL);
    EXPECT_EQ(video->GetStreamKind(), 0u);
    EXPECT_EQ(video->GetESDescriptor().ES_ID, kAVCESID);
    EXPECT_TRUE(video->DetectAll(false));

    for (SPL_TS::TSStreamPIDSL* s : {video, audio}) {
        SPL_PS::PSPESStreamSL* es = s->GetSLStream();
        ASSERT_NE(es, nullptr);
        const SPL::StreamIdentifier& id = es->GetStreamId();
        EXPECT_EQ(id.program, 1u);
        EXPECT_EQ(id.streamId, 0xE0);
        EXPECT_EQ(id.pid, s->GetPID());
        EXPECT_EQ(id.pidMode, 1);
        EXPECT_EQ(es->GetSLConfig().timeStampLength, 33);
        // Only the SL stream is left: the placeholders of the first pass
        // are gone.
        EXPECT_TRUE(s->GetProgramStream().GetDetectors().empty());
        ASSERT_EQ(s->GetProgramStream().GetStreams().size(), 1u);
        EXPECT_EQ(s->GetProgramStream().GetStreams().begin()->second, es);
    }

    // Every SL packet's payload behind its SL header.
    Bytes units;
    for (const Bytes& u : fx.videoUnits) units.insert(units.end(), u.begin(), u.end());
    EXPECT_EQ(run->recorder.records.at(kAVCPID).payload, units);
    Bytes frames;
    for (const Bytes& f : fx.audioFrames) frames.insert(frames.end(), f.begin(), f.end());
    EXPECT_EQ(run->recorder.records.at(kAACPID).payload, frames);
    EXPECT_EQ(run->recorder.records.at(kAVCPID).headers.size(), fx.videoUnits.size());
}

TEST(TSStreamPIDSLTest, EmbeddedParsersSeeTheSlicesAndTheFrames) {
    const Fixture fx = Build();
    const auto run = TSTest::RunDemux(fx.source);
    auto* video = dynamic_cast<SPL_TS::TSStreamPIDSL*>(run->Stream().FindPIDStream(kAVCPID));
    auto* audio = dynamic_cast<SPL_TS::TSStreamPIDSL*>(run->Stream().FindPIDStream(kAACPID));
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    StateCounter<SPL_H264::H264Stream> slices;
    StateCounter<SPL_AAC::AACStream> adts;
    auto* h264 = dynamic_cast<SPL_H264::H264Stream*>(video->GetSLStream()->GetElementaryStream());
    auto* aac = dynamic_cast<SPL_AAC::AACStream*>(audio->GetSLStream()->GetElementaryStream());
    ASSERT_NE(h264, nullptr);
    ASSERT_NE(aac, nullptr);
    h264->AddListener(&slices);
    aac->AddListener(&adts);
    // A second run over the source with the parsers listened to; the
    // parameter sets of the configuration make the first slice parse.
    run->loop->Reset();
    TSTest::FeedLoop(*run->loop, fx.source);
    run->loop->Close();
    EXPECT_EQ(slices.counts[SPL_H264::H264State_Slice], static_cast<int>(fx.slices));
    EXPECT_EQ(adts.counts[SPL_AAC::AACStreamState_ADTSFrame], static_cast<int>(fx.audioFrames.size()));
    // The composition time of the last packet, from its SL header.
    EXPECT_EQ(video->GetSLStream()->GetCompositionTime(),
              SPL_PS::PSPESStreamSL::TimeStampTo100ns(90000 + (fx.videoUnits.size() - 1) * 3600, 90000));
}

TEST(TSStreamPIDSLTest, SLPIDBeforeItsObjectDescriptorGetsNoStream) {
    Fixture fx = Build();
    // Without the section packets the ES descriptors stay unknown.
    Bytes withoutOD;
    for (size_t at = 0; at + 188 <= fx.source.size(); at += 188) {
        const uint16_t pid = static_cast<uint16_t>((fx.source[at + 1] & 0x1F) << 8 | fx.source[at + 2]);
        if (pid != kODPID) withoutOD.insert(withoutOD.end(), fx.source.begin() + at, fx.source.begin() + at + 188);
    }
    TSTest::DemuxRun run;
    TSTest::FeedLoop(*run.loop, withoutOD);
    EXPECT_EQ(run.Stream().FindPIDStream(kAVCPID), nullptr);
    EXPECT_EQ(run.Stream().FindPIDStream(kAACPID), nullptr);
    EXPECT_TRUE(run.Stream().GetPIDStreams().empty());
    EXPECT_FALSE(run.Stream().AllStreamsFound(false));
    EXPECT_FALSE(run.Stream().DetectAll(true));
}

}  // namespace
