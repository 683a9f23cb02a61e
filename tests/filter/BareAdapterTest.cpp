// The bare video and bare audio adapters over real streams: each adapter is
// the stream of its codec's parse loop, fed the bytes from a chosen header
// on, and a recording target keeps what it delivers. The first record starts
// at that header with the time its kind gives; everything after it passes
// through whole, without a start. The pin factories are checked through the
// data parser's open of a filter.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "filter/DemuxerPinOutput.h"
#include "filter/MediaTypeGuids.h"
#include "filter/adapters/DH264Stream.h"
#include "filter/adapters/DStreamAnyHeader.h"
#include "filter/adapters/DStreamAudioOnly.h"
#include "filter/adapters/DVC1Stream.h"
#include "filter/adapters/DVESStream.h"
#include "navigation/SRRoot.h"
#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/avs/AVSParser.h"
#include "parser/elementary/avs/AVSParserConsumer.h"
#include "parser/elementary/h263/H263Parser.h"
#include "parser/elementary/h263/H263ParserConsumer.h"
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/mpeg4/MPEG4Parser.h"
#include "parser/elementary/mpeg4/MPEG4ParserConsumer.h"
#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/mpegaudio/AESParserConsumer.h"
#include "parser/elementary/vc1/VC1Parser.h"
#include "parser/elementary/vc1/VC1ParserConsumer.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/support/OpenHarness.h"
#include "tests/filter/support/RecordingTarget.h"
#include "tests/parser/elementary/VideoTestSupport.h"
#include "tests/parser/elementary/avs/AVSBuilder.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"
#include "tests/support/TestData.h"

namespace {

using AdapterTest::RecordingTarget;
using Bytes = std::vector<uint8_t>;
using VESLoop = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, DMX::DVESStream>;
using H264Loop = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, DMX::DH264Stream>;
using VC1Loop = SPL::ParserProcessor<SPL_VC1::VC1Parser, SPL_VC1::VC1ParserConsumer, DMX::DVC1Stream>;
using MPEG4Loop = SPL::ParserProcessor<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, DMX::DMPEG4Stream>;
using H263Loop = SPL::ParserProcessor<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, DMX::DStreamH263>;
using AVSLoop = SPL::ParserProcessor<SPL_AVS::AVSParser, SPL_AVS::AVSParserConsumer, DMX::DStreamAVS>;
using AESLoop = SPL::ParserProcessor<SPL_AES::AESParser, SPL_AES::AESParserConsumer, DMX::DStreamAESOnly>;
using AC3Loop = SPL::ParserProcessor<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, DMX::DStreamAC3Only>;
using AACLoop = SPL::ParserProcessor<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, DMX::DStreamAACOnly>;

// Stands in a record's start or reference when the record carries no such time.
constexpr int64_t kNone = DMX::DeliveryRecord::kNone;
// The same bytes go in with three piece sizes, so headers and frames are cut at different places.
// What is delivered must not depend on where the cuts fall.
const size_t kPieces[] = {188, 2048, 65536};

// Copies the tail. The offset may equal the size, which gives an empty result, but must not exceed
// it. Positions reported for the copy count from its own first byte, not from that of the source.
Bytes From(const Bytes& bytes, size_t offset) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
}

// ---- where the headers of the real streams lie ----

struct MPEGPicture {
    size_t offset;
    uint16_t temporalReference;
    uint8_t codingType;
};

// Finds pictures by a plain byte search for the start code 00 00 01 00, independent of the parser
// under test, and lists them in stream order, which is coding order and not display order.
std::vector<MPEGPicture> MPEGPictures(const Bytes& bytes) {
    std::vector<MPEGPicture> pictures;
    // Four bytes of start code and two of header must be in range. The bound is written as a sum
    // because a subtraction would wrap around for input shorter than six bytes.
    for (size_t i = 0; i + 6 <= bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0) {
            pictures.push_back({i, static_cast<uint16_t>((bytes[i + 4] << 2) | (bytes[i + 5] >> 6)),
                                static_cast<uint8_t>((bytes[i + 5] >> 3) & 7)});
        }
    }
    return pictures;
}

