// The transport-stream object over hand-made packets: continuity, PCRs,
// routing to PID streams, PID-stream creation from PMTs and without PSI,
// detection completion, state notifications, reset and release.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/ts/TSTransportStream.h"
#include "parser/framework/StreamKind.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"

namespace {

using TSTest::BuildPacket;
using TSTest::Bytes;
using TSTest::PacketSpec;
using TSTest::PIDCall;

// kVideoPID also serves as the PCR PID in the PMTs that PMT() builds.
constexpr uint16_t kPMTPID = 0x1000;
constexpr uint16_t kVideoPID = 0x100;
constexpr uint16_t kAudioPID = 0x101;

// The counter is the continuity counter of the section's packets. A second table on the same PID
// in one run has to continue the sequence, or it would be taken for a duplicate and dropped.
Bytes PAT(const std::vector<TSTest::ProgramRecord>& programs, uint8_t counter = 0) {
    return TSTest::Concat(TSTest::SectionPackets(0, TSTest::PATSection(1, programs), counter));
}

// Gives the PMT no program descriptors. Tests of a changed table raise version, while tests of a
// plain repeat raise counter alone.
Bytes PMT(uint16_t program, const std::vector<TSTest::ESRecord>& streams, uint8_t version = 0, uint8_t counter = 0,
          uint16_t pid = kPMTPID) {
    return TSTest::Concat(
        TSTest::SectionPackets(pid, TSTest::PMTSection(program, kVideoPID, {}, streams, version), counter));
}

// PAT (program 1 on kPMTPID) and a PMT with MPEG-2 video and MPEG audio.
Bytes StandardPSI() {
    // The PAT comes first because it names the PID on which the PMT is to be expected.
    return TSTest::Join({PAT({{1, kPMTPID}}), PMT(1, {{0x02, kVideoPID, {}}, {0x03, kAudioPID, {}}})});
}

// 184 bytes fill a 188-byte packet that has no adaptation field.
Bytes Payload(uint8_t fill, size_t n = 184) { return Bytes(n, fill); }

Bytes Pkt(uint16_t pid, uint8_t counter, bool unitStart = false, Bytes data = Payload(0xAB)) {
    PacketSpec s;
    s.pid = pid;
    s.counter = counter;
    s.unitStart = unitStart;
    s.data = std::move(data);
    return BuildPacket(s);
}

// A transport stream run over whole sources through its parse loop.
struct TSRun {
    std::unique_ptr<TSTest::TSLoop> loop = std::make_unique<TSTest::TSLoop>();
    TSTest::TransportStateRecorder states;

    // The listener is added before the first Feed, so the recorded states begin with the first
    // packet.
    TSRun() { Stream().AddListener(&states); }
    TSTest::RecordingTransportStream& Stream() { return loop->GetStream(); }
    void Feed(const Bytes& source) { TSTest::FeedLoop(*loop, source); }
    TSTest::RecordingPIDStream* Recorder(uint16_t pid) { return Stream().Recorder(pid); }
};

TEST(TSTransportStreamTest, PMTCreatesOneStreamPerSupportedEntry) {
    TSRun run;
    run.Feed(
        TSTest::Join({PAT({{1, kPMTPID}}), PMT(1, {{0x02, kVideoPID, {}}, {0x03, kAudioPID, {}}, {0x05, 0x102, {}}})}));
    // Streams are made in the order of the PMT entries, and the unsupported 0x05 entry leaves no
    // trace in the list.
    ASSERT_EQ(run.Stream().created, (std::vector<uint16_t>{kVideoPID, kAudioPID}));
    const TSTest::RecordingPIDStream* video = run.Recorder(kVideoPID);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetProgramNumber(), 1);
    EXPECT_EQ(video->GetStreamType(), 0x02);
    EXPECT_EQ(video->GetStreamKind(), SPL::StreamKind_MPEGVideo);
    EXPECT_EQ(run.Recorder(kAudioPID)->GetStreamKind(), SPL::StreamKind_MPEGAudio);
    EXPECT_EQ(run.Recorder(0x102), nullptr);  // stream_type 0x05: private sections
}

