// The first-sample gates on real streams: the bytes are laid into the input
// buffers and fed to a pin in records of a chosen size, the way a container
// adapter hands over payloads; a recording sink shows what left the gate.

#include "filter/PinDelivererVideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filter/DemuxerPinOutputAudio.h"
#include "filter/DemuxerPinOutputVideo.h"
#include "navigation/SRStreamH264.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "tests/filter/PinTestFilter.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"
#include "tests/support/TestData.h"

namespace {

using DMX::DeliveryRecord;
using DMX::DemuxerPinOutput;
using DMX::Naw_SEEK_POSITION;
using DMX::PinDelivererAudio;
using DMX::SeekPositionList;
using DMX::test::PinTestFilter;

constexpr int64_t kNone = DeliveryRecord::kNone;
constexpr int kBuffers = 4;

template <uint32_t Kind>
class AudioPin : public DMX::DemuxerPinOutputAudio {
public:
    AudioPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, DMX::OutputPinHost* host,
             const SPL::StreamIdentifier& identifier, uint32_t headerSkip)
        : DemuxerPinOutputAudio(filter, lock, result, name, host, identifier, headerSkip, Kind) {}
};

// One pin of type Pin on the test filter, connected to a recording sink and
// running; samples reach the sink on the delivering thread.
template <class Pin>
class GateGraph {
public:
    GateGraph() {
        graph_ = new Host::FilterGraph();
        graph_->AddRef();
        filter_ = new PinTestFilter(kBuffers);
        filter_->AddRef();
        pin_ = filter_->AddPin<Pin>(0xE0, DMX::test::VideoType());
        pin_->SetQueuedDelivery(false);
        sink_ = new Host::RecordingSinkFilter(1);
        sink_->AddRef();
        graph_->AddFilter(filter_, WSTR("pins"));
        graph_->AddFilter(sink_, WSTR("sink"));
        EXPECT_EQ(graph_->ConnectDirect(pin_, sink_->GetPin(0), nullptr), S_OK);
        EXPECT_EQ(graph_->Run(), S_OK);
        reader_ = filter_->Input().TakeAll();
    }
    ~GateGraph() {
        graph_->Stop();
        for (IMediaSample* sample : reader_) {
            sample->Release();
        }
        graph_->Release();
        sink_->Release();
        filter_->Release();
    }

    // Lays bytes into the input buffers from their start.
    const uint8_t* Load(const std::vector<uint8_t>& bytes) {
        EXPECT_LE(bytes.size(), static_cast<size_t>(kBuffers) * 65536u);
        std::memcpy(filter_->Input().Begin(), bytes.data(), bytes.size());
        size_ = bytes.size();
        return filter_->Input().Begin();
    }
    // Delivers [from, size) in records of chunk bytes; the first carries start.
    void Feed(size_t chunk, size_t from = 0, int64_t start = 0) {
        for (size_t at = from; at < size_; at += chunk) {
            DeliveryRecord record;
            record.position = static_cast<int64_t>(at);
            record.data = filter_->Input().Begin() + at;
            record.size = static_cast<int32_t>(std::min(chunk, size_ - at));
            record.timed = at == from && start != kNone ? 1 : 0;
            record.start = at == from ? start : kNone;
            pin_->Deliver(record, false, 1.0);
        }
    }
    Host::PinRecord Record() { return sink_->Record(0); }
    // Offset in the source of each sample's first byte.
    std::vector<int64_t> Offsets() {
        std::vector<int64_t> offsets;
        for (const Host::SampleRecord& sample : Record().samples) {
            offsets.push_back(sample.address - filter_->Input().Begin());
        }
        return offsets;
    }

    Host::FilterGraph* graph_ = nullptr;
    PinTestFilter* filter_ = nullptr;
    Pin* pin_ = nullptr;
    Host::RecordingSinkFilter* sink_ = nullptr;
    std::vector<IMediaSample*> reader_;
    size_t size_ = 0;
};