// The first slice of every frame, by the library's own H.264 loop.
class FrameRecorder : public SPL_H264::H264Stream {
public:
    // The flags describe the first slice of the frame only; later slices of the same frame are not
    // looked at.
    struct Frame {
        uint64_t position;
        bool b;
        bool i;
    };
    bool OnSeqParSet(SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>* event, SPL::ConsumeInfo* info) override {
        // Kept as a copy because the slices that arrive later are judged against it, when this
        // event is over.
        sps_ = *event->GetHeader();
        return H264Stream::OnSeqParSet(event, info);
    }
    bool OnSlice(SPL::BaseEventParser<SPL_H264::H264HdrSlice>* event, SPL::ConsumeInfo* info) override {
        const SPL_H264::H264HdrSlice& slice = *event->GetHeader();
        // The slice has to be processed before the question below, which is about the slice last
        // seen. The parameter set must have arrived by then.
        slices_.ProcessSlice(slice, sps_);
        if (slices_.IsNewFrame()) frames.push_back({event->GetPosition(), slice.IsSliceTypeB(), slice.IsSliceTypeI()});
        // Passing the event on keeps the library's own handling in place, so the recorder only
        // listens.
        return H264Stream::OnSlice(event, info);
    }
    std::vector<Frame> frames;

private:
    SPL_H264::H264HdrSeqParSet sps_;
    // Carries what is known of the previous slices from call to call; this is how a second slice
    // is told from a new frame.
    SPL_H264::H264StateSlices slices_;
};

// Returns the frames in stream order. The positions count from the start of the given bytes, so
// they can be used directly as offsets for cutting the stream at a slice.
std::vector<FrameRecorder::Frame> H264Frames(const Bytes& bytes, const SPL_H264::H264StreamDescriptor& detector) {
    SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, FrameRecorder> loop;
    // The consumer gets the detected parameter sets before the first byte.
    loop.GetConsumer().SetParameterSets(detector);
    VideoTest::Feed(loop, bytes, 65536);
    return loop.GetStream().frames;
}

// ---- the first header after a reset ----

// What a case feeds (the bytes from the header on) and what the first
// record must carry; later records have no start and the later timed flag.
struct FirstHeader {
    std::string name;
    // These are the bytes as fed, including any that the adapter is expected to drop.
    Bytes bytes;
    // Bytes before the first header that delivers.
    size_t headerAt;
    // Expected start of the first record in units of 100 ns, or kNone where the header gives no
    // time.
    int64_t start;
    uint8_t timed;
    uint8_t laterTimed;
    // Feeds the bytes to a fresh adapter loop, recording into target.
    std::function<void(RecordingTarget&, const Bytes&, size_t)> play;
};

template <class Loop>
void PlayOn(Loop& loop, RecordingTarget& target, const Bytes& bytes, size_t piece) {
    // Attaching comes before the reset and both before the bytes, so the search for the first
    // header begins afresh with the target in place. Anything a loop was fed earlier was not
    // recorded here.
    loop.GetStream().Attach(&target, AdapterTest::TokenPin());
    loop.Reset();
    VideoTest::Feed(loop, bytes, piece);
}

template <class Loop>
std::function<void(RecordingTarget&, const Bytes&, size_t)> Plain() {
    // Each call makes its own loop, so nothing is carried over from one piece size to the next.
    return [](RecordingTarget& target, const Bytes& bytes, size_t piece) {
        Loop loop;
        PlayOn(loop, target, bytes, piece);
    };
}

std::function<void(RecordingTarget&, const Bytes&, size_t)> MPEGVideo(int64_t framePeriod) {
    // The period is captured by value because the function runs long after the case list has been
    // built.
    return [framePeriod](RecordingTarget& target, const Bytes& bytes, size_t piece) {
        VESLoop loop;
        loop.GetStream().SetFramePeriod(framePeriod);
        PlayOn(loop, target, bytes, piece);
    };
}