TEST(TSTransportStreamTest, PacketsAndPayloadsReachTheirPIDStream) {
    TSRun run;
    const Bytes psi = StandardPSI();
    PacketSpec start;
    start.pid = kVideoPID;
    start.unitStart = true;
    start.field = true;
    start.flags = 0x40;  // random_access_indicator
    start.data = Payload(0x11, 100);
    run.Feed(TSTest::Join({psi, BuildPacket(start), Pkt(kVideoPID, 1, false, Payload(0x22))}));

    const TSTest::RecordingPIDStream* video = run.Recorder(kVideoPID);
    ASSERT_NE(video, nullptr);
    // Three calls per packet: the packet itself, its payload, and then a Start or Continue call
    // chosen by the unit-start flag.
    ASSERT_EQ(video->calls.size(), 6u);
    // Positions count from the start of the fed source, so the first video packet lies right
    // behind the PSI packets.
    const uint64_t first = psi.size();
    const std::vector<PIDCall::Kind> kinds = {PIDCall::Packet, PIDCall::Payload, PIDCall::Start,
                                              PIDCall::Packet, PIDCall::Payload, PIDCall::Continue};
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(video->calls[i].kind, kinds[i]) << i;
    EXPECT_EQ(video->calls[0].position, first);
    EXPECT_EQ(video->calls[0].size, 188u);
    EXPECT_TRUE(video->calls[0].unitStartOrRandomAccess);
    // 4 header bytes and an 84-byte adaptation field before 100 payload bytes.
    EXPECT_EQ(video->calls[2].position, first + 88);
    EXPECT_EQ(video->calls[2].bytes, Payload(0x11, 100));
    EXPECT_TRUE(video->calls[2].unitStartOrRandomAccess);
    EXPECT_FALSE(video->calls[2].discontinuity);
    // The second packet has no adaptation field, so its payload starts right after the 4 header
    // bytes.
    EXPECT_EQ(video->calls[5].position, first + 188 + 4);
    EXPECT_EQ(video->calls[5].bytes, Payload(0x22));
    EXPECT_TRUE(run.Recorder(kAudioPID)->calls.empty());
}

// The table of continuity cases: counters of two packets of one PID.
struct ContinuityCase {
    const char* name;
    uint8_t first;
    uint8_t second;
    bool secondHasPayload;
    uint8_t secondFlags;  // adaptation-field flags of the second packet
    size_t secondCalls;   // calls the PID stream receives for the second packet
    bool discontinuity;   // on its payload calls
};

class TSTransportStreamContinuityTest : public ::testing::TestWithParam<ContinuityCase> {};

TEST_P(TSTransportStreamContinuityTest, SecondPacket) {
    const ContinuityCase& c = GetParam();
    TSRun run;
    PacketSpec second;
    second.pid = kVideoPID;
    second.counter = c.second;
    second.payload = c.secondHasPayload;
    // An adaptation field is needed to carry flags, and also when there is no payload, since a
    // packet has to contain at least one of the two.
    second.field = c.secondFlags != 0 || !c.secondHasPayload;
    second.flags = c.secondFlags;
    second.data = Payload(0x33, 100);
    run.Feed(TSTest::Join({StandardPSI(), Pkt(kVideoPID, c.first, true), BuildPacket(second)}));
    const TSTest::RecordingPIDStream* video = run.Recorder(kVideoPID);
    ASSERT_NE(video, nullptr);
    // The PMT made the stream: the first packet gives three calls.
    ASSERT_EQ(video->calls.size(), 3 + c.secondCalls);
    // Starts behind the first packet's three calls. Packet calls are left out because the expected
    // value in the table describes payload calls.
    for (size_t i = 3; i < video->calls.size(); ++i) {
        if (video->calls[i].kind != PIDCall::Packet) {
            EXPECT_EQ(video->calls[i].discontinuity, c.discontinuity) << i;
        }
    }
}

