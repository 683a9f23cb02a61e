// PID streams over hand-made transport packets: PES packets rebuilt from
// transport payloads and handed to the PID's program stream, the kinds its
// placeholders expect, cut PES headers, payloads without a PES start, and
// the program stream's identifiers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "parser/containers/ts/TSProgramStream.h"
#include "parser/containers/ts/TSStreamPID.h"
#include "parser/framework/StreamKind.h"
#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ts/TSDemuxTestSupport.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using TSTest::Bytes;

constexpr uint16_t kPMTPID = 0x1000;
// Serves as both the PCR PID and the elementary PID in the PMTs built here.
constexpr uint16_t kPID = 0x100;

// Neighbouring bytes differ by 7 modulo 256, so the pattern has no two zeros in a row and cannot
// imitate a 00 00 01 start code. It repeats only after 256 bytes, which makes lost or shifted
// bytes show up in a comparison. Pattern(3, 1) is 1, 8, 15.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
    return out;
}

Bytes PSI(uint8_t streamType, const Bytes& esDescriptors = {}) {
    // Continuity counters run per PID, so the PAT and the PMT each have their own. Both start at 0
    // on every call.
    uint8_t c0 = 0, c1 = 0;
    std::vector<Bytes> packets = TSTest::PacketizeSection(0, TSTest::PATSection(1, {{1, kPMTPID}}), c0);
    for (const Bytes& p :
         TSTest::PacketizeSection(kPMTPID, TSTest::PMTSection(1, kPID, {}, {{streamType, kPID, esDescriptors}}), c1)) {
        packets.push_back(p);
    }
    return TSTest::Concat(packets);
}

// Without a pts or dts the corresponding header field is left out, which changes the header length
// the cut tests count on: 14 bytes with a PTS, 19 with both time stamps.
Bytes Pes(uint8_t streamId, const Bytes& payload, std::optional<uint64_t> pts = std::nullopt,
          std::optional<uint64_t> dts = std::nullopt, bool unbounded = false) {
    PSTest::PesFields f;
    f.streamId = streamId;
    f.pts = pts;
    f.dts = dts;
    f.payload = payload;
    f.unbounded = unbounded;
    return PSTest::PesPacket(f);
}

// One pass over the source, recording from the first packet on.
std::unique_ptr<TSTest::DemuxRun> SinglePass(const Bytes& source, bool noPSI = false) {
    auto run = std::make_unique<TSTest::DemuxRun>();
    run->recorder.source = &source;
    run->recorder.recording = true;
    run->Stream().SetNoPSIMode(noPSI);
    TSTest::FeedLoop(*run->loop, source);
    return run;
}

// Null covers two cases: the PID has no stream, or its stream is not of the listening class.
TSTest::ListenedPIDStream* PIDStream(TSTest::DemuxRun& run, uint16_t pid) {
    return dynamic_cast<TSTest::ListenedPIDStream*>(run.Stream().FindPIDStream(pid));
}

// The transport stream spares the per-packet calls to the library's PID
// streams (their defaults do nothing); a PID stream of its own still gets
// them (TSTransportStreamTest's recording stream).
TEST(TSStreamPIDTest, TakesOnlyThePESPayloads) {
    SPL_TS::TSStreamPID stream(kPID, 1, 0x02, 0);
    EXPECT_FALSE(stream.TakesPacketCalls());
    TSTest::RecordingPIDStream recording(kPID, 1, 0x02, 0);
    EXPECT_TRUE(recording.TakesPacketCalls());
}

// The 14-byte header and 400 bytes of payload make 414 bytes. Two transport payloads of 184 hold
// 368, so a third packet is needed for the remaining 46.
TEST(TSStreamPIDTest, PESPacketOverThreeTransportPacketsIsOnePacketOfTheProgramStream) {
    const Bytes payload = Pattern(400, 3);
    uint8_t counter = 0;
    const std::vector<Bytes> packets = TSTest::PacketizePES(kPID, Pes(0xE0, payload, 90000), counter);
    ASSERT_EQ(packets.size(), 3u);
    const Bytes psi = PSI(0x02);
    const auto run = SinglePass(TSTest::Join({psi, TSTest::Concat(packets)}));
    const TSTest::PIDRecord& r = run->recorder.records.at(kPID);
    ASSERT_EQ(r.headers.size(), 1u);
    // The position is that of the PES start code, right behind the 4-byte transport header of the
    // first packet after the PSI.
    EXPECT_EQ(r.headers[0].position, psi.size() + 4);
    EXPECT_EQ(r.headers[0].pts, 90000u);
    EXPECT_EQ(r.payload, payload);
    EXPECT_EQ(r.misplaced, 0u);
}

