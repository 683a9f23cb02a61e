// The MPEG-1/2 video parse loop (parser, consumer and stream) over real
// streams, compared with what ffmpeg reads from them, and the stream's and
// consumer's own rules.
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"
#include "tests/parser/elementary/BitBuilder.h"
#include "tests/parser/elementary/VideoTestSupport.h"
#include "tests/parser/elementary/ves/VESRecordingStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using SPL_VES::VESParser;
using SPL_VES::VESParserConsumer;
using SPL_VES::VESPictureHdr;
using VideoTest::RecordingVESStream;

using Loop = SPL::ParserProcessor<VESParser, VESParserConsumer, RecordingVESStream>;

// The chunk is the number of bytes handed to the loop at a time. The headers found must not depend
// on it.
struct StreamCase {
    std::string file;
    size_t chunk;
};

// Test names may hold only letters, digits and underscores, so the dot of the file name is
// replaced: mpeg2.m2v with 4096 becomes mpeg2_m2v_4096. The chunk has to be part of the name
// because one file occurs with several chunks, and names must be unique.
std::string CaseName(const ::testing::TestParamInfo<StreamCase>& info) {
    std::string name = info.param.file + "_" + std::to_string(info.param.chunk);
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name;
}

class VESTraceTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(VESTraceTest, HeadersMatchFfmpegTrace) {
    const StreamCase& c = GetParam();
    std::vector<VideoTest::TraceHeader> expected;
    // The start codes are taken out of the expected headers so that both sides hold the same
    // fields.
    for (const auto& h : VideoTest::ReadTrace(c.file)) expected.push_back(VideoTest::WithoutStartCodes(h));
    // A trace that is empty or far too short would let the comparison below pass without testing
    // much.
    ASSERT_GT(expected.size(), 50u);
    Loop loop;
    VideoTest::Feed(loop, TestData::ReadFile(c.file), c.chunk);
    const std::vector<VideoTest::TraceHeader> actual = loop.GetStream().AsTrace();
    // The common part is compared before the counts, so that a lost or extra header is reported at
    // the first place where the two lists part and not just as a wrong total.
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "header " << i;
    }
    EXPECT_EQ(actual.size(), expected.size());
}

// With a chunk of 7 no sequence header, which has at least 12 bytes, arrives in one piece. The odd
// sizes such as 333 and 1000 move the cuts to changing places within the headers.
INSTANTIATE_TEST_SUITE_P(Streams, VESTraceTest,
                         ::testing::Values(StreamCase{"mpeg2.m2v", 4096}, StreamCase{"mpeg2.m2v", 7},
                                           StreamCase{"mpeg2.m2v", 1u << 20}, StreamCase{"mpeg2_g12_bf2.m2v", 188},
                                           StreamCase{"mpeg2_timecode.m2v", 2048},
                                           StreamCase{"mpeg2_interlaced.m2v", 1000},
                                           StreamCase{"mpeg2_dispext.m2v", 333}),
                         CaseName);

class VESPictureTest : public ::testing::TestWithParam<std::string> {};

// Each picture header lies in ffprobe's packet of the same picture, with its type.
TEST_P(VESPictureTest, PicturesMatchFfprobeFrames) {
    const std::string file = GetParam();
    // The parser meets the pictures in coded order, where a B picture follows both pictures it
    // refers to, so the expected frames must be in that order too.
    const std::vector<VideoTest::Frame> frames = VideoTest::ReadFramesInCodedOrder(file);
    ASSERT_GE(frames.size(), 25u);
    Loop loop;
    VideoTest::Feed(loop, TestData::ReadFile(file), 4096);
    const RecordingVESStream& stream = loop.GetStream();
    // Takes the positions of the picture headers alone, in stream order, so that index i means the
    // same picture here, in stream.pictures and in frames.
    std::vector<uint64_t> positions;
    for (const auto& entry : stream.entries) {
        if (entry.kind == SPL_VES::VESStatePictureHdr) positions.push_back(entry.position);
    }
    // The sizes must agree before the loop below uses one index for all the lists.
    ASSERT_EQ(stream.pictures.size(), frames.size());
    const char* types = " IPBD";
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(std::string(1, types[stream.pictures[i].pictureType]), frames[i].pictType) << i;
        // The picture header need not be the first thing in its packet, as a sequence header and a
        // GOP header can come before it. The check is therefore a range, with the end of the
        // packet excluded.
        EXPECT_GE(static_cast<int64_t>(positions[i]), frames[i].pktPos) << i;
        EXPECT_LT(static_cast<int64_t>(positions[i]), frames[i].pktPos + frames[i].pktSize) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, VESPictureTest,
                         ::testing::Values("mpeg2.m2v", "mpeg2_g12_bf2.m2v", "mpeg2_timecode.m2v",
                                           "mpeg2_interlaced.m2v", "mpeg1.m1v"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name) {
                                 if (ch == '.') ch = '_';
                             }
                             return name;
                         });