std::function<void(RecordingTarget&, const Bytes&, size_t)> H264(const SPL_H264::H264StreamDescriptor& detector) {
    // The detector is copied into the function, since the caller's one is gone when the case is
    // played.
    return [detector](RecordingTarget& target, const Bytes& bytes, size_t piece) {
        H264Loop loop;
        // Both sides need the sets up front: a case that starts at a slice has no parameter sets
        // in its bytes, so neither the consumer nor the stream could learn them from the input.
        loop.GetConsumer().SetParameterSets(detector);
        loop.GetStream().SetSequenceParameterSet(detector.GetSeqParSet());
        PlayOn(loop, target, bytes, piece);
    };
}

// The sequence layer and entry point go through first (the consumer keeps
// the layer across the reset, as after a seek); then the picture layer.
std::function<void(RecordingTarget&, const Bytes&, size_t)> VC1(const Bytes& layers, int32_t frameDuration) {
    return [layers, frameDuration](RecordingTarget& target, const Bytes& bytes, size_t piece) {
        VC1Loop loop;
        loop.GetStream().SetFrameDuration(frameDuration);
        // Fed while no target is attached, so these bytes do not show up among the records
        // compared later.
        VideoTest::Feed(loop, layers, piece);
        PlayOn(loop, target, bytes, piece);
    };
}

// A picture coding extension of mpeg2.m2v with progressive_frame and
// repeat_first_field set.
Bytes RepeatFirstFieldExtension(const Bytes& m2v) {
    // Nine bytes are the start code and the five bytes that follow it, enough to reach both flags
    // changed below.
    for (size_t i = 0; i + 9 <= m2v.size(); ++i) {
        // B5 opens any MPEG-2 extension; the upper four bits of the next byte must be 8 for a
        // picture coding extension.
        if (m2v[i] == 0 && m2v[i + 1] == 0 && m2v[i + 2] == 1 && m2v[i + 3] == 0xB5 && (m2v[i + 4] >> 4) == 8) {
            Bytes ext(m2v.begin() + static_cast<std::ptrdiff_t>(i), m2v.begin() + static_cast<std::ptrdiff_t>(i + 9));
            ext[7] |= 0x02;  // repeat_first_field
            ext[8] |= 0x80;  // progressive_frame
            return ext;
        }
    }
    // The failure is only noted here, and the caller goes on with an empty extension.
    ADD_FAILURE() << "no picture coding extension";
    return {};
}

