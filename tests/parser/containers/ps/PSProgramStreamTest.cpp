// The program-stream container: routing by stream identifier, placeholders
// for new stream ids and for the entries of a stream map, private streams,
// what it tells its listeners, and real program streams from detection to
// the streams it builds and copies.

#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/StreamKind.h"

#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using PSTest::Bytes;
using Loop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                  SPL_PS::PSProgramStream>;

// Appends the parts in the order given, which becomes the order of the packets in the stream.
Bytes Join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Without a pts the packet carries no time stamps; the fields not set here keep the defaults of
// PesFields.
Bytes Pes(uint8_t streamId, const Bytes& payload, std::optional<uint64_t> pts = std::nullopt) {
    PSTest::PesFields fields;
    fields.streamId = streamId;
    fields.pts = pts;
    fields.payload = payload;
    return PSTest::PesPacket(fields);
}

const Bytes kPack = PSTest::PackHeader(1000, 0, 5000);
// Goes behind the last packet of an input. The scanner does not test a prefix with 34 bytes or
// fewer left, so a short packet at the very end would be missed without it. 0xFF cannot form a
// start code.
const Bytes kTail(64, 0xFF);

// The chunk size of 2^30 bytes is far above the sources used here, so chunk limits play no part in
// these tests.
void FeedWhole(Loop& loop, const Bytes& source) {
    PSTest::Feed(loop, source, [] { return size_t{1} << 30; });
}

// Builds the key the container's maps are searched with. The pid mode, the last argument of Set,
// is 0, which selects the classification by plain program stream ids.
SPL::StreamIdentifier Id(uint8_t streamId, uint8_t substreamId = 0) {
    SPL::StreamIdentifier id;
    id.Set(0, streamId, substreamId, 0, 0);
    return id;
}

// The container's states in order.
struct StateLog : SPL::BaseNotify {
    std::vector<uint32_t> states;
    void OnEvent(SPL::StreamStateHelper* helper) override {
        auto* container = dynamic_cast<SPL_PS::PSProgramStream*>(helper);
        // A failed ASSERT leaves only this function, not the test. The state is then missing from
        // the log, and the comparison at the end of the test fails as well.
        ASSERT_NE(container, nullptr);
        states.push_back(container->GetState());
        // The event of a stream map carries the parsed map alone: position, data and size are
        // empty, so a listener must take what it needs from GetHeader.
        if (container->GetState() == SPL_PS::ProgramStreamState_StreamMap) {
            const auto* event = dynamic_cast<const SPL_PS::MapEvent*>(container->GetEvent());
            ASSERT_NE(event, nullptr);
            EXPECT_NE(event->GetHeader(), nullptr);
            EXPECT_EQ(event->GetPosition(), 0u);
            EXPECT_EQ(event->GetData(), nullptr);
            EXPECT_EQ(event->GetSize(), 0u);
        }
    }
};

TEST(PSProgramStreamTest, AFirstVideoPacketGetsAPlaceholderOfMPEGVideo) {
    Loop loop;
    SPL_PS::PSProgramStream& ps = loop.GetStream();
    StateLog log;
    ps.AddListener(&log);
    FeedWhole(loop, Join({kPack, Pes(0xE0, Bytes(100, 0x11), 9000), kTail}));
    // One packet with an unknown stream id is enough to make a placeholder, but not a stream:
    // streams come from CreateDetectedStreams, which this test does not call.
    ASSERT_EQ(ps.GetDetectors().size(), 1u);
    SPL_PS::PSStreamDetector* placeholder = ps.GetDetectors().begin()->second;
    EXPECT_EQ(placeholder->GetExpectedKind(), SPL::StreamKind_MPEGVideo);
    EXPECT_EQ(ps.GetCurrentStream(), placeholder);
    EXPECT_EQ(ps.FindStream(Id(0xE0)), placeholder);
    EXPECT_TRUE(ps.GetStreams().empty());
    // The placeholder received the packet's payload.
    EXPECT_EQ(placeholder->GetDetectionBuffer().GetDataSize(), 100);
    // Pack, PES header; the current stream was none before and stays
    // unannounced when the placeholder is made.
    EXPECT_EQ(log.states, (std::vector<uint32_t>{SPL_PS::ProgramStreamState_PackHeader,
                                                 SPL_PS::ProgramStreamState_PESHeader}));
}