TEST(VESStreamTest, Mpeg2DerivedValues) {
    Loop loop;
    VideoTest::Feed(loop, TestData::ReadFile("mpeg2.m2v"), 4096);
    const RecordingVESStream& stream = loop.GetStream();
    ASSERT_EQ(stream.seqHdrs.size(), 3u);
    ASSERT_EQ(stream.seqExts.size(), 3u);
    const auto& seq = stream.seqHdrs[0];
    // ffprobe: 176x144, 25/1, sample aspect 1:1; VBR streams code the largest bit_rate_value.
    EXPECT_EQ(seq.width, 176);
    EXPECT_EQ(seq.height, 144);
    EXPECT_EQ(seq.GetFrameRate(), 25.0);
    // The period is in units of 100 ns: 10000000 / 25 = 400000.
    EXPECT_EQ(seq.framePeriod, 400000);
    EXPECT_EQ(seq.aspectRatio, 1.0);
    // The field counts in units of 400 bit/s, and 262143 is the largest value its 18 bits can
    // hold, giving 104857200.
    EXPECT_EQ(seq.bitRate, 262143u * 400);
    // ffprobe: profile Main, level 8 (Main).
    EXPECT_EQ(stream.seqExts[0].profile, SPL_VES::VESSeqExt::kProfileMain);
    EXPECT_EQ(stream.seqExts[0].level, SPL_VES::VESSeqExt::kLevelMain);
    // Chroma format 1 is 4:2:0.
    EXPECT_EQ(stream.seqExts[0].chromaFormat, 1u);
    EXPECT_EQ(stream.userData, 0u);
}

TEST(VESStreamTest, Mpeg1MatchesFfprobe) {
    const auto fields = VideoTest::ReadStreamFields("mpeg1.m1v");
    ASSERT_EQ(fields.at("codec_name"), "mpeg1video");
    Loop loop;
    VideoTest::Feed(loop, TestData::ReadFile("mpeg1.m1v"), 4096);
    const RecordingVESStream& stream = loop.GetStream();
    ASSERT_FALSE(stream.seqHdrs.empty());
    // MPEG-1 has no extensions, so neither list may get an entry. The values below come from the
    // sequence header alone.
    EXPECT_TRUE(stream.seqExts.empty());
    EXPECT_TRUE(stream.codingExts.empty());
    // The sequence header is repeated within the stream, and each repetition must give the same
    // values. The fields read from ffprobe are text, so the numbers are turned into text for the
    // comparison.
    for (const auto& seq : stream.seqHdrs) {
        EXPECT_EQ(std::to_string(seq.width), fields.at("width"));
        EXPECT_EQ(std::to_string(seq.height), fields.at("height"));
        EXPECT_EQ(seq.GetFrameRate(), 25.0);
        EXPECT_EQ(fields.at("r_frame_rate"), "25/1");
        EXPECT_EQ(seq.aspectRatio, 1.0);
        EXPECT_EQ(fields.at("sample_aspect_ratio"), "1:1");
        EXPECT_EQ(std::to_string(seq.bitRate), fields.at("bit_rate"));
    }
    EXPECT_EQ(stream.gops.size(), stream.seqHdrs.size());
}