TEST(TSStreamPIDTest, ProgramStreamNamesItsStreamsByThePID) {
    uint8_t counter = 0;
    const Bytes source =
        TSTest::Join({PSI(0x02), TSTest::Concat(TSTest::PacketizePES(kPID, Pes(0xE3, Pattern(50, 1)), counter))});
    const auto run = SinglePass(source);
    TSTest::ListenedPIDStream* s = PIDStream(*run, kPID);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetProgramStream().GetPID(), kPID);
    const auto& detectors = s->GetProgramStream().GetDetectors();
    // Patterned payload gives a detector nothing to recognise, so the stream is still a
    // placeholder here and its identifier is read from there.
    ASSERT_EQ(detectors.size(), 1u);
    const SPL::StreamIdentifier& id = detectors.begin()->second->GetStreamId();
    EXPECT_EQ(id.program, 1u);
    EXPECT_EQ(id.pid, kPID);
    EXPECT_EQ(id.pidMode, 1);
    EXPECT_EQ(id.streamId, 0xE3);
    EXPECT_EQ(detectors.begin()->second->GetExpectedKind(), SPL::StreamKind_MPEGVideo);

    // An identifier holding just a stream id and a substream id: completing it must fill in the
    // program, PID and PID mode and leave those two as they were.
    SPL::StreamIdentifier other;
    other.Set(0, 0xC0, 0x12, 0, 0);
    s->GetProgramStream().CompleteStreamId(other);
    EXPECT_EQ(other.program, 1u);
    EXPECT_EQ(other.pid, kPID);
    EXPECT_EQ(other.pidMode, 1);
    EXPECT_EQ(other.streamId, 0xC0);
    EXPECT_EQ(other.substreamId, 0x12);
}

// One row of the decision table. A streamType of 0 stands for a PID without PSI, a forcedKind of 0
// for no kind imposed from outside.
struct KindCase {
    const char* name;
    uint8_t streamId;
    uint8_t streamType;
    uint32_t forcedKind;
    uint32_t expected;
};

class TSProgramStreamKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(TSProgramStreamKindTest, ExpectedKind) {
    const KindCase& c = GetParam();
    EXPECT_EQ(SPL_TS::TSProgramStream::ExpectedKind(c.streamId, c.streamType, c.forcedKind), c.expected);
}

