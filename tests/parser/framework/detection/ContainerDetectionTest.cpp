// Container-side detection: placeholders registered by stream id, the
// streams they build for their kinds, their release, and the parse loop
// and container that outlive them.

#include "parser/framework/BaseDetect.h"
#include "parser/framework/CommonStreamDetector.h"
#include "tests/parser/framework/detection/support/DetectionContainer.h"
#include "tests/parser/framework/detection/support/RecordingDetection.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"
#include "tests/support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

using DetectionTest::DetectionContainer;
using DetectionTest::Placeholder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using RecordingPlaceholder = DetectionTest::Recording<Placeholder>;
using AC3Stream = SPL::BaseStreamTemplate<SPL::AC3InPlaceLoop, SPL_PS::PSPESStream>;
using LPCMStream = SPL::BaseStreamTemplate<SPL_LPCM::LPCMStream, SPL_PS::PSPESStream>;
using VideoStream = SPL::BaseStreamTemplate<SPL::VESInPlaceLoop, SPL_PS::PSPESStream>;

// A container on the stack; its children go with it.
struct ContainerDetectionTest : ::testing::Test {
    // The body runs before the members are destroyed, so the children are released while the
    // container is still whole. It also runs when an ASSERT has ended the test early.
    ~ContainerDetectionTest() override { container.Release(); }

    // Program and PID are zero, as for a program stream. Registration and lookup both go through
    // here, so their identifiers agree in every field but the two ids.
    SPL::StreamIdentifier Id(uint8_t streamId, uint8_t substreamId = 0) {
        SPL::StreamIdentifier id;
        id.Set(0, streamId, substreamId, 0, 0);
        return id;
    }
    template <typename P = Placeholder>
    P* Register(uint8_t streamId, uint32_t kind, uint8_t substreamId = 0) {
        // The container takes the placeholder as a child first and then registers it for
        // detection. The returned pointer does not own it, and it dangles once the container
        // releases the placeholder, be it through CreateDetectedStreams or through a second
        // registration for the same stream id.
        auto* placeholder = new P(Id(streamId, substreamId), &container, kind);
        container.AddChild(placeholder);
        container.AddDetector(placeholder);
        return placeholder;
    }
    static void Feed(SPL::DetectStreams& detection, const std::vector<uint8_t>& bytes, bool start = true) {
        detection.Feed(bytes.data(), static_cast<uint32_t>(bytes.size()), start);
    }
    size_t Children() const { return container.GetChildren().size(); }

    DetectionContainer container;
};

// DVD LPCM and subpicture packet starts.
const std::vector<uint8_t> kLpcm = {0xA0, 0x01, 0x00, 0x04, 0x00, 0x01, 0x80, 0, 0, 0, 0};

// The file is read once per process. Each caller gets its own copy.
std::vector<uint8_t> Ac3Packets() {
    static const std::vector<uint8_t> ac3 = TestData::ReadFile("audio.ac3");
    return ac3;
}

void FeedAc3Substream(SPL::DetectStreams& detection, uint8_t substreamId) {
    const std::vector<uint8_t> ac3 = Ac3Packets();
    // Sends at most ten packets of 2000 bytes, at offsets 0 to 18000, and stops earlier if a full
    // piece no longer fits in the file. The cuts ignore frame borders, so frames may run across
    // packets.
    for (size_t at = 0; at + 2000 <= ac3.size() && at < 20000; at += 2000) {
        // Four bytes stand before the audio data, the same length that the finished AC-3 stream is
        // expected to skip.
        std::vector<uint8_t> packet = {substreamId, 1, 0, 1};
        packet.insert(packet.end(), ac3.begin() + static_cast<ptrdiff_t>(at),
                      ac3.begin() + static_cast<ptrdiff_t>(at + 2000));
        detection.Feed(packet.data(), static_cast<uint32_t>(packet.size()), true);
    }
}

TEST_F(ContainerDetectionTest, DetectAllWithoutPlaceholdersIsFalse) {
    // Having no placeholder must not count as everything detected, not even in the final call.
    EXPECT_FALSE(container.DetectAll(false));
    EXPECT_FALSE(container.DetectAll(true));
}

TEST_F(ContainerDetectionTest, DetectAllWaitsForEveryPlaceholderUnlessFinal) {
    Placeholder* padding = Register(0xBE, SPL::StreamKind_Padding);
    Register(0xE0, SPL::StreamKind_MPEGVideo);
    // Only the padding placeholder gets data. The video one has seen nothing, which must hold back
    // the first call but not the final one.
    Feed(*padding, {0, 0, 0});
    EXPECT_FALSE(container.DetectAll(false));
    EXPECT_TRUE(container.DetectAll(true));
}