// Three calls mean the packet was passed on in full, one means just the Packet call, and zero
// means it was dropped. The counter advances modulo 16, so 15 then 0 is in order. It does not
// advance on a packet without payload, so 7 then 7 is no duplicate there. Flag 0x80 is the
// discontinuity indicator: it keeps a repeated counter from being dropped, yet 7 then 8 is still
// reported as in order.
INSTANTIATE_TEST_SUITE_P(Cases, TSTransportStreamContinuityTest,
                         ::testing::Values(ContinuityCase{"next", 3, 4, true, 0, 3, false},
                                           ContinuityCase{"wraps", 15, 0, true, 0, 3, false},
                                           ContinuityCase{"jump", 3, 5, true, 0, 3, true},
                                           ContinuityCase{"duplicate", 7, 7, true, 0, 0, false},
                                           ContinuityCase{"adaptationOnlyRepeat", 7, 7, false, 0, 1, false},
                                           // The stream declares the repeat: a fresh start, not a copy.
                                           ContinuityCase{"declaredRepeat", 7, 7, true, 0x80, 3, true},
                                           ContinuityCase{"declaredJump", 7, 2, true, 0x80, 3, true},
                                           ContinuityCase{"declaredInOrder", 7, 8, true, 0x80, 3, false}),
                         [](const ::testing::TestParamInfo<ContinuityCase>& info) { return info.param.name; });

TEST(TSTransportStreamTest, DuplicateIsDroppedBeforeItsPCRIsReported) {
    TSRun run;
    PacketSpec withPCR;
    withPCR.pid = kVideoPID;
    withPCR.counter = 4;
    withPCR.field = true;
    withPCR.flags = 0x10;
    // The largest base that fits 33 bits, with the largest extension. The expected PCR is base *
    // 300 + extension = 2576980377599, far beyond 32 bits, so a truncated calculation would show.
    withPCR.pcrBase = (uint64_t{1} << 33) - 1;
    withPCR.pcrExtension = 299;
    withPCR.data = Payload(0x44, 50);
    // Counter 4 follows 3 in order, and the identical third packet is the duplicate. A single
    // recorded PCR shows that the duplicate check comes before PCR reporting.
    run.Feed(TSTest::Join({StandardPSI(), Pkt(kVideoPID, 3, true), BuildPacket(withPCR), BuildPacket(withPCR)}));
    ASSERT_EQ(run.Stream().pcrs.size(), 1u);
    EXPECT_EQ(run.Stream().pcrs[0], ((uint64_t{1} << 33) - 1) * 300 + 299);
}

// The PCR PID of a program may carry no elementary stream, so the report must not depend on a PID
// stream. A base of 90000 gives 90000 * 300 = 27000000, one second of the 27 MHz clock.
TEST(TSTransportStreamTest, PCROnAPIDWithoutStreamIsReported) {
    TSRun run;
    PacketSpec pcrOnly;
    pcrOnly.pid = 0x1FF;
    pcrOnly.payload = false;
    pcrOnly.field = true;
    pcrOnly.flags = 0x10;
    pcrOnly.pcrBase = 90000;
    run.Feed(TSTest::Join({StandardPSI(), BuildPacket(pcrOnly)}));
    ASSERT_EQ(run.Stream().pcrs, (std::vector<uint64_t>{90000u * 300}));
}

TEST(TSTransportStreamTest, PacketBeforeItsPMTGetsNoStreamAndNoContinuityRecord) {
    TSRun run;
    // The PAT alone does not say what kVideoPID carries, so the packet behind it finds no stream.
    Bytes source = TSTest::Join({PAT({{1, kPMTPID}}), Pkt(kVideoPID, 5, true)});
    run.Feed(source);
    EXPECT_EQ(run.Recorder(kVideoPID), nullptr);

    // Counter 5 again after the PMT: no record was kept, so no duplicate.
    run.Feed(TSTest::Join({PMT(1, {{0x02, kVideoPID, {}}}), Pkt(kVideoPID, 5, true)}));
    const TSTest::RecordingPIDStream* video = run.Recorder(kVideoPID);
    ASSERT_NE(video, nullptr);
    // The PMT made the stream before the packet arrived, so the packet gives the full three calls.
    ASSERT_EQ(video->calls.size(), 3u);
    EXPECT_FALSE(video->calls[1].discontinuity);
}