struct TimedSample {
    int64_t offset;
    int64_t start;
    bool operator==(const TimedSample&) const = default;
};

void PrintTo(const TimedSample& s, std::ostream* os) { *os << "{" << s.offset << ", " << s.start << "}"; }

const SeekPositionList kThreeTimes = {Naw_SEEK_POSITION(0, 10000000), Naw_SEEK_POSITION(0, 20000000),
                                      Naw_SEEK_POSITION(0, 30000000)};

// Seeks to three times, feeds the stream and checks: nothing lost, added or
// moved; picture k (from the probe's packet positions) opens with the k-th
// time; bytes in front of the first picture carry the first time; after the
// third picture the gate passes data through untimed; every sample carries
// its record's position.
template <class Pin>
void CheckThreeSeekTimes(const std::vector<uint8_t>& bytes, const std::vector<int64_t>& pictures, size_t chunk) {
    SCOPED_TRACE("records of " + std::to_string(chunk) + " bytes");
    ASSERT_GE(pictures.size(), 4u);
    GateGraph<Pin> graph;
    graph.Load(bytes);
    graph.pin_->SetSeekPositions(kThreeTimes);
    graph.Feed(chunk);
    graph.pin_->DeliverEndOfStream();
    const Host::PinRecord record = graph.Record();
    EXPECT_EQ(std::vector<uint8_t>(record.data.begin(), record.data.end()), bytes);

    std::vector<TimedSample> timed;
    const std::vector<int64_t> offsets = graph.Offsets();
    for (size_t i = 0; i < record.samples.size(); ++i) {
        if (record.samples[i].timeValid) {
            timed.push_back({offsets[i], record.samples[i].start});
            EXPECT_EQ(record.samples[i].stop, record.samples[i].start + 1);
        }
    }
    std::vector<TimedSample> expected;
    if (pictures[0] > 0) {
        expected.push_back({0, 10000000});
    }
    expected.push_back({pictures[0], 10000000});
    expected.push_back({pictures[1], 20000000});
    expected.push_back({pictures[2], 30000000});
    EXPECT_EQ(timed, expected);
    // Every sample is labelled with the position of the record its bytes
    // came from, held ones too.
    for (size_t i = 0; i < record.samples.size(); ++i) {
        ASSERT_TRUE(record.samples[i].mediaTimeValid);
        EXPECT_EQ(record.samples[i].mediaStart, offsets[i] / static_cast<int64_t>(chunk) * static_cast<int64_t>(chunk))
            << "sample " << i << " at " << offsets[i];
    }
    // Each picture opens a sample.
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NE(std::find(offsets.begin(), offsets.end(), pictures[k]), offsets.end()) << pictures[k];
    }
    EXPECT_FALSE(graph.pin_->IsGateHolding());
}

std::vector<int64_t> ProbePositions(const std::string& name) {
    std::vector<int64_t> positions;
    for (const ProbeOracle::Packet& packet : ProbeOracle::Read(name).PacketsOf(0)) {
        positions.push_back(packet.pos);
    }
    return positions;
}

// Offsets of 00 00 01 code in bytes.
std::vector<int64_t> StartCodes(const std::vector<uint8_t>& bytes, uint8_t code) {
    std::vector<int64_t> found;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code) {
            found.push_back(static_cast<int64_t>(i));
        }
    }
    return found;
}

// The first picture's own start code: ffprobe's first packet also holds
// the headers in front of it.
int64_t FirstPicture(const std::vector<uint8_t>& bytes, uint8_t code) { return StartCodes(bytes, code).at(0); }

class VideoGateTest : public testing::TestWithParam<size_t> {};