TEST_F(ContainerDetectionTest, PlaceholdersAreKeyedWithoutTheirSubstreamId) {
    // Registered with 0x80 but found under 0x81 and 0 as well: the key drops the substream id. One
    // placeholder thus receives all substreams of private stream 1 and tells them apart itself.
    Placeholder* placeholder = Register(0xBD, SPL::StreamKind_PrivateStream1, 0x80);
    EXPECT_EQ(container.FindStream(Id(0xBD, 0x81)), placeholder);
    EXPECT_EQ(container.FindStream(Id(0xBD)), placeholder);
    EXPECT_EQ(container.FindStream(Id(0xE0)), nullptr);
    ASSERT_EQ(container.GetDetectors().size(), 1u);
    EXPECT_EQ(container.GetDetectors().begin()->first.substreamId, 0);
}

TEST_F(ContainerDetectionTest, ASecondPlaceholderForAStreamIdReleasesTheFirst) {
    Placeholder* first = Register(0xBF, SPL::StreamKind_PrivateStream2, 0x01);
    ASSERT_EQ(Children(), 1u);
    // The substream ids 0x01 and 0x02 fall on the same key, so this is a replacement. The first
    // placeholder must leave both the map and the children, or it would stay behind unused.
    Placeholder* second = Register(0xBF, SPL::StreamKind_PrivateStream2, 0x02);
    EXPECT_EQ(container.FindStream(Id(0xBF)), second);
    EXPECT_THAT(container.GetReleased(), ElementsAre(first));
    EXPECT_EQ(Children(), 1u);
    EXPECT_EQ(container.GetChildren()[0], static_cast<SPL::BaseRelation*>(second));
    // Registering the same one again changes nothing.
    container.AddDetector(second);
    // If replacing did not check for the same object, the container would release the placeholder
    // it has just been asked to keep.
    EXPECT_EQ(container.GetReleased().size(), 1u);
    EXPECT_EQ(Children(), 1u);
}

TEST_F(ContainerDetectionTest, PrivateStream1BuildsOneStreamPerAC3AndLPCMSubstream) {
    Placeholder* placeholder = Register(0xBD, SPL::StreamKind_PrivateStream1, 0x80);
    FeedAc3Substream(*placeholder, 0x80);
    Feed(*placeholder, kLpcm);
    // A second packet of the same substream must not lead to a second stream: the map below holds
    // two, one AC-3 and one LPCM.
    Feed(*placeholder, kLpcm);
    Feed(*placeholder, {0x20, 0, 0, 0, 0});  // a subpicture substream builds nothing here
    ASSERT_TRUE(container.DetectAll(false));
    container.CreateDetectedStreams();

    EXPECT_THAT(container.GetDetectors(), IsEmpty());
    EXPECT_THAT(container.GetReleased(), ElementsAre(placeholder));
    ASSERT_EQ(container.GetStreams().size(), 2u);
    auto* ac3 = dynamic_cast<AC3Stream*>(container.FindStream(Id(0xBD, 0x80)));
    auto* lpcm = dynamic_cast<LPCMStream*>(container.FindStream(Id(0xBD, 0xA0)));
    ASSERT_NE(ac3, nullptr);
    ASSERT_NE(lpcm, nullptr);
    EXPECT_EQ(ac3->GetBytesToSkip(), 4u);
    // Unlike AC-3, the LPCM stream skips nothing, so its processor receives the substream header
    // bytes along with the samples.
    EXPECT_EQ(lpcm->GetBytesToSkip(), 0u);
    EXPECT_EQ(ac3->GetElementaryStream()->GetStreamId().substreamId, 0x80);
    EXPECT_NE(dynamic_cast<SPL_AC3::AC3StreamDescriptor*>(ac3->GetDescriptor()), nullptr);
    auto* lpcmDescriptor = dynamic_cast<SPL_LPCM::LPCMStreamDescriptor*>(lpcm->GetDescriptor());
    ASSERT_NE(lpcmDescriptor, nullptr);
    EXPECT_TRUE(lpcmDescriptor->IsDetected());
    // The released placeholder is nobody's current stream or child.
    EXPECT_NE(container.GetCurrentStream(), static_cast<SPL_PS::PSPESStream*>(placeholder));
    // The two new streams are the only children left; the placeholder was removed when it was
    // released.
    EXPECT_EQ(Children(), 2u);
}