// There is no PAT here and no-PSI mode is off, so nothing allows a stream for this PID. The packet
// still counts as consumed, which lets the caller move on to the next one.
TEST(TSTransportStreamTest, OnPacketIsFalseForAPIDThatCannotGetAStream) {
    SPL_TS::TSTransportStream ts;
    SPL_TS::TSTransportStreamParserConsumer consumer;
    const Bytes packet = Pkt(kVideoPID, 0, true);
    auto* event = dynamic_cast<SPL_TS::TSTransportStream::PacketEvent*>(consumer.OnHeader(0, packet.data(), 188));
    ASSERT_NE(event, nullptr);
    SPL::ConsumeInfo info;
    EXPECT_FALSE(ts.OnPacket(event, &info));
    EXPECT_EQ(info.consumed, 188);
}

TEST(TSTransportStreamTest, LazilyMadeStreamGetsOnlyTheSplitPayloadOfItsFirstPacket) {
    TSRun run;
    // The PMT arrives, but the stream's creation is refused until later.
    run.Stream().refuseCreation = true;
    run.Feed(StandardPSI());
    ASSERT_EQ(run.Recorder(kVideoPID), nullptr);
    run.Stream().refuseCreation = false;
    run.Feed(TSTest::Join({Pkt(kVideoPID, 0, true, Payload(0x55)), Pkt(kVideoPID, 1)}));
    const TSTest::RecordingPIDStream* video = run.Recorder(kVideoPID);
    ASSERT_NE(video, nullptr);
    // One Start from the packet that caused the creation, then Packet, Payload and Continue from
    // the second one.
    ASSERT_EQ(video->calls.size(), 4u);
    EXPECT_EQ(video->calls[0].kind, PIDCall::Start);
    EXPECT_EQ(video->calls[0].bytes, Payload(0x55));
    EXPECT_EQ(video->calls[1].kind, PIDCall::Packet);
}

TEST(TSTransportStreamTest, NoPSIModeMakesStreamsForOrdinaryPIDsWithPayloadOnly) {
    TSRun run;
    run.Stream().SetNoPSIMode(true);
    EXPECT_TRUE(run.Stream().IsNoPSIMode());
    PacketSpec fieldOnly;
    fieldOnly.pid = 0x200;
    fieldOnly.payload = false;
    fieldOnly.field = true;
    // 0x0005 and 0x000F lie in the reserved range below 0x10, 0x1FFF is the null PID and 0x200
    // brings no payload, so none of them gets a stream. 0x0010 is the lowest PID that does.
    run.Feed(TSTest::Join({Pkt(0x0100, 0, true), Pkt(0x0005, 0, true), Pkt(0x000F, 0), Pkt(0x1FFF, 0),
                           BuildPacket(fieldOnly), Pkt(0x0010, 0)}));
    EXPECT_EQ(run.Stream().created, (std::vector<uint16_t>{0x0100, 0x0010}));
    const TSTest::RecordingPIDStream* s = run.Recorder(0x0100);
    ASSERT_NE(s, nullptr);
    // With no PMT to consult, the stream gets program 1, stream type 0 and kind 0.
    EXPECT_EQ(s->GetProgramNumber(), 1);
    EXPECT_EQ(s->GetStreamType(), 0);
    EXPECT_EQ(s->GetStreamKind(), 0u);
}

TEST(TSTransportStreamTest, WithoutNoPSIModeStrayPIDsGetNothing) {
    TSRun run;
    run.Feed(TSTest::Join({StandardPSI(), Pkt(0x0300, 0, true), Pkt(0x0300, 0, true)}));
    EXPECT_EQ(run.Recorder(0x0300), nullptr);
    // The two are the streams from the PMT; the stray PID added none.
    EXPECT_EQ(run.Stream().GetPIDStreams().size(), 2u);
}