// The rows fix the order of precedence: a forced kind wins over the stream type, and a known
// stream type wins over the stream id. Type 0x02 on audio id 0xC0 therefore gives MPEG video,
// while type 0x06 decides nothing and leaves 0xE5 to mean video. Ids 0xBF and 0xFC without a type
// give no kind at all.
INSTANTIATE_TEST_SUITE_P(Cases, TSProgramStreamKindTest,
                         ::testing::Values(KindCase{"h264TypeOverVideoId", 0xE0, 0x1B, 0, SPL::StreamKind_H264},
                                           KindCase{"vc1Type", 0xFD, 0xEA, 0, SPL::StreamKind_VC1},
                                           KindCase{"forcedOverEverything", 0xBD, 0x80, SPL::StreamKind_BluRayLPCM,
                                                    SPL::StreamKind_BluRayLPCM},
                                           KindCase{"mpeg2Type", 0xC0, 0x02, 0, SPL::StreamKind_MPEGVideo},
                                           KindCase{"mpegAudioType", 0xE0, 0x04, 0, SPL::StreamKind_MPEGAudio},
                                           KindCase{"adtsType", 0xBD, 0x0F, 0, SPL::StreamKind_AACADTS},
                                           KindCase{"mpeg4Type", 0xE0, 0x10, 0, SPL::StreamKind_MPEG4Video},
                                           KindCase{"ac3Type", 0xC0, 0x81, 0, SPL::StreamKind_AC3},
                                           KindCase{"unknownTypeKeepsTheId", 0xE5, 0x06, 0, SPL::StreamKind_MPEGVideo},
                                           KindCase{"noPSIAudio", 0xC0, 0, 0, SPL::StreamKind_MPEGAudio},
                                           KindCase{"noPSIPrivate1", 0xBD, 0, 0, SPL::StreamKind_AC3},
                                           KindCase{"noPSIPrivate2", 0xBF, 0, 0, SPL::StreamKind_Unknown},
                                           KindCase{"noPSIMetadata", 0xFC, 0, 0, SPL::StreamKind_Unknown}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST(TSStreamPIDTest, PlaceholdersExpectTheKindOfThePMTEntry) {
    // stream_type 0x06 with an AC-3 descriptor: kind 3 from the PMT.
    uint8_t counter = 0;
    const Bytes source = TSTest::Join(
        {PSI(0x06, {0x6A, 0x00}), TSTest::Concat(TSTest::PacketizePES(kPID, Pes(0xBD, Pattern(60, 2)), counter))});
    const auto run = SinglePass(source);
    const TSTest::ListenedPIDStream* s = PIDStream(*run, kPID);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetStreamKind(), SPL::StreamKind_AC3);
    // The stream id 0xBD alone would suggest AC-3 too, as the noPSIPrivate1 row shows. The forced
    // kind is what proves that the descriptor in the PMT was used.
    EXPECT_EQ(s->GetProgramStream().GetForcedKind(), SPL::StreamKind_AC3);
    EXPECT_EQ(s->GetProgramStream().GetStreamType(), 0x06);
    ASSERT_EQ(s->GetProgramStream().GetDetectors().size(), 1u);
    EXPECT_EQ(s->GetProgramStream().GetDetectors().begin()->second->GetExpectedKind(), SPL::StreamKind_AC3);
}

TEST(TSStreamPIDTest, NoPSIStrayPIDsWithoutADetectableStreamIdGetNoPlaceholder) {
    // Many PIDs of PES packets no detector can recognise, and one video PID.
    std::vector<Bytes> packets;
    // 64 PIDs, 0x200 to 0x23F, each with its own continuity counter that runs on over three PES
    // packets.
    for (uint16_t pid = 0x200; pid < 0x240; ++pid) {
        uint8_t counter = 0;
        for (int i = 0; i < 3; ++i) {
            for (const Bytes& p : TSTest::PacketizePES(pid, Pes(0xFC, Pattern(500, 9)), counter)) packets.push_back(p);
        }
    }
    uint8_t counter = 0;
    for (const Bytes& p : TSTest::PacketizePES(kPID, Pes(0xE0, Pattern(500, 4)), counter)) packets.push_back(p);
    const auto run = SinglePass(TSTest::Concat(packets), true);
    // The 64 stray PIDs and the video PID: 0x40 + 1. Without PSI a PID stream is made for the
    // strays as well; what they lack is a placeholder.
    EXPECT_EQ(run->Stream().GetPIDStreams().size(), 0x41u);
    for (const auto& [pid, stream] : run->Stream().GetPIDStreams()) {
        auto* s = dynamic_cast<TSTest::ListenedPIDStream*>(stream);
        ASSERT_NE(s, nullptr);
        // No PID stream keeps a block buffer.
        EXPECT_EQ(s->GetBuffer().GetCapacity(), 0u) << pid;
        EXPECT_EQ(s->GetProgramStream().GetDetectors().size(), pid == kPID ? 1u : 0u) << pid;
    }
    // With no placeholder to take them, the packets of a stray PID leave no record, while the
    // video payload arrives in full.
    EXPECT_EQ(run->recorder.records.count(0x200), 0u);
    EXPECT_EQ(run->recorder.records.at(kPID).payload, Pattern(500, 4));
}

TEST(TSStreamPIDTest, PESHeaderCutByItsPacketIsCompletedFromTheNext) {
    const Bytes payload = Pattern(300, 5);
    const Bytes pes = Pes(0xE0, payload, 123456, 120000);  // a 19-byte header
    // The argument is the adaptation field length, which leaves 183 - field bytes for the PES
    // packet. The first packet thus ends after 1, 2, 3, 5, 12 or 18 of the 19 header bytes: inside
    // the start code, before the stream id, inside the packet length, inside the PTS, and one byte
    // short of the DTS end.
    for (const int field : {183 - 1, 183 - 2, 183 - 3, 183 - 5, 183 - 12, 183 - 18}) {
        SCOPED_TRACE(field);
        uint8_t counter = 0;
        const std::vector<Bytes> packets = TSTest::PacketizePES(kPID, pes, counter, field);
        const Bytes psi = PSI(0x02);
        const auto run = SinglePass(TSTest::Join({psi, TSTest::Concat(packets)}));
        const TSTest::PIDRecord& r = run->recorder.records.at(kPID);
        ASSERT_EQ(r.headers.size(), 1u);
        // The header is reported where it began, in the first packet, although it was completed
        // from the second. Behind the 4-byte transport header come the adaptation length byte and
        // the field itself: for field = 182 that is offset 187, the last byte of the packet.
        EXPECT_EQ(r.headers[0].position, psi.size() + 4 + static_cast<size_t>(field) + 1);
        EXPECT_EQ(r.headers[0].pts, 123456u);
        EXPECT_EQ(r.headers[0].dts, 120000u);
        EXPECT_EQ(r.payload, payload);
        EXPECT_EQ(r.misplaced, 0u);
    }
}

TEST(TSStreamPIDTest, HeaderWithoutOptionalFieldsCutBeforeItsStreamId) {
    // private_stream_2 has a 6-byte header; only its first two bytes are in
    // the first packet.
    const Bytes payload = Pattern(250, 9);
    uint8_t counter = 0;
    const std::vector<Bytes> packets = TSTest::PacketizePES(kPID, PSTest::PlainPesPacket(0xBF, payload), counter, 181);
    const Bytes psi = PSI(0x02);
    const auto run = SinglePass(TSTest::Join({psi, TSTest::Concat(packets)}));
    const TSTest::PIDRecord& r = run->recorder.records.at(kPID);
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].streamId, 0xBF);
    // The adaptation field takes 181 bytes plus its length byte, so the two header bytes start at
    // offset 186 of the packet.
    EXPECT_EQ(r.headers[0].position, psi.size() + 4 + 182);
    EXPECT_EQ(r.payload, payload);
    EXPECT_EQ(r.misplaced, 0u);
}