TEST(PSProgramStreamTest, TheKindEachStreamIdSuggests) {
    struct Case {
        uint8_t streamId;
        uint8_t pidMode;
        uint32_t kind;
    };
    // The pid mode changes the outcome for the same id: 0xEA is MPEG video in mode 0 and VC-1 in
    // mode 1, and the private and padding ids turn from their own kinds to Unknown. The rows with
    // mode 0 include both ends of the video and audio ranges, 0xE0 to 0xEF and 0xC0 to 0xDF.
    const Case cases[] = {
        {0xE0, 0, SPL::StreamKind_MPEGVideo},      {0xEF, 0, SPL::StreamKind_MPEGVideo},
        {0xC0, 0, SPL::StreamKind_MPEGAudio},      {0xDF, 0, SPL::StreamKind_MPEGAudio},
        {0xBD, 0, SPL::StreamKind_PrivateStream1}, {0xBF, 0, SPL::StreamKind_PrivateStream2},
        {0xBE, 0, SPL::StreamKind_Padding},        {0xEA, 0, SPL::StreamKind_MPEGVideo},
        {0xEA, 1, SPL::StreamKind_VC1},            {0xBD, 1, SPL::StreamKind_Unknown},
        {0xBF, 1, SPL::StreamKind_Unknown},        {0xBE, 1, SPL::StreamKind_Unknown},
        {0xFA, 0, SPL::StreamKind_Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.streamId) << " pid mode " << int(c.pidMode));
        // A fresh container for each row keeps the count of one child below free of placeholders
        // from earlier rows.
        SPL_PS::PSProgramStream ps;
        SPL::StreamIdentifier id;
        id.Set(0, c.streamId, 0, 0x100, c.pidMode);
        SPL_PS::PSStreamDetector* placeholder = ps.CreateStreamForId(id);
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->GetExpectedKind(), c.kind);
        ASSERT_EQ(ps.GetChildren().size(), 1u);
        EXPECT_EQ(ps.GetChildren()[0], placeholder);
        ps.Release();
    }
}

TEST(PSProgramStreamTest, PrivateStream1SubstreamsShareOnePlaceholderUntilDetection) {
    // The AC-3 and LPCM substreams of a real VOB: both reach the one
    // placeholder of 0xBD, then each its own stream.
    const Bytes source = TestData::ReadFile("mpeg2_ac3_lpcm.vob");
    Loop loop;
    SPL_PS::PSProgramStream& ps = loop.GetStream();
    FeedWhole(loop, source);
    ASSERT_EQ(ps.GetDetectors().size(), 3u);  // 0xBD, padding and 0xE0
    // Found with substream id 0, although the packets carry 0x80 and 0xA0: until detection the
    // placeholder stands for all of 0xBD and tells the substreams apart inside.
    SPL_PS::PSStreamDetector* bd = ps.GetDetectors().at(Id(0xBD));
    EXPECT_EQ(bd->GetSubstreamDetectors().size(), 2u);
    // Detection has to run first, since CreateDetectedStreams builds from what the placeholders
    // found. Afterwards the placeholders are gone and 0xBD has become two streams, which with 0xE0
    // makes three.
    EXPECT_TRUE(ps.DetectAll(true));
    ps.CreateDetectedStreams();
    EXPECT_TRUE(ps.GetDetectors().empty());
    ASSERT_EQ(ps.GetStreams().size(), 3u);
    EXPECT_NE(dynamic_cast<const SPL_AC3::AC3StreamDescriptor*>(ps.GetStreams().at(Id(0xBD, 0x80))->GetDescriptor()),
              nullptr);
    EXPECT_NE(dynamic_cast<const SPL_LPCM::LPCMStreamDescriptor*>(ps.GetStreams().at(Id(0xBD, 0xA0))->GetDescriptor()),
              nullptr);
    EXPECT_NE(dynamic_cast<const SPL_VES::VESStreamDetector*>(ps.GetStreams().at(Id(0xE0))->GetDescriptor()), nullptr);
    // Later packets of each substream reach its stream.
    SPL_PS::PSPESStream* ac3 = ps.GetStreams().at(Id(0xBD, 0x80));
    // Starts the same source again from its beginning. Reset leaves the built streams registered,
    // so the second pass finds them instead of making new placeholders.
    loop.Reset();
    FeedWhole(loop, source);
    ASSERT_EQ(ps.GetDetectors().size(), 1u);  // padding, which builds nothing
    EXPECT_TRUE(ps.GetDetectors().begin()->first.IsPadding());
    // The same pointer as before the second pass shows that the stream was used again and not
    // replaced.
    EXPECT_EQ(ps.GetStreams().at(Id(0xBD, 0x80)), ac3);
}