// The argument selects the final judgement: with true, one existing PID stream is enough; with
// false, each program has to be resolved or given up. Program 2 is announced on PID 0x1001, where
// no PMT arrives.
TEST(TSTransportStreamTest, AllStreamsFoundGivesUpAProgramWhosePMTNeverComesAfterElevenRepetitions) {
    TSRun run;
    const Bytes pat = PAT({{1, kPMTPID}, {2, 0x1001}});
    run.Feed(pat);
    EXPECT_FALSE(run.Stream().AllStreamsFound(false));
    EXPECT_FALSE(run.Stream().AllStreamsFound(true));  // no PID stream yet
    // The strict check runs before each feed, so on the last pass it still fails with ten PMTs
    // received; after the eleventh it succeeds. The index also serves as continuity counter, so no
    // repetition is dropped as a duplicate.
    for (uint8_t i = 0; i < 11; ++i) {
        EXPECT_FALSE(run.Stream().AllStreamsFound(false)) << int{i};
        run.Feed(PMT(1, {{0x02, kVideoPID, {}}}, 0, i));
        EXPECT_TRUE(run.Stream().AllStreamsFound(true));
    }
    EXPECT_TRUE(run.Stream().AllStreamsFound(false));
}

TEST(TSTransportStreamTest, AllStreamsFoundWaitsForEverySupportedEntry) {
    TSRun run;
    // Leaves both entries known from the PMT but without streams, so that the packets below can
    // add the streams one at a time.
    run.Stream().refuseCreation = true;
    run.Feed(StandardPSI());
    EXPECT_FALSE(run.Stream().AllStreamsFound(false));
    run.Stream().refuseCreation = false;
    run.Feed(Pkt(kVideoPID, 0, true));
    EXPECT_FALSE(run.Stream().AllStreamsFound(false));  // audio still missing
    EXPECT_TRUE(run.Stream().AllStreamsFound(true));
    run.Feed(Pkt(kAudioPID, 0, true));
    EXPECT_TRUE(run.Stream().AllStreamsFound(false));
}

TEST(TSTransportStreamTest, AllStreamsFoundJudgesTheStreamTypeAsReceived) {
    TSRun run;
    // 0x02 is mapped to an unsupported type: no stream, yet the entry is
    // still expected.
    run.Stream().mapStreamType = [](uint8_t st, uint16_t pid) { return pid == kVideoPID ? uint8_t{0x05} : st; };
    run.Feed(StandardPSI());
    EXPECT_EQ(run.Recorder(kVideoPID), nullptr);
    // The mapping returns the audio type unchanged, so just the video entry loses its stream.
    EXPECT_NE(run.Recorder(kAudioPID), nullptr);
    EXPECT_FALSE(run.Stream().AllStreamsFound(false));
}

// With no PAT there is no list of programs to wait for, so the strict question is answered by the
// existence of one PID stream.
TEST(TSTransportStreamTest, AllStreamsFoundWithoutPATNeedsOneStream) {
    TSRun run;
    run.Stream().SetNoPSIMode(true);
    EXPECT_FALSE(run.Stream().AllStreamsFound(false));
    run.Feed(Pkt(0x0100, 0, true));
    EXPECT_TRUE(run.Stream().AllStreamsFound(false));
}

struct DetectCase {
    const char* name;
    bool videoAnswer;
    bool audioAnswer;
    bool final;
    bool expected;
};

class TSTransportStreamDetectTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(TSTransportStreamDetectTest, CombinesThePIDStreamsAnswers) {
    const DetectCase& c = GetParam();
    TSRun run;
    run.Feed(StandardPSI());
    // Both answers of a stream are set alike, so the result depends on how DetectAll combines the
    // streams and not on which answer it reads.
    run.Recorder(kVideoPID)->detectAnswer = run.Recorder(kVideoPID)->detectAnswerFinal = c.videoAnswer;
    run.Recorder(kAudioPID)->detectAnswer = run.Recorder(kAudioPID)->detectAnswerFinal = c.audioAnswer;
    EXPECT_EQ(run.Stream().DetectAll(c.final), c.expected);
    // Each stream is asked once, also when another has already answered no, so detection makes
    // progress on both in the same round.
    EXPECT_EQ(run.Recorder(kVideoPID)->detectCalls, 1);
    EXPECT_EQ(run.Recorder(kAudioPID)->detectCalls, 1);
}