TEST(VESStreamTest, OpenGopsAndTheirTimeCodes) {
    Loop loop;
    VideoTest::Feed(loop, TestData::ReadFile("mpeg2_g12_bf2.m2v"), 4096);
    const auto& gops = loop.GetStream().gops;
    ASSERT_EQ(gops.size(), 5u);
    EXPECT_EQ(gops[0].closed_gop, 1);
    for (size_t i = 1; i < gops.size(); ++i) EXPECT_EQ(gops[i].closed_gop, 0) << i;
    // Each open GOP's time code counts its first displayed picture, the B
    // picture two before its I picture.
    const int64_t expectedPictures[] = {0, 10, 22, 34, 46};
    for (size_t i = 0; i < gops.size(); ++i) {
        // Hours and minutes can be left out because the stream is shorter than a minute. The
        // fourth GOP has 1 second and 9 pictures, so 1 * 25 + 9 = 34, and its time is 34 * 400000
        // = 13600000.
        const int64_t pictures = gops[i].time_code_seconds * 25 + gops[i].time_code_pictures;
        EXPECT_EQ(pictures, expectedPictures[i]) << i;
        EXPECT_EQ(gops[i].GetTimeFromTimeCode(400000), pictures * 400000) << i;
    }
}

TEST(VESStreamTest, TimeCodeOfATimecodeStream) {
    Loop loop;
    VideoTest::Feed(loop, TestData::ReadFile("mpeg2_timecode.m2v"), 4096);
    const auto& stream = loop.GetStream();
    ASSERT_EQ(stream.gops.size(), 3u);
    const auto& first = stream.gops[0];
    EXPECT_EQ(first.time_code_hours, 10);
    EXPECT_EQ(first.time_code_minutes, 0);
    EXPECT_EQ(first.time_code_seconds, 0);
    EXPECT_EQ(first.time_code_pictures, 0);
    const auto period = static_cast<uint32_t>(stream.seqHdrs[0].framePeriod);
    // Ten hours are 36000 seconds, or 360000000000 units of 100 ns. That does not fit into 32
    // bits, so the product has to be formed in 64 bits.
    EXPECT_EQ(first.GetTimeFromTimeCode(period), 36000LL * 10000000);
    // The second GOP starts ten pictures after the first, which adds 4000000 units or 0.4 seconds.
    EXPECT_EQ(stream.gops[1].GetTimeFromTimeCode(period), 36000LL * 10000000 + 10 * 400000);
}

// Notes what the stream reports about itself at the moment of the call. This shows that state and
// event are already set when the listeners are told, and not only after OnEvent has returned.
class StateListener : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* source) override {
        auto* stream = dynamic_cast<SPL_VES::VESStream*>(source);
        ASSERT_NE(stream, nullptr);
        states.push_back(stream->GetState());
        events.push_back(stream->GetEvent());
    }
    std::vector<SPL_VES::E_VESStreamState> states;
    std::vector<const SPL::BaseEvent*> events;
};