TEST(PSProgramStreamTest, AStreamRegisteredWholeGetsEverySubstream) {
    Loop loop;
    SPL_PS::PSProgramStream& ps = loop.GetStream();
    // Substream id 0 registers the stream for the whole of 0xBD. The null descriptor means that no
    // detection result stands behind it.
    auto* whole = new SPL_PS::PSPESStream(Id(0xBD), nullptr);
    ps.AddStream(whole);
    PSTest::PayloadCollector collector;
    whole->AddListener(&collector);
    // The first payload byte of each packet is its substream id, 0x80 and then 0x81. Without the
    // whole stream these packets would lead to a placeholder.
    FeedWhole(loop, Join({kPack, Pes(0xBD, {0x80, 1, 0, 1, 0xAA}), Pes(0xBD, {0x81, 1, 0, 1, 0xBB}), kTail}));
    EXPECT_TRUE(ps.GetDetectors().empty());
    // Each header keeps the substream id of its own packet even though one stream receives both.
    ASSERT_EQ(collector.headers.size(), 2u);
    EXPECT_EQ(collector.headers[0].substreamId, 0x80);
    EXPECT_EQ(collector.headers[1].substreamId, 0x81);
}

TEST(PSProgramStreamTest, PrivateStream2KeepsItsFirstPayloadByteAsSubstream) {
    Loop loop;
    SPL_PS::PSProgramStream& ps = loop.GetStream();
    // These packets have no optional header, so the first payload byte sits at byte 6 and is read
    // as the substream id: 0x00 and then 0x01.
    const Bytes first = Join({kPack, PSTest::PlainPesPacket(0xBF, Bytes{0x00, 1, 2, 3}),
                              PSTest::PlainPesPacket(0xBF, Bytes{0x01, 4, 5, 6}), kTail});
    FeedWhole(loop, first);
    // Both packets reach the one placeholder, which has the first packet's
    // substream id.
    ASSERT_EQ(ps.GetDetectors().size(), 1u);
    SPL_PS::PSStreamDetector* placeholder = ps.GetDetectors().begin()->second;
    EXPECT_EQ(placeholder->GetStreamId().substreamId, 0x00);
    EXPECT_EQ(placeholder->GetExpectedKind(), SPL::StreamKind_PrivateStream2);
    EXPECT_TRUE(ps.DetectAll(true));
    ps.CreateDetectedStreams();
    // The stream takes over the id of the placeholder, and with it the substream id of the first
    // packet. Before detection the second packet shared the placeholder; from here on it no longer
    // matches.
    ASSERT_EQ(ps.GetStreams().size(), 1u);
    EXPECT_EQ(ps.GetStreams().begin()->first.substreamId, 0x00);
    // A packet with another first byte then gets a placeholder of its own.
    loop.Reset();
    // Of the same two packets, the one with 0x00 now goes to the built stream and the one with
    // 0x01 finds nothing registered.
    FeedWhole(loop, first);
    ASSERT_EQ(ps.GetDetectors().size(), 1u);
    EXPECT_EQ(ps.GetDetectors().begin()->second->GetStreamId().substreamId, 0x01);
}