// Before the end of input all streams have to be known; in the final round one known stream is
// enough, but none is still a failure.
INSTANTIATE_TEST_SUITE_P(Cases, TSTransportStreamDetectTest,
                         ::testing::Values(DetectCase{"allKnown", true, true, false, true},
                                           DetectCase{"oneUnknown", true, false, false, false},
                                           DetectCase{"oneUnknownFinal", true, false, true, true},
                                           DetectCase{"noneKnownFinal", false, false, true, false}),
                         [](const ::testing::TestParamInfo<DetectCase>& info) { return info.param.name; });

TEST(TSTransportStreamTest, DetectAllAsksNoStreamWhileProgramsAreUnresolved) {
    TSRun run;
    run.Feed(TSTest::Join({PAT({{1, kPMTPID}, {2, 0x1001}}), PMT(1, {{0x02, kVideoPID, {}}})}));
    // Program 2 has no PMT yet, so the call returns before a stream is asked. The final call
    // further down no longer waits for it.
    EXPECT_FALSE(run.Stream().DetectAll(false));
    EXPECT_EQ(run.Recorder(kVideoPID)->detectCalls, 0);
    EXPECT_TRUE(run.Stream().DetectAll(true));
}

TEST(TSTransportStreamTest, PMTVersionChangeAddsStreamsAndKeepsTheOldOnes) {
    TSRun run;
    run.Feed(StandardPSI());
    TSTest::RecordingPIDStream* video = run.Recorder(kVideoPID);
    // Version 1 marks a changed table, and counter 1 continues the PMT PID's sequence. The new
    // table drops audio and adds 0x0102.
    run.Feed(PMT(1, {{0x02, kVideoPID, {}}, {0x04, 0x0102, {}}}, 1, 1));
    EXPECT_EQ(run.Stream().created, (std::vector<uint16_t>{kVideoPID, kAudioPID, 0x0102}));
    // The same object as before: the entry that is still listed is not created anew, so its state
    // carries on.
    EXPECT_EQ(run.Recorder(kVideoPID), video);
    EXPECT_NE(run.Recorder(kAudioPID), nullptr);  // gone from the PMT, kept
    EXPECT_EQ(run.Stream().FindProgramPMT(1)->GetVersionNumber(), 1);
}

TEST(TSTransportStreamTest, StatesAreToldForPacketsPATPMTAndNewStreams) {
    TSRun run;
    run.Feed(TSTest::Join({StandardPSI(), Pkt(kVideoPID, 0, true)}));
    using S = SPL_TS::E_TransportStreamState;
    // A packet is told before what it contains. The PMT state comes after the streams it caused,
    // so a listener that reacts to it finds them in place.
    const std::vector<S> expected = {
        SPL_TS::TransportStreamState_Packet,         SPL_TS::TransportStreamState_PAT,
        SPL_TS::TransportStreamState_Packet,         SPL_TS::TransportStreamState_PIDStreamAdded,
        SPL_TS::TransportStreamState_PIDStreamAdded, SPL_TS::TransportStreamState_PMT,
        SPL_TS::TransportStreamState_Packet};
    ASSERT_EQ(run.states.States(), expected);
    EXPECT_EQ(run.states.entries[0].pid, 0);
    EXPECT_EQ(run.states.entries[2].pid, kPMTPID);
    EXPECT_EQ(run.states.entries[3].pid, kVideoPID);
    EXPECT_EQ(run.states.entries[4].pid, kAudioPID);
    // A stream-added entry carries no event, while the PMT entry does; a listener has to cope with
    // both.
    EXPECT_FALSE(run.states.entries[3].eventSet);
    EXPECT_TRUE(run.states.entries[5].eventSet);
    EXPECT_EQ(run.states.entries[5].program, 1);
    EXPECT_EQ(run.states.entries[6].pid, kVideoPID);
}