TEST(VESStreamTest, HandlersSetTheStateTellTheListenersAndTakeOneByte) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2_dispext.m2v");
    VESParserConsumer consumer;
    SPL_VES::VESStream stream;
    StateListener listener;
    stream.AddListener(&listener);
    // The stream's first headers: sequence header, its extension, the display
    // extension, GOP, picture header and picture coding extension.
    VESParser parser;
    // The buffer begins at the start of the stream, so the distance of a hit from bytes.data() is
    // also its stream position.
    parser.SetBuffer(bytes.data(), 400);
    std::vector<SPL_VES::E_VESStreamState> expected = {SPL_VES::VESStateSeqHdr,   SPL_VES::VESStateSeqExt,
                                                       SPL_VES::VESStateSeqDisplayExt, SPL_VES::VESStateGop,
                                                       SPL_VES::VESStatePictureHdr,
                                                       SPL_VES::VESStatePictureCodingExt};
    std::vector<const SPL::BaseEvent*> events;
    // Runs by hand the steps of the parse loop: find a start code, let the consumer make an event
    // of it, give the event to the stream. It ends after the sixth event, and the assertion on the
    // pointer stops it if the buffer runs out earlier.
    while (events.size() < expected.size()) {
        const uint8_t* p = parser.FindNext();
        ASSERT_NE(p, nullptr);
        SPL::BaseEvent* event = consumer.OnHeader(static_cast<uint64_t>(p - bytes.data()), p, parser.GetAvailable());
        // A start code for which the consumer has no event is passed over, and the search goes on
        // behind it.
        if (event == nullptr) continue;
        SPL::ConsumeInfo info;
        ASSERT_TRUE(stream.OnEvent(event, &info));
        // Taking one byte, not the whole header, leaves the bytes behind the start of the header
        // to be searched as well.
        EXPECT_EQ(info.consumed, 1);
        // The event is added to the list only further down, so the size of the list is still the
        // index of the event in hand.
        EXPECT_EQ(stream.GetState(), expected[events.size()]);
        EXPECT_EQ(stream.GetEvent(), event);
        events.push_back(event);
    }
    // The lists have equal content only if the listener was called once for each event and in the
    // same order.
    EXPECT_EQ(listener.states, expected);
    EXPECT_EQ(listener.events, events);
}

TEST(VESStreamTest, RefusesEventsOfOtherFormats) {
    SPL_VES::VESStream stream;
    SPL::BaseEvent plain;
    // An event class made from a type that is no header of this format, so the stream must not
    // take it for one of its own.
    SPL::BaseEventParser<SPL_VES::VESStream> foreign;
    SPL::ConsumeInfo info;
    EXPECT_FALSE(stream.OnEvent(&plain, &info));
    EXPECT_FALSE(stream.OnEvent(&foreign, &info));
    EXPECT_EQ(info.consumed, 0);
    const uint8_t bytes[] = {1, 2, 3};
    // Plain data is accepted without taking any of it, which differs from the refusal of an event:
    // both leave consumed at 0, but only the refusal returns false.
    EXPECT_TRUE(stream.OnData(0, bytes, 3, &info, false));
    EXPECT_EQ(info.consumed, 0);
}

TEST(VESStreamTest, ConsumerRefusesWhatIsNoHeader) {
    using VideoTest::StartCodeWith;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The rows are refused for different reasons: extension identifiers without an event, start
    // codes without an event, a forbidden coding type, and missing bytes. The last row has 32 bits
    // of fields, where a sequence header needs at least 64.
    const Case cases[] = {
        {"quant matrix extension (identifier 3)", StartCodeWith(0xB5, {{3, 4}}, 12)},
        {"picture temporal scalable extension (identifier 10)", StartCodeWith(0xB5, {{10, 4}}, 12)},
        {"slice", StartCodeWith(0x01, {}, 12)},
        {"sequence end", StartCodeWith(0xB7, {}, 12)},
        {"picture of coding type 0", StartCodeWith(0x00, {{0, 10}, {0, 3}}, 12)},
        {"sequence header cut short", StartCodeWith(0xB3, {{176, 12}, {144, 12}, {0x13, 8}}, 0)},
    };
    // One consumer serves all rows and the accepted header after them, so a refusal must not
    // affect later calls.
    VESParserConsumer consumer;
    for (const Case& c : cases) {
        EXPECT_EQ(consumer.OnHeader(0, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), nullptr) << c.name;
    }
    const std::vector<uint8_t> userData = StartCodeWith(0xB2, {}, 12);
    // The position is given by the caller and has nothing to do with the address of the bytes,
    // hence the arbitrary 77.
    SPL::BaseEvent* event = consumer.OnHeader(77, userData.data(), static_cast<int32_t>(userData.size()));
    ASSERT_NE(dynamic_cast<SPL_VES::VESUserDataEvent*>(event), nullptr);
    EXPECT_EQ(event->GetPosition(), 77u);
    // The event points at the caller's bytes and does not hold a copy, so it is usable only while
    // they exist.
    EXPECT_EQ(event->GetData(), userData.data());
    EXPECT_EQ(event->GetSize(), userData.size());
    EXPECT_FALSE(event->IsDiscontinuity());
    EXPECT_FALSE(event->IsRandomAccess());
}

}  // namespace