TEST(PSProgramStreamTest, PaddingGetsAPlaceholderThatBuildsNothing) {
    Loop loop;
    SPL_PS::PSProgramStream& ps = loop.GetStream();
    FeedWhole(loop, Join({kPack, PSTest::PlainPesPacket(0xBE, Bytes(200, 0xFF)), kPack,
                          PSTest::PlainPesPacket(0xBE, Bytes(200, 0xFF)), kTail}));
    // The second padding packet finds the placeholder of the first, so repeated padding does not
    // pile up placeholders.
    ASSERT_EQ(ps.GetDetectors().size(), 1u);
    EXPECT_EQ(ps.GetDetectors().begin()->second->GetExpectedKind(), SPL::StreamKind_Padding);
    EXPECT_TRUE(ps.DetectAll(true));
    ps.CreateDetectedStreams();
    EXPECT_TRUE(ps.GetStreams().empty());
    // The placeholder has left the children too, although no stream took its place.
    EXPECT_TRUE(ps.GetChildren().empty());
}

TEST(PSProgramStreamTest, AStreamMapMakesPlaceholdersOfTheKindsItGives) {
    Loop loop;
    SPL_PS::PSProgramStream& ps = loop.GetStream();
    StateLog log;
    ps.AddListener(&log);
    const Bytes aac = {0x1C, 0x00};  // MPEG-4 audio descriptor
    const Bytes map = PSTest::ProgramStreamMap(
        1, {}, {{0x1B, 0xE0, {}}, {0x11, 0xC0, aac}, {0x06, 0xBD, {}}, {0x99, 0xFA, {}}});
    FeedWhole(loop, Join({kPack, map, kTail}));
    // Four entries give three placeholders: the one with stream type 0x99 on id 0xFA is passed
    // over.
    ASSERT_EQ(ps.GetDetectors().size(), 3u);
    // The classification of a video stream id does not read its stream_type;
    // the video detectors tell H.264 from the payload.
    EXPECT_EQ(ps.GetDetectors().at(Id(0xE0))->GetExpectedKind(), SPL::StreamKind_MPEGVideo);
    // Here the map entry decides: by its id alone, 0xC0 would be expected to hold MPEG audio.
    EXPECT_EQ(ps.GetDetectors().at(Id(0xC0))->GetExpectedKind(), SPL::StreamKind_AACLATM);
    EXPECT_EQ(ps.GetDetectors().at(Id(0xBD))->GetExpectedKind(), SPL::StreamKind_PrivateStream1);
    // The placeholders are made without a state of their own, so a listener learns of them only
    // through the StreamMap state.
    EXPECT_EQ(log.states, (std::vector<uint32_t>{SPL_PS::ProgramStreamState_PackHeader,
                                                 SPL_PS::ProgramStreamState_StreamMap}));
    // A second map finds them and makes none.
    std::vector<const void*> before;
    // The container iterates in the order of the ids, so equal vectors mean the same placeholder
    // for each id.
    for (const auto& [id, placeholder] : ps.GetDetectors()) {
        before.push_back(placeholder);
    }
    FeedWhole(loop, Join({kPack, map, kTail}));
    std::vector<const void*> after;
    for (const auto& [id, placeholder] : ps.GetDetectors()) {
        after.push_back(placeholder);
    }
    EXPECT_EQ(before, after);
    // The first video packet goes to the map's placeholder.
    FeedWhole(loop, Join({kPack, Pes(0xE0, Bytes(50, 0x22)), kTail}));
    // The packet was routed to the placeholder that the map had made, which is now the current
    // stream.
    EXPECT_EQ(ps.GetCurrentStream(), ps.GetDetectors().at(Id(0xE0)));
}

