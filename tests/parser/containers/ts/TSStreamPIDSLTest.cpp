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
#include "tests/parser/containers/ts/TSDemuxTestSupport.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using TSTest::Bytes;

constexpr uint16_t kPMTPID = 0x0100;
constexpr uint16_t kODPID = 0x0101;
constexpr uint16_t kAACPID = 0x0102;
constexpr uint16_t kAVCPID = 0x0103;
constexpr uint16_t kODESID = 0x0065;
constexpr uint16_t kAACESID = 0x0101;
constexpr uint16_t kAVCESID = 0x0201;
// ISO/IEC 14496 SL-packetised stream.
constexpr uint8_t kSLStreamId = 0xFA;

Bytes SLDescriptor(uint16_t esId) { return {0x1E, 0x02, static_cast<uint8_t>(esId >> 8), static_cast<uint8_t>(esId)}; }

// The SL packet header under MPEG4Test::kSLConfigExplicit: start and end
// flags, the random access flag, no DTS, a 33-bit CTS; 38 bits in 5 bytes.
Bytes SLHeader(uint64_t cts, bool randomAccess) {
    uint64_t bits = (uint64_t{0b11} << 3) | (randomAccess ? 0b100 : 0) | 0b01;
    bits = (bits << 33) | (cts & ((uint64_t{1} << 33) - 1));
    bits <<= 2;  // 38 bits, padded to 40
    Bytes out(5);
    for (int i = 0; i < 5; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * (4 - i)));
    return out;
}

struct Nal {
    Bytes bytes;
    uint8_t type() const { return bytes.empty() ? 0 : bytes[0] & 0x1F; }
};

// The NAL units of an Annex B stream, without their start codes.
std::vector<Nal> SplitAnnexB(const Bytes& es) {
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= es.size(); ++i) {
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<Nal> nals;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : es.size();
        while (end > starts[k] && es[end - 1] == 0) --end;  // the zero of a 4-byte start code
        nals.push_back({Bytes(es.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                              es.begin() + static_cast<std::ptrdiff_t>(end))});
    }
    return nals;
}

// The ADTS frames of an AAC stream.
std::vector<Bytes> SplitADTS(const Bytes& es) {
    std::vector<Bytes> frames;
    for (size_t at = 0; at + 7 <= es.size();) {
        const size_t length = (size_t{es[at + 3]} & 3) << 11 | size_t{es[at + 4]} << 3 | es[at + 5] >> 5;
        if (length < 7 || at + length > es.size()) break;
        frames.emplace_back(es.begin() + static_cast<std::ptrdiff_t>(at),
                            es.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return frames;
}

Bytes PESOf(const Bytes& payload, uint64_t pts) {
    PSTest::PesFields f;
    f.streamId = kSLStreamId;
    f.pts = pts;
    f.payload = payload;
    return PSTest::PesPacket(f);
}

struct Fixture {
    Bytes source;
    Bytes sps, pps;
    std::vector<Bytes> videoUnits;  // the SL payloads: length-prefixed NAL units
    std::vector<Bytes> audioFrames;
    size_t slices = 0;
};

Fixture Build() {
    Fixture fx;
    const auto real = TSTest::RunDemux(TestData::ReadFile("h264_aac.ts"));
    const std::vector<Nal> nals = SplitAnnexB(real->recorder.records.at(0x100).payload);
    fx.audioFrames = SplitADTS(real->recorder.records.at(0x101).payload);
    // Access units begin at access unit delimiters; the parameter sets go
    // into the decoder configuration.
    Bytes unit;
    for (const Nal& nal : nals) {
        if (nal.type() == 7 && fx.sps.empty()) fx.sps = nal.bytes;
        if (nal.type() == 8 && fx.pps.empty()) fx.pps = nal.bytes;
        if (nal.type() == 9) {
            if (!unit.empty()) fx.videoUnits.push_back(unit);
            unit.clear();
            continue;
        }
        if (nal.type() == 7 || nal.type() == 8) continue;
        if (nal.type() == 1 || nal.type() == 5) ++fx.slices;
        const uint32_t n = static_cast<uint32_t>(nal.bytes.size());
        unit.insert(unit.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                 static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        unit.insert(unit.end(), nal.bytes.begin(), nal.bytes.end());
    }
    if (!unit.empty()) fx.videoUnits.push_back(unit);

    const Bytes sl = MPEG4Test::kSLConfigExplicit;
    const Bytes iod =
        MPEG4Test::IOD(MPEG4Test::ES(kODESID, MPEG4Test::Join({MPEG4Test::DecoderConfig(0x01, 1, {}), sl})));
    const Bytes ods = MPEG4Test::Join(
        {MPEG4Test::OD(1, MPEG4Test::ES(kAACESID, MPEG4Test::Join({MPEG4Test::AACDecoderConfig(), sl}))),
         MPEG4Test::OD(
             2,
             MPEG4Test::ES(kAVCESID,
                           MPEG4Test::Join({MPEG4Test::DecoderConfig(
                                                0x21, 4, MPEG4Test::Framed(0x05, MPEG4Test::AVCRecord(fx.sps, fx.pps))),
                                            sl})))});
    const Bytes pmt = TSTest::PMTSection(1, kAVCPID, iod,
                                         {{0x13, kODPID, SLDescriptor(kODESID)},
                                          {0x12, kAACPID, SLDescriptor(kAACESID)},
                                          {0x12, kAVCPID, SLDescriptor(kAVCESID)}});
    const Bytes section =
        TSTest::Section(0x05, kODESID, 0, MPEG4Test::Join({SLHeader(0, true), MPEG4Test::Framed(0x01, ods)}));
    uint8_t c0 = 0, c1 = 0, c2 = 0, cAudio = 0, cVideo = 0;
    std::vector<Bytes> packets = TSTest::PacketizeSection(0, TSTest::PATSection(1, {{1, kPMTPID}}), c0);
    for (const Bytes& p : TSTest::PacketizeSection(kPMTPID, pmt, c1)) packets.push_back(p);
    for (const Bytes& p : TSTest::PacketizeSection(kODPID, section, c2)) packets.push_back(p);
    const size_t count = std::max(fx.videoUnits.size(), fx.audioFrames.size());
    for (size_t i = 0; i < count; ++i) {
        const uint64_t time = 90000 + i * 3600;
        if (i < fx.videoUnits.size()) {
            const Bytes payload = MPEG4Test::Join({SLHeader(time, i == 0), fx.videoUnits[i]});
            for (const Bytes& p : TSTest::PacketizePES(kAVCPID, PESOf(payload, time), cVideo)) packets.push_back(p);
        }
        if (i < fx.audioFrames.size()) {
            const Bytes payload = MPEG4Test::Join({SLHeader(time, true), fx.audioFrames[i]});
            for (const Bytes& p : TSTest::PacketizePES(kAACPID, PESOf(payload, time), cAudio)) packets.push_back(p);
        }
    }
    fx.source = TSTest::Concat(packets);
    return fx;
}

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