TEST_P(VideoGateTest, MPEG2SeekTimesStampThePictureSpans) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    std::vector<int64_t> pictures = ProbePositions("mpeg2.m2v");
    pictures[0] = FirstPicture(bytes, 0x00);
    CheckThreeSeekTimes<DMX::DemuxerPinOutputVideoMPEG>(bytes, pictures, GetParam());
}

TEST_P(VideoGateTest, H264SeekTimesStampThePictureSpans) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("h264_default.264");
    std::vector<int64_t> pictures = ProbePositions("h264_default.264");
    // The first slice (IDR), with the zero byte of a four-byte start code.
    pictures[0] = FirstPicture(bytes, 0x65);
    if (bytes[static_cast<size_t>(pictures[0]) - 1] == 0) {
        --pictures[0];
    }
    CheckThreeSeekTimes<DMX::DemuxerPinOutputVideoH264>(bytes, pictures, GetParam());
}

TEST_P(VideoGateTest, MPEG4SeekTimesStampThePictureSpans) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg4.m4v");
    std::vector<int64_t> pictures = ProbePositions("mpeg4.m4v");
    pictures[0] = FirstPicture(bytes, 0xB6);
    CheckThreeSeekTimes<DMX::DemuxerPinOutputVideoMPEG4>(bytes, pictures, GetParam());
}

TEST_P(VideoGateTest, VC1SeekTimesStampThePictureSpans) {
    const std::vector<uint8_t> bytes = VC1Fixture::Stream(VC1Fixture::FullSequence());
    CheckThreeSeekTimes<DMX::DemuxerPinOutputVideoVC1>(bytes, StartCodes(bytes, 0x0D), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Records, VideoGateTest, testing::Values(184u, 2048u, 65536u));

// After a seek into the middle of an H.264 stream no parameter set comes
// before the first slice: the gate parses it with the sets the stream's
// record kept from detection.
TEST(VideoGate, H264SlicesAfterASeekParseWithTheRecordsParameterSets) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("h264_default.264");
    std::vector<int64_t> pictures = ProbePositions("h264_default.264");
    ASSERT_GE(pictures.size(), 4u);
    SPL_H264::H264StreamDescriptor detected;
    ASSERT_TRUE(detected.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), true));
    DMX::SRStreamH264 record(SPL::StreamIdentifier(), 0, detected);
    auto timedFrom = [&](bool withRecord) {
        GateGraph<DMX::DemuxerPinOutputVideoH264> graph;
        graph.Load(bytes);
        if (withRecord) graph.pin_->SetStreamRecord(&record);
        graph.pin_->SetSeekPositions(kThreeTimes);
        graph.Feed(2048, static_cast<size_t>(pictures[1]));
        graph.pin_->DeliverEndOfStream();
        std::vector<TimedSample> timed;
        const Host::PinRecord r = graph.Record();
        const std::vector<int64_t> offsets = graph.Offsets();
        for (size_t i = 0; i < r.samples.size(); ++i) {
            if (r.samples[i].timeValid) timed.push_back({offsets[i], r.samples[i].start});
        }
        return timed;
    };
    const std::vector<TimedSample> expected = {
        {pictures[1], 10000000}, {pictures[2], 20000000}, {pictures[3], 30000000}};
    EXPECT_EQ(timedFrom(true), expected);
    EXPECT_NE(timedFrom(false), expected);  // without the record nothing parses
}

TEST(VideoGate, EmptySeekListPassesThrough) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    GateGraph<DMX::DemuxerPinOutputVideoMPEG> graph;
    graph.Load(bytes);
    graph.pin_->SetSeekPositions(SeekPositionList());
    graph.Feed(2048, 0, 4000000);
    const Host::PinRecord record = graph.Record();
    EXPECT_FALSE(graph.pin_->IsGateHolding());
    EXPECT_EQ(std::vector<uint8_t>(record.data.begin(), record.data.end()), bytes);
    ASSERT_EQ(record.samples.size(), (bytes.size() + 2047) / 2048);  // record for record
    EXPECT_EQ(record.samples[0].start, 4000000);
}