TEST(PSProgramStreamTest, RoutingTellsOfTheCurrentStreamAndOfAddedStreams) {
    Loop loop;
    SPL_PS::PSProgramStream& ps = loop.GetStream();
    auto* video = new SPL_PS::PSPESStream(Id(0xE0), nullptr);
    auto* audio = new SPL_PS::PSPESStream(Id(0xC0), nullptr);
    StateLog log;
    ps.AddListener(&log);
    ps.AddStream(video);
    ps.AddStream(audio);
    ps.AddStream(nullptr);
    // Adding a stream makes it the current one, so audio, added last, is current before the first
    // packet. The null passed to AddStream changes nothing.
    EXPECT_EQ(ps.GetCurrentStream(), audio);
    // There is no pack header in front, so the log holds only what adding and routing tell.
    FeedWhole(loop, Join({Pes(0xE0, Bytes(10, 1)), Pes(0xE0, Bytes(10, 1)), Pes(0xC0, Bytes(10, 1)), kTail}));
    using S = SPL_PS::E_ProgramStreamState;
    // The first 0xE0 packet switches from audio to video and is told as PESHeader, then
    // CurrentChanged. The second stays with video and gives PESHeader alone. The 0xC0 packet
    // switches back and gives both again. The ignored null adds no third StreamAdded.
    EXPECT_EQ(log.states, (std::vector<uint32_t>{S::ProgramStreamState_StreamAdded, S::ProgramStreamState_StreamAdded,
                                                 S::ProgramStreamState_PESHeader, S::ProgramStreamState_CurrentChanged,
                                                 S::ProgramStreamState_PESHeader, S::ProgramStreamState_PESHeader,
                                                 S::ProgramStreamState_CurrentChanged}));
    // Reset forgets the current stream, not the streams.
    loop.Reset();
    EXPECT_EQ(ps.GetCurrentStream(), nullptr);
    EXPECT_EQ(ps.GetStreams().size(), 2u);
    // A stream released on its own leaves the map.
    audio->Release();
    // The released stream takes itself out of the container, so its id can no longer be found and
    // only the video stream is left.
    EXPECT_EQ(ps.GetStreams().size(), 1u);
    EXPECT_EQ(ps.FindStream(Id(0xC0)), nullptr);
    // Other events are refused; continuation bytes without a current stream
    // are passed over.
    SPL::BaseEvent other;
    // A plain BaseEvent is neither a pack, PES, system header nor map event.
    SPL::ConsumeInfo info;
    EXPECT_FALSE(ps.OnEvent(&other, &info));
    // Reset has cleared the current stream, so nobody receives these bytes. The call still returns
    // true, which counts them as dealt with instead of as an error.
    EXPECT_TRUE(ps.OnData(0, kTail.data(), 10, &info, false));
}