TEST_F(ContainerDetectionTest, PrivateStream1WithOnlySubpictureOrDTSBuildsNothing) {
    Placeholder* subpicture = Register(0xBD, SPL::StreamKind_PrivateStream1, 0x20);
    Feed(*subpicture, {0x20, 0, 0, 0, 0});
    // True means that the kind was decided, not that a stream was built. The empty map on the next
    // line shows the difference.
    EXPECT_TRUE(subpicture->CreateDetectedStream());
    EXPECT_THAT(container.GetStreams(), IsEmpty());

    const std::vector<uint8_t> dts = TestData::ReadFile("dts_48000_768k.dts");
    // The same stream id again, so this registration releases the first placeholder. The
    // subpicture pointer must not be used from here on.
    Placeholder* dtsPlaceholder = Register(0xBD, SPL::StreamKind_PrivateStream1, 0x88);
    // Fifteen packets, the last one reading bytes 28000 to 29999, so the test file must hold at
    // least 30000 bytes.
    for (size_t at = 0; at < 30000; at += 2000) {
        std::vector<uint8_t> packet = {0x88, 1, 0, 1};
        packet.insert(packet.end(), dts.begin() + static_cast<ptrdiff_t>(at),
                      dts.begin() + static_cast<ptrdiff_t>(at + 2000));
        Feed(*dtsPlaceholder, packet);
    }
    EXPECT_TRUE(dtsPlaceholder->CreateDetectedStream());
    // The substream was recognised as DTS, so the missing stream is not a failed detection: the
    // base placeholder leaves DTS to its derived classes.
    EXPECT_EQ(dtsPlaceholder->GetSubstreamDetectors().at(0x88)->GetDetectedKind(), SPL::SubstreamKind_DTS);
    EXPECT_THAT(container.GetStreams(), IsEmpty());
}

TEST_F(ContainerDetectionTest, KindsBuiltOnlyByTheDemultiplexerGetNoStreamHere) {
    struct Case {
        uint32_t expected;
        uint32_t pid;
    };
    // Detected from the classification alone; the stream ids do not matter.
    for (const Case c : {Case{14, 0}, Case{16, 0}, Case{19, 0x1200}, Case{20, 0x1400}, Case{21, 0x1800}}) {
        SPL::StreamIdentifier id;
        id.Set(1, 0xBD, 0, c.pid, 1);
        // Added as a child but not as a detector. All five share stream id 0xBD, and registering
        // each would release the one before it.
        auto* placeholder = new Placeholder(id, &container, c.expected);
        container.AddChild(placeholder);
        Feed(*placeholder, {1, 2, 3, 4});
        EXPECT_EQ(placeholder->GetDetectedKind(), c.expected);
        EXPECT_TRUE(placeholder->CreateDetectedStream()) << c.expected;
    }
    EXPECT_THAT(container.GetStreams(), IsEmpty());
    // An undecided one reports false.
    Placeholder* undecided = Register(0xE0, SPL::StreamKind_MPEGVideo);
    Feed(*undecided, {1, 2, 3});
    // The counterpart to the kinds above: three bytes decide nothing for video, and false tells
    // this apart from a decided kind that has no stream here.
    EXPECT_FALSE(undecided->CreateDetectedStream());
    EXPECT_THAT(container.GetStreams(), IsEmpty());
}