// Builds one case for each kind of header that can come first, cutting real streams at that
// header. The expected times are multiples of the frame period, worked out from the type of the
// picture found there.
std::vector<FirstHeader> FirstHeaderCases() {
    std::vector<FirstHeader> cases;
    const Bytes m2v = TestData::ReadFile("mpeg2.m2v");
    const std::vector<MPEGPicture> pictures = MPEGPictures(m2v);
    // Both point into the picture list, which must not change while they are in use.
    const MPEGPicture* secondI = nullptr;
    const MPEGPicture* firstP = nullptr;
    for (const MPEGPicture& p : pictures) {
        // The first picture of the file is passed over, because its case is the whole file from
        // the sequence header on.
        if (p.codingType == 1 && p.offset > pictures.front().offset && secondI == nullptr) secondI = &p;
        if (p.codingType == 2 && firstP == nullptr) firstP = &p;
    }
    EXPECT_TRUE(secondI != nullptr && firstP != nullptr);
    // An expectation does not leave the function, so this return is what keeps the null pointers
    // from being used below.
    if (secondI == nullptr || firstP == nullptr) return cases;
    EXPECT_EQ(secondI->temporalReference, 2);  // two B pictures come before it in display order
    // 400000 units of 100 ns are 40 ms, which is 25 frames a second.
    constexpr int64_t kPeriod = 400000;
    cases.push_back({"mpeg2.m2v sequence header", m2v, 0, 0, 1, 0, MPEGVideo(kPeriod)});
    // With temporal reference 2, the expected start is three periods: 3 * 400000 = 1200000.
    cases.push_back({"mpeg2.m2v second I picture", From(m2v, secondI->offset), 0, 3 * kPeriod, 1, 0, MPEGVideo(kPeriod)});
    // A P picture starts one period in, and its record is not flagged as timed.
    cases.push_back({"mpeg2.m2v P picture", From(m2v, firstP->offset), 0, kPeriod, 0, 0, MPEGVideo(kPeriod)});
    // The altered extension is put directly in front of the first picture, so its flags are the
    // last ones seen before that picture.
    Bytes repeated = RepeatFirstFieldExtension(m2v);
    const Bytes firstPicture = From(m2v, pictures.front().offset);
    repeated.insert(repeated.end(), firstPicture.begin(), firstPicture.end());
    // The nine extension bytes are dropped, so the first record is at position 9. A repeated field
    // makes the frame three fields long instead of two: 3 * 200000 = 600000, one and a half
    // periods.
    cases.push_back({"mpeg2.m2v repeat_first_field before an I picture", repeated, 9, 600000, 1, 0, MPEGVideo(kPeriod)});

    // h264_default.264 has B frames, h264_opengop.264 an I picture every 12.
    for (const char* file : {"h264_default.264", "h264_opengop.264"}) {
        const Bytes h264 = TestData::ReadFile(file);
        SPL_H264::H264StreamDescriptor detector;
        EXPECT_TRUE(detector.Detect(h264.data(), static_cast<uint32_t>(h264.size()), true));
        const int64_t frame = static_cast<int32_t>(detector.GetSeqParSet().GetAvgTimePerFrame());
        EXPECT_EQ(frame, 400000);
        const std::vector<FrameRecorder::Frame> frames = H264Frames(h264, detector);
        const FrameRecorder::Frame* b = nullptr;
        const FrameRecorder::Frame* laterI = nullptr;
        for (const FrameRecorder::Frame& f : frames) {
            if (f.b && b == nullptr) b = &f;
            // The list's first element is read only inside the loop, so an empty list does no harm
            // here.
            if (f.i && f.position > frames.front().position && laterI == nullptr) laterI = &f;
        }
        const std::string name(file);
        cases.push_back({name + " parameter sets", h264, 0, 0, 1, 0, H264(detector)});
        // A B slice gives no time at all: its record has no start and is not timed, but the bytes
        // still pass from that slice on.
        if (b != nullptr) cases.push_back({name + " B slice", From(h264, b->position), 0, kNone, 0, 0, H264(detector)});
        if (laterI != nullptr) {
            cases.push_back({name + " I slice", From(h264, laterI->position), 0, frame, 1, 0, H264(detector)});
        }
        // At least one cut inside the stream must have been found, or the file would be tried from
        // its parameter sets alone.
        EXPECT_TRUE(b != nullptr || laterI != nullptr) << file;
    }

    const VC1Fixture::Sequence sequence = VC1Fixture::FullSequence();
    const Bytes layers = StreamFixture::Concat(
        {VC1Fixture::SequenceHeader(sequence), VC1Fixture::EntryPointHeader(VC1Fixture::EntryFor(sequence))});
    const Bytes vc1 = VC1Fixture::Stream(sequence);
    // Cutting by the length of the separately built headers relies on the full stream beginning
    // with those same two headers.
    const Bytes pictureFirst = From(vc1, layers.size());
    // In the VC-1 cases the later records stay flagged as timed, unlike those of the other video
    // kinds, though they too have no start.
    cases.push_back({"VC-1 sequence layer", vc1, 0, 0, 1, 1, VC1(layers, 400000)});
    // Starting at the picture layer gives one frame duration, 400000, instead of zero.
    cases.push_back({"VC-1 picture layer", pictureFirst, 0, 400000, 1, 1, VC1(layers, 400000)});

    // MPEG-4 starts at zero without the timed flag, while H.263 and AVS set it.
    cases.push_back({"mpeg4.m4v", TestData::ReadFile("mpeg4.m4v"), 0, 0, 0, 0, Plain<MPEG4Loop>()});
    cases.push_back({"h263_qcif.h263", TestData::ReadFile("h263_qcif.h263"), 0, 0, 1, 0, Plain<H263Loop>()});
    cases.push_back({"AVS", AVSFixture::Stream(AVSFixture::Sequence(), 3), 0, 0, 1, 0, Plain<AVSLoop>()});
    return cases;
}