// Each pack header is told once, in any chunking: the container consumes
// the headers it does not pass on, so the last one of an input does not
// come back with the next.
TEST(PSProgramStreamTest, EachPackHeaderIsToldOnce) {
    for (const char* file : {"dvd_ac3_lpcm_mp2.dvd.mpg", "mpeg2_ac3_lpcm.vob", "psmap_h264_mp2.mpg"}) {
        SCOPED_TRACE(file);
        const Bytes source = TestData::ReadFile(file);
        size_t packs = 0;
        // Counts the pack starts byte by byte, independently of the scanner under test. The limit
        // of 5 bytes is there because IsPackStart reads byte 4 as well.
        for (size_t i = 0; i + 5 <= source.size(); ++i) {
            packs += SPL_PS::PSPackHeader::IsPackStart(source.data() + i) ? 1 : 0;
        }
        // Different seeds put the chunk borders in different places, so pack headers are cut at
        // varying points. A header told twice or lost at a border would change the count.
        for (uint32_t seed : {1u, 2u, 3u}) {
            Loop loop;
            StateLog log;
            loop.GetStream().AddListener(&log);
            PSTest::Feed(loop, source, PSTest::RandomChunks(seed, 4000));
            EXPECT_EQ(std::count(log.states.begin(), log.states.end(), SPL_PS::ProgramStreamState_PackHeader),
                      static_cast<long>(packs));
            // find returns 0 only when the name begins with "psmap", so the one file with a stream
            // map must report it exactly once and the others not at all.
            const long maps = std::string(file).find("psmap") == 0 ? 1 : 0;
            EXPECT_EQ(std::count(log.states.begin(), log.states.end(), SPL_PS::ProgramStreamState_StreamMap), maps);
        }
    }
}

// The number of picture headers the embedded MPEG video parser of a stream
// reports.
struct PictureCounter : SPL::BaseNotify {
    int pictures = 0;
    // Counts a call only when the helper is a VESStream in its picture header state. Calls from
    // other helpers or in other states are ignored, so one counter can listen to several streams.
    void OnEvent(SPL::StreamStateHelper* helper) override {
        auto* stream = dynamic_cast<SPL_VES::VESStream*>(helper);
        if (stream != nullptr && stream->GetState() == SPL_VES::VESStatePictureHdr) {
            ++pictures;
        }
    }
};