TEST(VideoGate, AfterASeekBytesBeforeTheFirstStartCodeAreDropped) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    const std::vector<int64_t> pictures = ProbePositions("mpeg2.m2v");
    GateGraph<DMX::DemuxerPinOutputVideoMPEG> graph;
    graph.Load(bytes);
    graph.pin_->SetSeekPositions(kThreeTimes);
    // From inside the first picture: its slices' start codes come first.
    const size_t from = static_cast<size_t>(pictures[1]) - 100;
    graph.Feed(2048, from);
    const std::vector<int64_t> offsets = graph.Offsets();
    ASSERT_FALSE(offsets.empty());
    const std::vector<int64_t> codes = StartCodes(bytes, 0x01);
    const int64_t firstCode = *std::lower_bound(codes.begin(), codes.end(), static_cast<int64_t>(from));
    EXPECT_GE(offsets[0], static_cast<int64_t>(from));
    const Host::PinRecord record = graph.Record();
    EXPECT_EQ(std::vector<uint8_t>(record.data.begin(), record.data.end()),
              std::vector<uint8_t>(bytes.begin() + std::min<int64_t>(firstCode, pictures[1]), bytes.end()));
}

TEST(VideoGate, TrailingSequenceEndIsSentNotHeld) {
    std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xB7});
    GateGraph<DMX::DemuxerPinOutputVideoMPEG> graph;
    graph.Load(bytes);
    SeekPositionList many;
    for (int i = 0; i < 1000; ++i) {
        many.push_back(Naw_SEEK_POSITION(0, 10000000 + i));
    }
    graph.pin_->SetSeekPositions(many);
    graph.Feed(2048);
    EXPECT_TRUE(graph.pin_->IsGateHolding());  // still searching: more times than pictures
    const Host::PinRecord record = graph.Record();
    EXPECT_EQ(std::vector<uint8_t>(record.data.begin(), record.data.end()), bytes);
}

TEST(VideoGate, WithoutTheEndCodeTheLastPictureWaitsForEndOfStream) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    GateGraph<DMX::DemuxerPinOutputVideoMPEG> graph;
    graph.Load(bytes);
    SeekPositionList many(1000, Naw_SEEK_POSITION(0, 10000000));
    graph.pin_->SetSeekPositions(many);
    graph.Feed(2048);
    EXPECT_LT(graph.Record().data.size(), bytes.size());
    graph.pin_->DeliverEndOfStream();
    const Host::PinRecord record = graph.Record();
    EXPECT_EQ(std::vector<uint8_t>(record.data.begin(), record.data.end()), bytes);
}

TEST(VideoGate, FirstSeekTimeFollowsTheRateAndNoneStaysNone) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    const std::vector<int64_t> pictures = ProbePositions("mpeg2.m2v");
    GateGraph<DMX::DemuxerPinOutputVideoMPEG> graph;
    graph.Load(bytes);
    graph.pin_->GetGate().SetSeekPositions({Naw_SEEK_POSITION(0, kNone), Naw_SEEK_POSITION(0, 20000000)});
    graph.pin_->GetGate().SetRate(2.0);
    graph.pin_->GetGate().SetResynchronise();
    DeliveryRecord record;
    record.data = graph.filter_->Input().Begin();
    record.size = static_cast<int32_t>(bytes.size());
    graph.pin_->GetGate().Deliver(record, true);
    std::vector<TimedSample> timed;
    const std::vector<int64_t> offsets = graph.Offsets();
    const Host::PinRecord sink = graph.Record();
    for (size_t i = 0; i < sink.samples.size(); ++i) {
        if (sink.samples[i].timeValid) {
            timed.push_back({offsets[i], sink.samples[i].start});
        }
    }
    // The first picture keeps "none"; the second takes 20,000,000 at twice
    // the speed.
    EXPECT_EQ(timed, std::vector<TimedSample>({{pictures[1], 10000000}}));
    EXPECT_EQ(sink.data.size(), bytes.size());
}