namespace {

// Filler, a sequence header with its intra matrix, a GOP, an I picture and
// filler again; no other start codes.
std::vector<uint8_t> SequenceWithMatrix() {
    using VideoTest::Field;
    // The last bit of this list says that an intra matrix follows. It is the 63rd bit, so the 64
    // matrix bytes are not aligned to bytes in the stream.
    std::vector<Field> seq = {{352, 12}, {288, 12}, {2, 4}, {3, 4}, {5000, 18}, {1, 1}, {20, 10}, {0, 1}, {1, 1}};
    // The values run from 8 to 71. The standard demands 8 for the first one and forbids zero.
    for (int i = 0; i < 64; ++i) seq.push_back({static_cast<uint64_t>(8 + i), 8});
    // The flag for the second matrix completes 63 + 512 + 1 = 576 bits, or 72 bytes. With its
    // start code the header covers offsets 150 to 225.
    seq.push_back({0, 1});
    const std::vector<uint8_t> filler(150, 0x5A);
    return VideoTest::Concat({filler, VideoTest::StartCodeWith(0xB3, seq),
                              VideoTest::StartCodeWith(0xB8, {{0, 1}, {0, 5}, {0, 6}, {1, 1}, {0, 12}, {1, 1}, {0, 1}}),
                              VideoTest::StartCodeWith(0x00, {{0, 10}, {1, 3}, {0xFFFF, 16}}), filler});
}

// Works for both kinds of loop used below. The base is the stream position of the first byte, and
// 150 is the length of the filler before the sequence header.
template <typename Loop>
void ExpectEveryHeaderOnce(Loop& loop, size_t cut, uint64_t base) {
    const auto& stream = loop.GetStream();
    // Exactly one of each header is wanted: none means that a cut header was lost, two that bytes
    // searched again were reported again.
    ASSERT_EQ(stream.seqHdrs.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(stream.entries[0].position, base + 150) << "cut at " << cut;
    EXPECT_EQ(stream.seqHdrs[0].width, 352) << "cut at " << cut;
    EXPECT_EQ(stream.seqHdrs[0].load_intra_quantiser_matrix, 1) << "cut at " << cut;
    EXPECT_EQ(stream.gops.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(stream.pictures.size(), 1u) << "cut at " << cut;
}

TEST(VESStreamTest, HeaderCutBetweenTwoInputsIsFoundWholeWhereverTheCutFalls) {
    const std::vector<uint8_t> bytes = SequenceWithMatrix();
    // The cut is the chunk size, so a small value gives many pieces and 1 gives single bytes. A
    // value of 160 ends the first piece 10 bytes into the sequence header, long before its matrix
    // is complete.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        Loop loop;
        VideoTest::Feed(loop, bytes, cut);
        ExpectEveryHeaderOnce(loop, cut, 0);
    }
}

TEST(VESStreamTest, HeaderCutBetweenTwoPayloadPiecesIsFoundWhole) {
    using InPlace = SPL::ParserProcessorInPlace<VESParser, VESParserConsumer, RecordingVESStream>;
    const std::vector<uint8_t> bytes = SequenceWithMatrix();
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        InPlace loop;
        // The positions start at 1000, not 0, so the header must be reported at 1150 even when its
        // bytes come from both pieces. The second piece continues at 1000 + cut without a gap.
        loop.Process(1000, bytes.data(), static_cast<int32_t>(cut), false, true);
        loop.Process(1000 + cut, bytes.data() + cut, static_cast<int32_t>(bytes.size() - cut), false, false);
        // The loop is closed before its results are read, so that the input counts as complete.
        loop.Close();
        ExpectEveryHeaderOnce(loop, cut, 1000);
    }
}

}  // namespace