TEST(BareVideoAdapter, TheFirstHeaderSetsTheFirstStartThenEverythingPassesThrough) {
    for (const FirstHeader& c : FirstHeaderCases()) {
        for (size_t piece : kPieces) {
            SCOPED_TRACE(c.name + " in pieces of " + std::to_string(piece));
            RecordingTarget target;
            c.play(target, c.bytes, piece);
            // Checked with ASSERT because the first record is read below.
            ASSERT_FALSE(target.records.empty());
            const Bytes expected = From(c.bytes, c.headerAt);
            // The records are joined and compared as a whole, so a byte lost or sent twice at a
            // piece border shows up here.
            EXPECT_EQ(target.Bytes(), expected);
            // This comes to the number of bytes dropped: 9 in the case with the extension in
            // front, 0 in the others.
            EXPECT_EQ(target.records.front().position, static_cast<int64_t>(c.bytes.size() - expected.size()));
            EXPECT_EQ(target.records.front().start, c.start);
            EXPECT_EQ(target.records.front().timed, c.timed);
            for (size_t i = 1; i < target.records.size(); ++i) {
                EXPECT_EQ(target.records[i].start, kNone) << i;
                EXPECT_EQ(target.records[i].timed, c.laterTimed) << i;
                EXPECT_EQ(target.records[i].reference, kNone) << i;
            }
        }
    }
}

TEST(BareVideoAdapter, AResetRearmsTheSearchAndNoPinDeliversNothing) {
    const Bytes m2v = TestData::ReadFile("mpeg2.m2v");
    const std::vector<MPEGPicture> pictures = MPEGPictures(m2v);
    RecordingTarget target;
    VESLoop loop;
    loop.GetStream().SetFramePeriod(400000);
    PlayOn(loop, target, m2v, 2048);
    // The target is not emptied between the runs, so this count is also the index of the first
    // record after the reset.
    const size_t first = target.records.size();
    // After a seek to the first P picture: bytes before its start code are dropped.
    loop.Reset();
    // The cut is five bytes ahead of the picture's start code, and the positions count from the
    // reset. The first record is therefore at 5, not at the picture's place in the file.
    const Bytes tail = From(m2v, pictures[1].offset - 5);
    VideoTest::Feed(loop, tail, 2048);
    ASSERT_GT(target.records.size(), first);
    EXPECT_EQ(target.records[first].position, 5);
    EXPECT_EQ(target.records[first].start, pictures[1].codingType == 1 ? 0 : 400000);

    RecordingTarget none;
    VESLoop unbound;
    // The target is present and only the pin is null, so the absence of records is due to the
    // missing pin.
    unbound.GetStream().Attach(&none, nullptr);
    unbound.Reset();
    VideoTest::Feed(unbound, m2v, 2048);
    EXPECT_TRUE(none.records.empty());
}

// ---- bare audio ----

struct AudioCase {
    const char* file;
    std::function<void(RecordingTarget&, const Bytes&, size_t)> play;
};