TEST_F(ContainerDetectionTest, EachDetectedFormatGetsItsParseLoopAndADescriptorCopy) {
    struct Case {
        uint8_t streamId;
        uint32_t expected;
        std::vector<uint8_t> bytes;
        const std::type_info& type;
        const std::type_info& descriptor;
    };
    const std::vector<uint8_t> h264 = TestData::ReadFile("h264_default.264");
    // Each row has a stream id of its own, so the streams can stay in the container together and
    // each lookup finds the one just built.
    const std::vector<Case> cases = {
        {0xE0, SPL::StreamKind_MPEGVideo, TestData::ReadFile("mpeg2.m2v"), typeid(VideoStream),
         typeid(SPL_VES::VESStreamDetector)},
        {0xE1, SPL::StreamKind_H264, h264,
         typeid(SPL::BaseStreamTemplate<SPL::H264InPlaceLoop, SPL_PS::PSPESStream>),
         typeid(SPL_H264::H264StreamDescriptor)},
        {0xE2, SPL::StreamKind_MPEG4Video, TestData::ReadFile("mpeg4.m4v"),
         typeid(SPL::BaseStreamTemplate<SPL::MPEG4InPlaceLoop, SPL_PS::PSPESStream>),
         typeid(SPL_MPEG4::MPEG4StreamDescriptor)},
        {0xFD, SPL::StreamKind_VC1, VC1Fixture::Stream(VC1Fixture::FullSequence()),
         typeid(SPL::BaseStreamTemplate<SPL::VC1InPlaceLoop, SPL_PS::PSPESStream>),
         typeid(SPL_VC1::VC1StreamDescriptor)},
        {0xC0, SPL::StreamKind_MPEGAudio, TestData::ReadFile("audio.mp2"),
         typeid(SPL::BaseStreamTemplate<SPL::AESInPlaceLoop, SPL_PS::PSPESStream>),
         typeid(SPL_AES::AESStreamDescriptor)},
        {0xC1, SPL::StreamKind_AACADTS, TestData::ReadFile("audio.aac"),
         typeid(SPL::BaseStreamTemplate<SPL::AACInPlaceLoop, SPL_PS::PSPESStream>),
         typeid(SPL_AAC::AACStreamDescriptor)},
        {0xBD, SPL::StreamKind_AC3, TestData::ReadFile("audio.ac3"), typeid(AC3Stream),
         typeid(SPL_AC3::AC3StreamDescriptor)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Placeholder* placeholder = Register(c.streamId, c.expected);
        Feed(*placeholder, c.bytes);
        // Called on the placeholder directly, so this checks the building step without the
        // container's release of placeholders.
        EXPECT_TRUE(placeholder->CreateDetectedStream());
        // Before a stream exists, FindStream returns the placeholder for this id. Now it must
        // return the new stream, which the type check below confirms.
        SPL_PS::PSPESStream* stream = container.FindStream(Id(c.streamId));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(typeid(*stream), c.type);
        ASSERT_NE(stream->GetDescriptor(), nullptr);
        EXPECT_EQ(typeid(*stream->GetDescriptor()), c.descriptor);
        // The stream's descriptor must carry the detection result with it, not merely be a fresh
        // object of the right type.
        EXPECT_TRUE(stream->GetDescriptor()->IsDetected());
        // The stream built last becomes the current one, so this changes with every row.
        EXPECT_EQ(container.GetCurrentStream(), stream);
        EXPECT_EQ(stream->GetElementaryStream()->GetStreamId().streamId, c.streamId);
    }
}

TEST_F(ContainerDetectionTest, PrivateStream2BuildsAPlainStream) {
    Placeholder* placeholder = Register(0xBF, SPL::StreamKind_PrivateStream2, 0x01);
    Feed(*placeholder, {1, 2, 3});
    EXPECT_TRUE(placeholder->CreateDetectedStream());
    SPL_PS::PSPESStream* stream = container.FindStream(Id(0xBF, 0x01));
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(stream, static_cast<SPL_PS::PSPESStream*>(placeholder));
    // A plain stream has no embedded loop, hence neither a descriptor nor an elementary stream.
    // Code that walks the streams must expect null from both.
    EXPECT_EQ(stream->GetDescriptor(), nullptr);
    EXPECT_EQ(stream->GetElementaryStream(), nullptr);
}

TEST_F(ContainerDetectionTest, PlaceholdersThatNeverDecidedAreReleasedWithTheOthers) {
    Placeholder* video = Register(0xE0, SPL::StreamKind_MPEGVideo);
    Placeholder* audio = Register(0xC0, SPL::StreamKind_MPEGAudio);
    const std::vector<uint8_t> mpeg2 = TestData::ReadFile("mpeg2.m2v");
    Feed(*video, mpeg2);
    Feed(*audio, {1, 2, 3});
    EXPECT_TRUE(container.DetectAll(true));
    container.CreateDetectedStreams();
    // The release follows the order of the stream ids, 0xC0 before 0xE0, although the video
    // placeholder was registered first.
    EXPECT_THAT(container.GetReleased(), ElementsAre(audio, video));
    EXPECT_THAT(container.GetDetectors(), IsEmpty());
    ASSERT_EQ(container.GetStreams().size(), 1u);
    EXPECT_NE(dynamic_cast<VideoStream*>(container.FindStream(Id(0xE0))), nullptr);
    // An undecided placeholder leaves nothing behind under its id, neither itself nor an empty
    // stream.
    EXPECT_EQ(container.FindStream(Id(0xC0)), nullptr);
    EXPECT_EQ(Children(), 1u);
}

}  // namespace
