// The MPEG-1 system-stream container: which stream ids get streams, its
// placeholders, what it tells its listeners, and real system streams from
// detection to the streams it builds.

#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/StreamKind.h"

#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ss/SSTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using SSTest::Bytes;
using Loop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;

// 0xFF bytes hold no start code, so nothing behind the last packet opens another header.
const Bytes kTail(64, 0xFF);

// Builds the key with which detectors and streams are looked up: just the stream id is set, the
// other four parts stay 0.
SPL::StreamIdentifier Id(uint8_t streamId) {
    SPL::StreamIdentifier id;
    id.Set(0, streamId, 0, 0, 0);
    return id;
}

Bytes Stream(const std::vector<Bytes>& packets) {
    Bytes out = SSTest::PackHeader(900, 100);
    for (const Bytes& p : packets) {
        out = SSTest::Append(out, p);
    }
    return SSTest::Append(out, kTail);
}

// The chunk size of 2^30 bytes is far beyond the hand-made sources, so each goes in as one chunk.
void FeedWhole(Loop& loop, const Bytes& source) {
    PSTest::Feed(loop, source, [] { return size_t{1} << 30; });
}

// Notes the state during each call, as a look at the stream afterwards would show just the last
// one. The cast to a reference throws if the caller is not an SSSystemStream.
struct StateLog : SPL::BaseNotify {
    std::vector<uint32_t> states;
    void OnEvent(SPL::StreamStateHelper* helper) override {
        states.push_back(dynamic_cast<SPL_SS::SSSystemStream&>(*helper).GetState());
    }
};

TEST(SSSystemStreamTest, OnlyVideoAndAudioStreamIdsGetPlaceholders) {
    Loop loop;
    SPL_SS::SSSystemStream& ss = loop.GetStream();
    StateLog log;
    ss.AddListener(&log);
    // Stream ids 0xBD and 0xBE get no placeholder, yet their packet headers are told like the
    // others: one pack state, then four packet states.
    FeedWhole(loop, Stream({SSTest::Packet({.streamId = 0xBD, .payload = Bytes(40, 0x80)}),
                            SSTest::Packet({.streamId = 0xBE, .payload = Bytes(40, 0xFF)}),
                            SSTest::Packet({.streamId = 0xE0, .pts = 3600, .payload = Bytes(40, 0x11)}),
                            SSTest::Packet({.streamId = 0xC3, .payload = Bytes(40, 0x22)})}));
    ASSERT_EQ(ss.GetDetectors().size(), 2u);
    EXPECT_EQ(ss.GetDetectors().at(Id(0xE0))->GetExpectedKind(), SPL::StreamKind_MPEGVideo);
    EXPECT_EQ(ss.GetDetectors().at(Id(0xC3))->GetExpectedKind(), SPL::StreamKind_MPEGAudio);
    // 40 is the payload alone; the packet's 11 header bytes, PTS included, do not go into the
    // detection buffer.
    EXPECT_EQ(ss.GetDetectors().at(Id(0xE0))->GetDetectionBuffer().GetDataSize(), 40);
    // A new placeholder is not made the current stream.
    EXPECT_EQ(ss.GetCurrentStream(), nullptr);
    EXPECT_EQ(log.states, (std::vector<uint32_t>{SPL_SS::SystemStreamState_PackHeader,
                                                 SPL_SS::SystemStreamState_PacketHeader,
                                                 SPL_SS::SystemStreamState_PacketHeader,
                                                 SPL_SS::SystemStreamState_PacketHeader,
                                                 SPL_SS::SystemStreamState_PacketHeader}));
    // The next packet of a stream id finds its placeholder.
    FeedWhole(loop, Stream({SSTest::Packet({.streamId = 0xE0, .payload = Bytes(40, 0x11)})}));
    EXPECT_EQ(ss.GetCurrentStream(), ss.GetDetectors().at(Id(0xE0)));
    // The change of current stream is told after the packet header that causes it, so it is the
    // last state logged.
    EXPECT_EQ(log.states.back(), SPL_SS::SystemStreamState_CurrentChanged);
}