TEST(PSProgramStreamTest, RealStreamsFromDetectionToCopiedStreams) {
    struct Case {
        const char* file;
        // The key is the pair of stream id and substream id. The substream id is 0 except for
        // private stream 1, where each substream becomes a stream of its own.
        std::map<std::pair<uint8_t, uint8_t>, const char*> streams;  // descriptor class of each
    };
    const Case cases[] = {
        {"mpeg2_ac3_lpcm.vob", {{{0xE0, 0}, "ves"}, {{0xBD, 0x80}, "ac3"}, {{0xBD, 0xA0}, "lpcm"}}},
        {"dvd_ac3_lpcm_mp2.dvd.mpg",
         {{{0xE0, 0}, "ves"}, {{0xBD, 0x80}, "ac3"}, {{0xBD, 0xA0}, "lpcm"}, {{0xC0, 0}, "aes"}, {{0xBF, 0}, "none"}}},
        {"h264_ac3.vob", {{{0xE2, 0}, "h264"}, {{0xBD, 0x80}, "ac3"}}},
        {"mpeg4_mp2.vob", {{{0xE0, 0}, "mpeg4"}, {{0xC0, 0}, "aes"}}},
        // The library builds no DTS substream stream: the demultiplexer's
        // callbacks do.
        {"dvd_dts.vob", {{{0xE0, 0}, "ves"}}},
        {"psmap_h264_mp2.mpg", {{{0xE0, 0}, "h264"}, {{0xC0, 0}, "aes"}}},
    };
    // Names the descriptor by its run-time class, trying one after the other. A null descriptor
    // gives "none", as expected for private stream 2, and a class not listed gives "other", which
    // no row expects.
    auto classOf = [](const SPL::BaseStreamDetector* d) -> std::string {
        if (d == nullptr) return "none";
        if (dynamic_cast<const SPL_VES::VESStreamDetector*>(d)) return "ves";
        if (dynamic_cast<const SPL_AES::AESStreamDescriptor*>(d)) return "aes";
        if (dynamic_cast<const SPL_AC3::AC3StreamDescriptor*>(d)) return "ac3";
        if (dynamic_cast<const SPL_LPCM::LPCMStreamDescriptor*>(d)) return "lpcm";
        if (dynamic_cast<const SPL_H264::H264StreamDescriptor*>(d)) return "h264";
        if (dynamic_cast<const SPL_MPEG4::MPEG4StreamDescriptor*>(d)) return "mpeg4";
        return "other";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes source = TestData::ReadFile(c.file);
        auto loop = std::make_unique<Loop>();
        SPL_PS::PSProgramStream& ps = loop->GetStream();
        PSTest::Feed(*loop, source, PSTest::RandomChunks(99, 5000));
        // The whole source has been fed by now, so detection works on all the payload that the
        // placeholders gathered.
        EXPECT_TRUE(ps.DetectAll(true));
        ps.CreateDetectedStreams();
        std::map<std::pair<uint8_t, uint8_t>, const char*> found;
        for (const auto& [id, stream] : ps.GetStreams()) {
            // The key in the map and the id held by the stream have to agree, as routing goes by
            // the key.
            EXPECT_TRUE(id.Equals(stream->GetStreamId()));
            const std::string name = classOf(stream->GetDescriptor());
            const auto expected = c.streams.find({id.streamId, id.substreamId});
            // Has to come before expected is dereferenced. A stream that no row expects ends the
            // whole test here, including the files that follow.
            ASSERT_NE(expected, c.streams.end()) << std::hex << int(id.streamId) << "/" << int(id.substreamId);
            EXPECT_EQ(name, expected->second);
            found[{id.streamId, id.substreamId}] = expected->second;
        }
        // The loop above rejects streams that are not expected; comparing the sizes catches those
        // that are missing. Both together show that the two sets are the same.
        EXPECT_EQ(found.size(), c.streams.size());

        // A second loop over the same source with copies of the streams
        // parses the video as the first would.
        auto second = std::make_unique<Loop>();
        // The copies go into the second container before any input does, so its packets find
        // registered streams from the start and need no detection.
        ps.CreateStreams(second->GetStream());
        // For dvd_ac3_lpcm_mp2.dvd.mpg this must reach four of five streams, because 0xBF has no
        // descriptor to copy from.
        size_t copies = 0;
        PictureCounter pictures;
        for (const auto& [id, stream] : second->GetStream().GetStreams()) {
            // A copy does not take the descriptor along. What it needs for parsing is in its
            // elementary stream, which may also be null.
            EXPECT_EQ(stream->GetDescriptor(), nullptr);
            if (SPL::BaseStream* es = stream->GetElementaryStream()) {
                EXPECT_TRUE(es->GetStreamId().Equals(id));
                if (auto* video = dynamic_cast<SPL_VES::VESStream*>(es)) {
                    // Attached before the second feed; pictures parsed earlier would be missing
                    // from the count.
                    video->AddListener(&pictures);
                }
            }
            ++copies;
        }
        // Plain streams without descriptor (private stream 2) are not copied.
        EXPECT_EQ(copies, c.streams.size() - (c.streams.count({0xBF, 0}) ? 1 : 0));
        // Seed and chunk limit differ from the first pass, so the chunk borders are not those
        // under which the streams were detected.
        PSTest::Feed(*second, source, PSTest::RandomChunks(7, 3000));
        second->Close();
        // Only the stream ids that were not copied get placeholders.
        for (const auto& [id, placeholder] : second->GetStream().GetDetectors()) {
            // Private stream 1 can be left over for the DTS file, whose substream has no stream to
            // copy. Video or audio ids here would mean that a copy was not found by routing.
            EXPECT_TRUE(id.IsPadding() || id.IsPrivateStream2() || id.IsPrivateStream1()) << int(id.streamId);
        }
        // The count is asked first, so that operator[] adds no empty entry for the files without
        // 0xE0. H.264 and MPEG-4 streams are left out, since the counter reacts to MPEG video
        // only.
        if (found.count({0xE0, 0}) && std::string(found[{0xE0, 0}]) == "ves") {
            EXPECT_EQ(pictures.pictures, 25);
        }
    }
}

}  // namespace