TEST(TSTransportStreamTest, RepeatedPMTIsToldAgain) {
    TSRun run;
    // Same version, next counter: the packet is no duplicate, so the table is processed a second
    // time. Listeners hear of it again, though no further stream is created.
    run.Feed(TSTest::Join({StandardPSI(), PMT(1, {{0x02, kVideoPID, {}}, {0x03, kAudioPID, {}}}, 0, 1)}));
    size_t pmts = 0;
    for (const auto& e : run.states.entries) pmts += e.state == SPL_TS::TransportStreamState_PMT;
    EXPECT_EQ(pmts, 2u);
    EXPECT_EQ(run.Stream().created.size(), 2u);
}

TEST(TSTransportStreamTest, ResetKeepsStreamsAndForgetsContinuityAndSectionPIDs) {
    TSRun run;
    run.Feed(TSTest::Join({StandardPSI(), Pkt(kVideoPID, 5, true)}));
    // Reset reaches each PID stream and drops the section PIDs, but keeps the streams and the PMT
    // already received, so packets can be routed without waiting for new PSI.
    run.loop->Reset();
    TSTest::RecordingPIDStream* video = run.Recorder(kVideoPID);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->resetCalls, 1);
    EXPECT_EQ(run.Recorder(kAudioPID)->resetCalls, 1);
    EXPECT_EQ(run.Stream().FindSectionPID(kPMTPID), nullptr);
    EXPECT_NE(run.Stream().FindProgramPMT(1), nullptr);
    // Removes the calls recorded before the reset, so the count below covers the new packet alone.
    video->calls.clear();
    // Counter 5 again: no record, so in order and passed on.
    run.Feed(Pkt(kVideoPID, 5, true));
    ASSERT_EQ(video->calls.size(), 3u);
    EXPECT_FALSE(video->calls[2].discontinuity);
}

// Both calls are forwarded to each PID stream exactly once. The recorders can still be looked up
// after Close, so closing does not remove the streams.
TEST(TSTransportStreamTest, CloseAndCreateDetectedStreamsReachEveryPIDStream) {
    TSRun run;
    run.Feed(StandardPSI());
    run.Stream().CreateDetectedStreams();
    run.loop->Close();
    for (uint16_t pid : {kVideoPID, kAudioPID}) {
        EXPECT_EQ(run.Recorder(pid)->createCalls, 1);
        EXPECT_EQ(run.Recorder(pid)->closeCalls, 1);
    }
}

TEST(TSTransportStreamTest, ReleasingAPIDStreamUnlinksItFromThePIDMap) {
    TSRun run;
    run.Feed(StandardPSI());
    TSTest::RecordingPIDStream* audio = run.Recorder(kAudioPID);
    // Audio is the current stream because it was the last one created from the PMT.
    ASSERT_EQ(run.Stream().GetCurrentPIDStream(), audio);
    // The pointer is not used after this; the checks go through the transport stream, which must
    // have dropped it from the PID map, from the current-stream slot and from its children.
    audio->Release();
    EXPECT_EQ(run.Stream().FindPIDStream(kAudioPID), nullptr);
    EXPECT_EQ(run.Stream().GetCurrentPIDStream(), nullptr);
    EXPECT_NE(run.Stream().FindPIDStream(kVideoPID), nullptr);
    EXPECT_EQ(run.Stream().GetChildren().size(), 1u);
}

TEST(TSTransportStreamTest, PIDStreamOnASectionPIDGetsTheSectionSpan) {
    TSRun run;
    // A PMT that lists its own PID as an elementary stream.
    run.Feed(TSTest::Join({PAT({{1, kPMTPID}}), PMT(1, {{0x02, kPMTPID, {}}}), PMT(1, {{0x02, kPMTPID, {}}}, 0, 1)}));
    const TSTest::RecordingPIDStream* s = run.Recorder(kPMTPID);
    ASSERT_NE(s, nullptr);
    const std::vector<PIDCall> starts = s->Of(PIDCall::Start);
    // Two PMT packets pass on this PID, yet one Start is recorded.
    ASSERT_EQ(starts.size(), 1u);
    // The span starts after the pointer_field, at the section.
    EXPECT_EQ(starts[0].bytes[0], 0x02);
    // 4 header bytes and the 1-byte pointer_field put the section at offset 5 of its packet.
    EXPECT_EQ(starts[0].position % 188, 5u);
}