// Unlike the video cases, no header has to be located by the test: the whole file must come out,
// from its first byte.
TEST(BareAudioAdapter, BytesFromTheFirstFrameHeaderWithOneStartAtZero) {
    const AudioCase cases[] = {
        {"audio.mp2", Plain<AESLoop>()},          {"mp3_44100_128k_stereo.mp3", Plain<AESLoop>()},
        {"mp2_24000_64k_mono.mp2", Plain<AESLoop>()}, {"audio.ac3", Plain<AC3Loop>()},
        {"eac3_384k_6ch.eac3", Plain<AC3Loop>()}, {"audio.aac", Plain<AACLoop>()},
        {"aac_24000_mono.aac", Plain<AACLoop>()},
    };
    for (const AudioCase& c : cases) {
        const Bytes file = TestData::ReadFile(c.file);
        // A run of zeros holds no frame sync and has to be skipped. With 1000 of them in front,
        // the first record is at position 1000 and the joined records still equal the file alone.
        for (size_t zeros : {size_t{0}, size_t{1000}}) {
            Bytes source(zeros, 0);
            source.insert(source.end(), file.begin(), file.end());
            for (size_t piece : kPieces) {
                SCOPED_TRACE(std::string(c.file) + " behind " + std::to_string(zeros) + " zero bytes, pieces of " +
                             std::to_string(piece));
                RecordingTarget target;
                c.play(target, source, piece);
                ASSERT_FALSE(target.records.empty());
                EXPECT_EQ(target.Bytes(), file);
                EXPECT_EQ(target.records.front().position, static_cast<int64_t>(zeros));
                EXPECT_EQ(target.records.front().start, 0);
                // For audio each record is flagged as timed, the first one included; only the
                // start is special to the first.
                for (const AdapterTest::Delivered& d : target.records) {
                    EXPECT_EQ(d.timed, 1);
                    EXPECT_EQ(d.reference, kNone);
                }
                for (size_t i = 1; i < target.records.size(); ++i) EXPECT_EQ(target.records[i].start, kNone) << i;
            }
        }
    }
}

TEST(BareAudioAdapter, AfterAResetTheFirstRecordStartsAtAFrameAtZero) {
    const Bytes file = TestData::ReadFile("audio.ac3");
    RecordingTarget target;
    AC3Loop loop;
    PlayOn(loop, target, file, 2048);
    // Marks where the records of the second run begin, as the target keeps those of the first.
    const size_t first = target.records.size();
    loop.Reset();
    // Halfway into a frame: the bytes up to the next sync are dropped.
    const Bytes tail = From(file, 1000);
    VideoTest::Feed(loop, tail, 2048);
    ASSERT_GT(target.records.size(), first);
    const AdapterTest::Delivered& d = target.records[first];
    EXPECT_EQ(d.start, 0);
    // Two bytes must be there before they are compared with 0B 77, the AC-3 sync word. Finding it
    // at the front shows that the record begins at a frame and not at the cut.
    ASSERT_GE(d.bytes.size(), 2u);
    EXPECT_EQ(d.bytes[0], 0x0B);
    EXPECT_EQ(d.bytes[1], 0x77);

    RecordingTarget none;
    AC3Loop unbound;
    // With a null pin nothing is recorded, even though the file holds complete frames.
    unbound.GetStream().Attach(&none, nullptr);
    unbound.Reset();
    VideoTest::Feed(unbound, file, 2048);
    EXPECT_TRUE(none.records.empty());
}

// ---- the pin factories, through the data parser's open ----

struct PinCase {
    const char* file;
    // Selects which of the two filter classes opens the file: the stream parser for the audio
    // files, the demultiplexer for the video ones.
    bool streamParser;
    const char* name;
    bool video;
};

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class BarePinFactory : public FilterTest::FilterFixture {};