TEST(TSStreamPIDTest, CutHeaderIsDroppedAtAGapOrANewUnitStart) {
    // With a PTS alone the header is 14 bytes long; the first packet below ends after 6 of them.
    const Bytes pes = Pes(0xE0, Pattern(300, 5), 123456);
    uint8_t counter = 0;
    std::vector<Bytes> cut = TSTest::PacketizePES(kPID, pes, counter, 183 - 6);
    // A gap: the counter jumps before the packet that completes the header.
    Bytes gap = cut[1];
    // The low four bits of the fourth byte are the continuity counter. 5 comes where 1 is due, and
    // the upper bits stay as they were.
    gap[3] = static_cast<uint8_t>((gap[3] & 0xF0) | 5);
    const Bytes next = Pes(0xE0, Pattern(100, 8), 777);
    // Continues from the 5 of the altered packet, so the next PES packet does not itself come
    // behind a gap.
    counter = 6;
    const std::vector<Bytes> after = TSTest::PacketizePES(kPID, next, counter);
    const auto run = SinglePass(TSTest::Join({PSI(0x02), cut[0], gap, TSTest::Concat(after)}));
    const TSTest::PIDRecord& r = run->recorder.records.at(kPID);
    // One header, that of the second PES packet: joining the 6 pending bytes to the packet behind
    // the gap would have produced another with PTS 123456.
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].pts, 777u);
    EXPECT_EQ(r.payload, Pattern(100, 8));

    // A new unit start while the header is pending.
    counter = 0;
    cut = TSTest::PacketizePES(kPID, pes, counter, 183 - 6);
    const std::vector<Bytes> restart = TSTest::PacketizePES(kPID, next, counter);
    // Of the first PES packet only the opening 6 header bytes are fed. They must not be put in
    // front of the new unit, whose own header is complete.
    const auto run2 = SinglePass(TSTest::Join({PSI(0x02), cut[0], TSTest::Concat(restart)}));
    ASSERT_EQ(run2->recorder.records.at(kPID).headers.size(), 1u);
    EXPECT_EQ(run2->recorder.records.at(kPID).payload, Pattern(100, 8));
}

