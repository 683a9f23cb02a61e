// The PVA container: placeholders by PVA stream id, routing, the hand-built
// PVA stream from detection to the streams it builds and copies.

#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/StreamKind.h"

#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/pva/PVATestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using PVATest::Bytes;
using Loop = SPL::ParserProcessor<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>;

// Only the stream id is set and the other four parts stay 0, so a lookup with this key matches a
// map entry only when PVAStream builds its identifiers the same way.
SPL::StreamIdentifier Id(uint8_t streamId) {
    SPL::StreamIdentifier id;
    id.Set(0, streamId, 0, 0, 0);
    return id;
}

// The cast is to a reference, so a notification from anything but a PVAStream throws instead of
// being skipped.
struct StateLog : SPL::BaseNotify {
    std::vector<uint32_t> states;
    void OnEvent(SPL::StreamStateHelper* helper) override {
        states.push_back(dynamic_cast<SPL_PVA::PVAStream&>(*helper).GetState());
    }
};

TEST(PVAStreamTest, EachStreamIdGetsAPlaceholderOfItsKind) {
    Bytes source;
    for (uint8_t id : {1, 2, 7, 1}) {
        const Bytes packet = PVATest::Packet(id, 0, std::nullopt, Bytes(100, 0x10));
        source.insert(source.end(), packet.begin(), packet.end());
    }
    // The zeros hold no "AV" sync, so they add no fifth packet: the four packets take 4 * 108 =
    // 432 bytes and the tail brings the source to 496.
    source.insert(source.end(), 64, 0x00);
    Loop loop;
    SPL_PVA::PVAStream& pva = loop.GetStream();
    // The listener has to be attached before feeding. The first packet logs 0 without a 2 after
    // it, since choosing the first stream does not count as a change.
    StateLog log;
    pva.AddListener(&log);
    // The chunk size asked for is far above the 496 bytes of the source, so the test itself cuts
    // no packet in two.
    PSTest::Feed(loop, source, [] { return size_t{1} << 30; });
    ASSERT_EQ(pva.GetDetectors().size(), 3u);
    EXPECT_EQ(pva.GetDetectors().at(Id(1))->GetExpectedKind(), SPL::StreamKind_MPEGVideo);
    EXPECT_EQ(pva.GetDetectors().at(Id(2))->GetExpectedKind(), SPL::StreamKind_MPEGAudio);
    EXPECT_EQ(pva.GetDetectors().at(Id(7))->GetExpectedKind(), SPL::StreamKind_Unknown);
    // The two packets of stream 1 share one placeholder, which buffers their payloads without the
    // 8-byte headers: 2 * 100 bytes.
    EXPECT_EQ(pva.GetDetectors().at(Id(1))->GetDetectionBuffer().GetDataSize(), 200);
    EXPECT_EQ(pva.GetCurrentStream(), pva.GetDetectors().at(Id(1)));
    // Packet, packet, changed (from stream 1 to none), packet, changed,
    // packet, changed (back to stream 1).
    EXPECT_EQ(log.states, (std::vector<uint32_t>{0, 0, 2, 0, 2, 0, 2}));
    // A plain event that is no PVA packet is refused.
    SPL::BaseEvent other;
    SPL::ConsumeInfo info;
    EXPECT_FALSE(pva.OnEvent(&other, &info));
}

struct PictureCounter : SPL::BaseNotify {
    int pictures = 0;
    void OnEvent(SPL::StreamStateHelper* helper) override {
        auto* stream = dynamic_cast<SPL_VES::VESStream*>(helper);
        if (stream != nullptr && stream->GetState() == SPL_VES::VESStatePictureHdr) {
            ++pictures;
        }
    }
};

TEST(PVAStreamTest, TheHandBuiltStreamFromDetectionToCopiedStreams) {
    const Bytes source = TestData::ReadFile("pva_mpeg2_mp2.pva");
    auto loop = std::make_unique<Loop>();
    SPL_PVA::PVAStream& pva = loop->GetStream();
    // The chunks of up to 3000 bytes are cut without regard to packet borders, so packets may
    // arrive in pieces.
    PSTest::Feed(*loop, source, PSTest::RandomChunks(3, 3000));
    // Detection comes first, as CreateDetectedStreams builds its streams from what the
    // placeholders found.
    EXPECT_TRUE(pva.DetectAll(true));
    pva.CreateDetectedStreams();
    ASSERT_EQ(pva.GetStreams().size(), 2u);
    // For video the detector itself ends up as the descriptor of the new stream, while the audio
    // stream carries an AESStreamDescriptor.
    EXPECT_NE(dynamic_cast<const SPL_VES::VESStreamDetector*>(pva.GetStreams().at(Id(1))->GetDescriptor()), nullptr);
    EXPECT_NE(dynamic_cast<const SPL_AES::AESStreamDescriptor*>(pva.GetStreams().at(Id(2))->GetDescriptor()), nullptr);

    auto second = std::make_unique<Loop>();
    // The copies go to a second loop that has seen no data, so the same source can be fed again
    // from its first byte to streams that already exist.
    pva.CreateStreams(second->GetStream());
    ASSERT_EQ(second->GetStream().GetStreams().size(), 2u);
    PictureCounter pictures;
    auto* video = dynamic_cast<SPL_VES::VESStream*>(second->GetStream().GetStreams().at(Id(1))->GetElementaryStream());
    ASSERT_NE(video, nullptr);
    // The counter must listen before the feed, or the pictures parsed up to then would be missed.
    video->AddListener(&pictures);
    PSTest::Feed(*second, source, PSTest::RandomChunks(4, 2000));
    second->Close();
    // Both ids of the source already have a stream here, so no packet led to a new placeholder.
    EXPECT_TRUE(second->GetStream().GetDetectors().empty());
    EXPECT_EQ(pictures.pictures, 25);
}

TEST(PVAStreamTest, OnlyVideoAndAudioStreamsAreCopied) {
    SPL_PVA::PVAStream pva;
    auto descriptor = std::make_unique<SPL_AC3::AC3StreamDescriptor>();
    // The streams are handed over as raw pointers and the test never deletes them; they go with
    // their own Release or with that of pva.
    pva.AddStream(new SPL_PVA::PVAEStream(Id(2), std::move(descriptor)));
    pva.AddStream(new SPL_PVA::PVAEStream(Id(1), std::make_unique<SPL_VES::VESStreamDetector>()));
    pva.AddStream(new SPL_PVA::PVAEStream(Id(3), nullptr));
    SPL_PVA::PVAStream target;
    pva.CreateStreams(target);
    // Of the three only the video stream is copied: the AC-3 descriptor of stream 2 and the
    // missing one of stream 3 give no copy, whereas the AES audio stream of the test above was
    // copied.
    ASSERT_EQ(target.GetStreams().size(), 1u);
    EXPECT_NE(target.GetStreams().at(Id(1))->GetElementaryStream(), nullptr);
    // A stream released on its own leaves the map.
    pva.GetStreams().at(Id(3))->Release();
    EXPECT_EQ(pva.GetStreams().size(), 2u);
    pva.Release();
    target.Release();
}

}  // namespace