TEST(SSSystemStreamTest, AddedStreamsRoutingAndRelease) {
    Loop loop;
    SPL_SS::SSSystemStream& ss = loop.GetStream();
    auto* video = new SPL_SS::SSESStream(Id(0xE0), nullptr);
    auto* audio = new SPL_SS::SSESStream(Id(0xC0), nullptr);
    StateLog log;
    ss.AddListener(&log);
    ss.AddStream(video);
    ss.AddStream(audio);
    // Adding null is ignored, so no third StreamAdded state follows.
    ss.AddStream(nullptr);
    EXPECT_EQ(log.states, (std::vector<uint32_t>{SPL_SS::SystemStreamState_StreamAdded,
                                                 SPL_SS::SystemStreamState_StreamAdded}));
    FeedWhole(loop, Stream({SSTest::Packet({.streamId = 0xE0, .payload = Bytes(40, 1)})}));
    // An added stream takes the packets of its id, so no placeholder is made for 0xE0.
    EXPECT_EQ(ss.GetCurrentStream(), video);
    EXPECT_TRUE(ss.GetDetectors().empty());
    // Reset clears the current stream but keeps the added ones; releasing video below then leaves
    // one of the two.
    loop.Reset();
    EXPECT_EQ(ss.GetCurrentStream(), nullptr);
    // A stream released on its own leaves no entry behind.
    video->Release();
    EXPECT_EQ(ss.GetStreams().size(), 1u);
    EXPECT_EQ(ss.FindStream(Id(0xE0)), nullptr);
    // With the video stream gone its id is unknown again, so the same packet now makes a
    // placeholder.
    FeedWhole(loop, Stream({SSTest::Packet({.streamId = 0xE0, .payload = Bytes(40, 1)})}));
    EXPECT_EQ(ss.GetDetectors().size(), 1u);
    SPL::BaseEvent other;
    SPL::ConsumeInfo info;
    // An event that is neither a pack, a packet nor a system header is turned down.
    EXPECT_FALSE(ss.OnEvent(&other, &info));
}

TEST(SSSystemStreamTest, EachPackHeaderIsToldOnce) {
    const Bytes source = TestData::ReadFile("mpeg1_vcd.mpg");
    size_t packs = 0;
    // IsPackStart is given no size, so the bound keeps five bytes from i on: the start code and
    // the byte that tells MPEG-1. Written as a sum it also holds for a shorter source, where a
    // subtraction would wrap around.
    for (size_t i = 0; i + 5 <= source.size(); ++i) {
        packs += SPL_SS::SSHdrPack::IsPackStart(source.data() + i) ? 1 : 0;
    }
    Loop loop;
    StateLog log;
    loop.GetStream().AddListener(&log);
    // A chunk can end inside a header, which must still be told once, neither twice nor not at
    // all.
    PSTest::Feed(loop, source, PSTest::RandomChunks(5, 3000));
    EXPECT_EQ(std::count(log.states.begin(), log.states.end(), SPL_SS::SystemStreamState_PackHeader),
              static_cast<long>(packs));
    EXPECT_EQ(std::count(log.states.begin(), log.states.end(), SPL_SS::SystemStreamState_SystemHeader), 2);
}

TEST(SSSystemStreamTest, RealSystemStreamsGetTheirVideoAndAudioStreams) {
    struct Case {
        const char* file;
        std::vector<uint8_t> audio;
    };
    const Case cases[] = {{"mpeg1_mp2.mpg", {0xC0}}, {"mpeg1_2mp2.mpg", {0xC0, 0xC1}}, {"mpeg1_vcd.mpg", {0xC0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes source = TestData::ReadFile(c.file);
        auto loop = std::make_unique<Loop>();
        SPL_SS::SSSystemStream& ss = loop->GetStream();
        PSTest::Feed(*loop, source, PSTest::RandomChunks(11, 4000));
        // The order matters: feeding fills the placeholders' buffers, DetectAll settles what they
        // hold, and CreateDetectedStreams then puts streams in their place.
        EXPECT_TRUE(ss.DetectAll(true));
        ss.CreateDetectedStreams();
        EXPECT_TRUE(ss.GetDetectors().empty());
        // One video stream plus the audio ids, so 3 for mpeg1_2mp2.mpg.
        ASSERT_EQ(ss.GetStreams().size(), 1 + c.audio.size());
        EXPECT_NE(dynamic_cast<const SPL_VES::VESStreamDetector*>(ss.GetStreams().at(Id(0xE0))->GetDescriptor()),
                  nullptr);
        for (uint8_t id : c.audio) {
            const SPL_SS::SSESStream* stream = ss.GetStreams().at(Id(id));
            EXPECT_NE(dynamic_cast<const SPL_AES::AESStreamDescriptor*>(stream->GetDescriptor()), nullptr);
        }
    }
}

}  // namespace