TEST(TSStreamPIDTest, UnitStartWithoutPESHeaderEndsTheCurrentPacket) {
    uint8_t counter = 0;
    // An unbounded PES packet gives no length to end it, so it takes in continuation payload until
    // another unit start closes it.
    std::vector<Bytes> packets = TSTest::PacketizePES(kPID, Pes(0xE0, Pattern(100, 1), 1000, {}, true), counter);
    // Garbage that starts a unit, then its continuation.
    TSTest::PacketSpec garbage;
    garbage.pid = kPID;
    garbage.unitStart = true;
    garbage.counter = counter++;
    // Fills the whole 184-byte payload and begins 40 47 4E, which is no PES start code.
    garbage.data = Pattern(184, 0x40);
    packets.push_back(TSTest::BuildPacket(garbage));
    garbage.unitStart = false;
    // The counter runs on, so the continuation is not dropped for a gap: it has to be dropped
    // because the unit before it opened no PES packet.
    garbage.counter = counter++;
    packets.push_back(TSTest::BuildPacket(garbage));
    for (const Bytes& p : TSTest::PacketizePES(kPID, Pes(0xE0, Pattern(60, 2), 2000, {}, true), counter)) {
        packets.push_back(p);
    }
    const auto run = SinglePass(TSTest::Join({PSI(0x02), TSTest::Concat(packets)}));
    const TSTest::PIDRecord& r = run->recorder.records.at(kPID);
    ASSERT_EQ(r.headers.size(), 2u);
    // The 368 garbage bytes are in neither packet: the first ended at the bad unit start and the
    // second begins at its own header.
    EXPECT_EQ(r.payload, TSTest::Join({Pattern(100, 1), Pattern(60, 2)}));
}

TEST(TSStreamPIDTest, PayloadBeforeTheFirstUnitStartIsDropped) {
    // A capture that begins in the middle of a PES packet: this payload has no header in front of
    // it that it could belong to.
    TSTest::PacketSpec tail;
    tail.pid = kPID;
    tail.data = Pattern(184, 0x11);
    uint8_t counter = 1;
    const auto run =
        SinglePass(TSTest::Join({PSI(0x02), TSTest::BuildPacket(tail),
                                 TSTest::Concat(TSTest::PacketizePES(kPID, Pes(0xE0, Pattern(30, 3), 5), counter))}));
    EXPECT_EQ(run->recorder.records.at(kPID).payload, Pattern(30, 3));
}

TEST(TSStreamPIDTest, ResetDropsAPendingHeaderAndKeepsTheStreams) {
    const Bytes pes = Pes(0xE0, Pattern(300, 5), 123456);
    uint8_t counter = 0;
    const std::vector<Bytes> cut = TSTest::PacketizePES(kPID, pes, counter, 183 - 6);
    // Only the first packet is fed, so the pass ends with 6 header bytes waiting. The PID stream
    // exists already, as the PMT announced it.
    const auto run = SinglePass(TSTest::Join({PSI(0x02), cut[0]}));
    ASSERT_NE(PIDStream(*run, kPID), nullptr);
    run->loop->Reset();
    // The rest of the cut header after the reset is no PES start.
    TSTest::FeedLoop(*run->loop, TSTest::Join({PSI(0x02), cut[1], cut[2]}));
    // The counters of cut[1] and cut[2] follow on from cut[0], so a header that survived the reset
    // would be completed here and leave a record.
    EXPECT_EQ(run->recorder.records.count(kPID), 0u);
    EXPECT_NE(PIDStream(*run, kPID), nullptr);
}

TEST(TSStreamPIDTest, DetectionOfThePIDIsThatOfItsProgramStream) {
    const auto run = TSTest::RunDemux(TestData::ReadFile("h264_aac.ts"));
    // Holds for every PID stream of the file: once detection is through, a placeholder has been
    // replaced by exactly one real stream.
    for (const auto& [pid, stream] : run->Stream().GetPIDStreams()) {
        const auto* s = dynamic_cast<const TSTest::ListenedPIDStream*>(stream);
        ASSERT_NE(s, nullptr);
        // The placeholders are gone; their streams parse the payload.
        EXPECT_TRUE(s->GetProgramStream().GetDetectors().empty()) << pid;
        ASSERT_EQ(s->GetProgramStream().GetStreams().size(), 1u) << pid;
        const SPL_PS::PSPESStream* es = s->GetProgramStream().GetStreams().begin()->second;
        // The descriptor is checked before it is used, so a stream without one ends the test with
        // a failure instead of a null access.
        ASSERT_NE(es->GetDescriptor(), nullptr);
        EXPECT_TRUE(es->GetDescriptor()->IsDetected());
    }
}

}  // namespace