// An event that is not a packet event is refused, whereas raw data is accepted without effect,
// even a null pointer with size 0.
TEST(TSTransportStreamTest, OtherEventsAreRefusedAndDataIsIgnored) {
    SPL_TS::TSTransportStream ts;
    SPL::BaseEvent other;
    SPL::ConsumeInfo info;
    EXPECT_FALSE(ts.OnEvent(&other, &info));
    EXPECT_TRUE(ts.OnData(0, nullptr, 0, &info, false));
}

TEST(TSTransportStreamTest, StridedPacketsAreConsumedWhole) {
    for (const uint32_t stride : {188u, 192u, 204u}) {
        TSTest::TSLoop loop;
        // The parser's window and the consumer's packet size have to agree with the stride before
        // feeding. The largest stride, 204, still fits the uint8_t parameter.
        loop.GetParser().SetWindow(stride);
        loop.GetConsumer().SetPacketSize(static_cast<uint8_t>(stride));
        std::vector<Bytes> packets = TSTest::SectionPackets(0, TSTest::PATSection(1, {{1, kPMTPID}}));
        for (const Bytes& p :
             TSTest::SectionPackets(kPMTPID, TSTest::PMTSection(1, kVideoPID, {}, {{0x02, kVideoPID, {}}}))) {
            packets.push_back(p);
        }
        // Counters run 0 to 3 and the first packet alone starts a unit, so a packet lost at some
        // stride would show up as a missing payload or a discontinuity.
        for (uint8_t i = 0; i < 4; ++i) packets.push_back(Pkt(kVideoPID, i, i == 0, Payload(i)));
        TSTest::FeedLoop(loop, TSTest::Lay(packets, stride), 1000);
        const TSTest::RecordingPIDStream* video = loop.GetStream().Recorder(kVideoPID);
        ASSERT_NE(video, nullptr) << stride;
        const std::vector<PIDCall> payloads = video->Of(PIDCall::Payload);
        ASSERT_EQ(payloads.size(), 4u) << stride;
        for (const PIDCall& c : payloads) EXPECT_FALSE(c.discontinuity) << stride;
        // The size passed on is the full stride, so the extra bytes of 192 and 204 are accounted
        // for and do not remain between packets.
        EXPECT_EQ(video->Of(PIDCall::Packet)[0].size, stride);
    }
}

}  // namespace

namespace {

// Two programs whose PMTs share one PID, with equal versions: each program
// gets its streams, in its own program.
TEST(TSTransportStreamTest, ProgramsSharingAPMTPIDBothGetStreams) {
    TSRun run;
    const Bytes pat = PAT({{1, kPMTPID}, {2, kPMTPID}});
    // The counters run 0 to 3 across both programs because continuity belongs to the shared PID,
    // not to the program.
    run.Feed(TSTest::Join({pat, PMT(1, {{0x02, 0x100, {}}}, 0, 0), PMT(2, {{0x02, 0x200, {}}, {0x03, 0x201, {}}}, 0, 1),
                           PMT(1, {{0x02, 0x100, {}}}, 0, 2), PMT(2, {{0x02, 0x200, {}}, {0x03, 0x201, {}}}, 0, 3)}));
    // The second round of PMTs adds no stream, and each new one is made once.
    EXPECT_EQ(run.Stream().created, (std::vector<uint16_t>{0x100, 0x200, 0x201}));
    EXPECT_EQ(run.Recorder(0x100)->GetProgramNumber(), 1);
    EXPECT_EQ(run.Recorder(0x200)->GetProgramNumber(), 2);
    EXPECT_EQ(run.Recorder(0x201)->GetProgramNumber(), 2);
    size_t pmts = 0;
    for (const auto& e : run.states.entries) pmts += e.state == SPL_TS::TransportStreamState_PMT;
    // All four PMTs are told, so alternating between two programs on one PID hides neither of
    // them.
    EXPECT_EQ(pmts, 4u);
}

}  // namespace