// Audio: waiting for a sync point, the first payload is trimmed to a frame.
TEST(AudioGate, MPEGAudioIsTrimmedToAFrameHeader) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("audio.mp2");
    const std::vector<int64_t> frames = ProbePositions("audio.mp2");
    GateGraph<AudioPin<PinDelivererAudio::kMPEGAudio>> graph;
    graph.Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + frames[4]));
    // From the end of the first frame: only its last bytes go.
    graph.Feed(static_cast<size_t>(frames[2] - frames[0]), static_cast<size_t>(frames[1] - 3), 5000000);
    const std::vector<int64_t> offsets = graph.Offsets();
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], frames[1]);
    EXPECT_EQ(graph.Record().samples[0].start, 5000000);
    EXPECT_EQ(graph.Record().data.size(), static_cast<size_t>(frames[4] - frames[1]));
}

TEST(AudioGate, NoFrameHeaderDeliversNothingWhileWaiting) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("audio.ac3");
    const std::vector<int64_t> frames = ProbePositions("audio.ac3");
    GateGraph<AudioPin<PinDelivererAudio::kAC3>> graph;
    graph.Load(bytes);
    DeliveryRecord record;
    record.data = graph.filter_->Input().Begin() + 2;
    record.size = static_cast<int32_t>(frames[1] - 2);  // inside the first frame
    record.timed = 1;
    record.start = 0;
    EXPECT_EQ(graph.pin_->Deliver(record, false, 1.0), S_FALSE);
    EXPECT_TRUE(graph.Record().samples.empty());
    record.size += 100;  // now reaches the second frame's header
    EXPECT_EQ(graph.pin_->Deliver(record, false, 1.0), S_OK);
    EXPECT_EQ(graph.Offsets(), std::vector<int64_t>({frames[1]}));
}

TEST(AudioGate, UntimedPayloadBorrowsTheLastTimeOrWaits) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("audio.aac");
    const std::vector<int64_t> frames = ProbePositions("audio.aac");
    GateGraph<AudioPin<PinDelivererAudio::kAACADTS>> graph;
    graph.Load(bytes);
    DeliveryRecord record;
    record.data = graph.filter_->Input().Begin() + 1;
    record.size = static_cast<int32_t>(frames[2] - 1);
    EXPECT_EQ(graph.pin_->Deliver(record, false, 1.0), S_FALSE);  // untimed, no time seen yet
    EXPECT_TRUE(graph.Record().samples.empty());
    record.timed = 1;
    record.start = 7000000;
    EXPECT_EQ(graph.pin_->Deliver(record, false, 1.0), S_OK);
    ASSERT_EQ(graph.Offsets(), std::vector<int64_t>({frames[1]}));
    EXPECT_EQ(graph.Record().samples[0].start, 7000000);
}

TEST(AudioGate, SLAACWaitsForAnAccessUnitStart) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("audio.aac");
    GateGraph<AudioPin<PinDelivererAudio::kAACSL>> graph;
    graph.Load(bytes);
    DeliveryRecord record;
    record.data = graph.filter_->Input().Begin() + 7;
    record.size = 300;
    record.timed = 1;
    record.start = 0;
    record.flag = 0;
    EXPECT_EQ(graph.pin_->Deliver(record, false, 1.0), S_FALSE);
    EXPECT_TRUE(graph.Record().samples.empty());
    record.flag = 1;
    EXPECT_EQ(graph.pin_->Deliver(record, false, 1.0), S_OK);
    record.flag = 0;
    record.data += 300;
    EXPECT_EQ(graph.pin_->Deliver(record, false, 1.0), S_OK);  // no longer waiting
    EXPECT_EQ(graph.Offsets(), std::vector<int64_t>({7, 307}));
}

}  // namespace