namespace {

// A PMT update that adds an audio PID while the video goes on: the new PID
// gets a stream from the new version and its packets are delivered; the
// video stream is the same object throughout.
TEST(TSStreamPIDTest, PMTVersionChangeAddsAStreamWhileTheOthersGoOn) {
    // One continuity counter per PID. They run on across the PMT change and the split into two
    // sources, so no gap is seen in the video.
    uint8_t pat = 0, pmt = 0, video = 0, audio = 0;
    std::vector<Bytes> packets = TSTest::PacketizeSection(0, TSTest::PATSection(1, {{1, kPMTPID}}), pat);
    for (const Bytes& p : TSTest::PacketizeSection(kPMTPID, TSTest::PMTSection(1, kPID, {}, {{0x02, kPID, {}}}), pmt)) {
        packets.push_back(p);
    }
    // 14 header bytes and 200 of payload take two transport packets. With the PAT and the PMT in
    // front, the first PES packet ends with packet 4, where the sources are split below.
    for (const Bytes& p : TSTest::PacketizePES(kPID, Pes(0xE0, Pattern(200, 1), 1000), video)) packets.push_back(p);
    // Audio on 0x101 before it is announced: not delivered.
    for (const Bytes& p : TSTest::PacketizePES(0x101, Pes(0xC0, Pattern(90, 7), 1500), audio)) packets.push_back(p);
    // The last argument is the version number. The new version lists the video entry unchanged and
    // adds the audio PID.
    const Bytes v1 = TSTest::PMTSection(1, kPID, {}, {{0x02, kPID, {}}, {0x03, 0x101, {}}}, 1);
    for (const Bytes& p : TSTest::PacketizeSection(kPMTPID, v1, pmt)) packets.push_back(p);
    for (const Bytes& p : TSTest::PacketizePES(kPID, Pes(0xE0, Pattern(200, 2), 4600), video)) packets.push_back(p);
    for (const Bytes& p : TSTest::PacketizePES(0x101, Pes(0xC0, Pattern(90, 8), 5100), audio)) packets.push_back(p);

    auto run = std::make_unique<TSTest::DemuxRun>();
    // Unlike in SinglePass, the recorder gets no source to refer to, because the packets arrive in
    // two separate buffers.
    run->recorder.recording = true;
    TSTest::ListenedTransportStream& ts = run->Stream();
    // Two sources, split where the first video PES packet ends (the second
    // source's positions start at 0 again).
    TSTest::FeedLoop(*run->loop, TSTest::Concat(std::vector<Bytes>(packets.begin(), packets.begin() + 4)));
    // Remembered as a pointer, so that the comparison after the second source shows the same
    // object and not an equal one made anew.
    const SPL_TS::TSStreamPIDBase* videoStream = ts.FindPIDStream(kPID);
    ASSERT_NE(videoStream, nullptr);
    TSTest::FeedLoop(*run->loop, TSTest::Concat(std::vector<Bytes>(packets.begin() + 4, packets.end())));

    EXPECT_EQ(ts.FindPIDStream(kPID), videoStream);
    ASSERT_NE(ts.FindPIDStream(0x101), nullptr);
    EXPECT_EQ(ts.FindPIDStream(0x101)->GetStreamKind(), SPL::StreamKind_MPEGAudio);
    EXPECT_EQ(ts.FindProgramPMT(1)->GetVersionNumber(), 1);
    EXPECT_EQ(run->recorder.records.at(kPID).payload, TSTest::Join({Pattern(200, 1), Pattern(200, 2)}));
    // The audio packet with PTS 1500 came before version 1 of the PMT and is not recorded; the one
    // with 5100 came after it and is the first delivered.
    ASSERT_EQ(run->recorder.records.at(0x101).headers.size(), 1u);
    EXPECT_EQ(run->recorder.records.at(0x101).headers[0].pts, 5100u);
    EXPECT_EQ(run->recorder.records.at(0x101).payload, Pattern(90, 8));
}

}  // namespace