TEST_F(BarePinFactory, OneNamedPinAndOneRecordPerBareStream) {
    const PinCase cases[] = {
        {"mpeg2.m2v", false, "VES", true},     {"mpeg1.m1v", false, "VES", true},
        {"h264_default.264", false, "AVC", true}, {"mpeg4.m4v", false, "MPEG4", true},
        {"h263_qcif.h263", false, "H263", true}, {"audio.mp2", true, "AES", false},
        {"mp3_44100_128k_stereo.mp3", true, "AES", false}, {"audio.ac3", true, "AC3", false},
        {"eac3_192k_2ch.eac3", true, "AC3", false}, {"audio.aac", true, "AAC", false},
    };
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A new filter is made for each file, so the pin count below cannot include pins of an
        // earlier one.
        OpenHarness::Opened opened(c.streamParser ? DMX::CLSID_StreamParser : DMX::CLSID_MpegDemultiplexer,
                                   TestData::ReadFile(c.file));
        ASSERT_TRUE(opened.Ready());
        ASSERT_EQ(opened.Open(), S_OK);
        DMX::OutPins* pins = opened.Filter()->OutputPins();
        // The pin is fetched by index next, so the count has to stop the test when it is wrong.
        ASSERT_EQ(pins->GetCount(), 1u);
        DMX::DemuxerPinOutput* pin = pins->GetPin(0);
        // Widens the name character by character, which is enough because the names are plain
        // ASCII.
        EXPECT_EQ(FilterTest::Text(pin->Name()), std::wstring(c.name, c.name + std::strlen(c.name)));
        CMediaType type;
        ASSERT_EQ(pin->GetMediaType(0, &type), S_OK);
        EXPECT_TRUE(*type.Type() == (c.video ? DMX::kMediaTypeVideo : DMX::kMediaTypeAudio));
        // The lookup uses a default-built identifier: a bare stream has no packet or stream number
        // to be found by.
        EXPECT_NE(opened.Filter()->GetSRRoot()->FindStream(SPL::StreamIdentifier()), nullptr);
    }
}

// A refusal has two halves: the open returns the unsupported-stream error, and the filter is left
// without a pin.
TEST_F(BarePinFactory, TheDemultiplexerRefusesBareAudioAndBothRefuseDTSAndLOAS) {
    for (const char* file : {"audio.mp2", "audio.ac3", "audio.aac"}) {
        SCOPED_TRACE(file);
        OpenHarness::Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile(file));
        EXPECT_EQ(opened.Open(), VFW_E_UNSUPPORTED_STREAM);
        EXPECT_EQ(opened.Filter()->OutputPins()->GetCount(), 0u);
    }
    for (const char* file : {"dts_48000_768k.dts", "aac_latm.loas"}) {
        // DTS and LOAS are tried with both classes, since neither may take them; the three files
        // above are refused by the demultiplexer alone.
        for (bool streamParser : {false, true}) {
            SCOPED_TRACE(std::string(file) + (streamParser ? " stream parser" : " demultiplexer"));
            OpenHarness::Opened opened(streamParser ? DMX::CLSID_StreamParser : DMX::CLSID_MpegDemultiplexer,
                                       TestData::ReadFile(file));
            EXPECT_EQ(opened.Open(), VFW_E_UNSUPPORTED_STREAM);
            EXPECT_EQ(opened.Filter()->OutputPins()->GetCount(), 0u);
        }
    }
}

}  // namespace

namespace {

// Counts the notifications of the streams it listens to.
class CountingListener : public SPL::BaseNotify {
public:
    // The source is ignored, so notifications of every kind add to the same count.
    void OnEvent(SPL::StreamStateHelper* /*source*/) override { ++events; }
    size_t events = 0;
};

TEST_F(BarePinFactory, NavigationLoopsRunOverTheLibraryStreams) {
    for (const char* file : {"mpeg2.m2v", "h264_default.264", "mpeg4.m4v"}) {
        SCOPED_TRACE(file);
        OpenHarness::Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile(file));
        ASSERT_EQ(opened.Open(), S_OK);
        // Declared before the navigation loop so that it is destroyed after it: the loop is given
        // its address.
        CountingListener listener;
        // The caller owns the loop that is returned, and the pointer deletes it through the base
        // class.
        std::unique_ptr<SPL::ParserProcessorBase> navigation(opened.Parser()->CreateNavigationParser(&listener));
        ASSERT_NE(navigation, nullptr);
        // The test feeds the file itself, so the events counted come from this loop and not from
        // the open above.
        VideoTest::Feed(*navigation, TestData::ReadFile(file), 65536);
        // Every header reaches the listener, the slices of H.264 included.
        EXPECT_GT(listener.events, 20u);
    }
}

}  // namespace
