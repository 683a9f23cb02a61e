// The MPEG-4 Part 2 video parse loop (parser, consumer and stream) over real
// streams, compared with what ffmpeg's decoder and ffprobe report, and the
// consumer's and stream's own rules.
#include "parser/elementary/mpeg4/MPEG4Parser.h"
#include "parser/elementary/mpeg4/MPEG4ParserConsumer.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/mpeg4/MPEG4TimeState.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"
#include "tests/parser/elementary/VideoTestSupport.h"
#include "tests/parser/elementary/mpeg4/MPEG4Builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SPL_MPEG4::MPEG4HdrVidObjLayer;
using SPL_MPEG4::MPEG4HdrVidObjPlane;
using SPL_MPEG4::MPEG4Parser;
using SPL_MPEG4::MPEG4ParserConsumer;

// Stands in for the real stream at the end of the parse loop. Each handler stores a copy of the
// header and the position, then passes the event to the base class, so the normal state changes
// still happen. Headers are copied by value because an event can point at a header object that
// lives in the consumer and is overwritten by the next one of its kind.
class RecordingMPEG4Stream : public SPL_MPEG4::MPEG4Stream {
public:
    // Start positions of the events of all kinds, in order of arrival; planePositions holds those
    // of the VOPs alone and runs parallel to planes.
    std::vector<uint64_t> positions;
    std::vector<MPEG4HdrVidObjLayer> layers;
    std::vector<MPEG4HdrVidObjPlane> planes;
    std::vector<uint64_t> planePositions;
    std::vector<SPL_MPEG4::MPEG4HdrVisObjSeqStart> sequences;
    std::vector<SPL_MPEG4::MPEG4HdrVisObjStart> visualObjects;
    std::vector<SPL_MPEG4::MPEG4HdrGOV> govs;

    bool OnVidObjLayer(SPL_MPEG4::MPEG4VidObjLayerEvent* e, SPL::ConsumeInfo* info) override {
        layers.push_back(*e->GetHeader());
        return Note(e) && MPEG4Stream::OnVidObjLayer(e, info);
    }
    bool OnVidObjPlane(SPL_MPEG4::MPEG4VidObjPlaneEvent* e, SPL::ConsumeInfo* info) override {
        planes.push_back(*e->GetHeader());
        planePositions.push_back(e->GetPosition());
        return Note(e) && MPEG4Stream::OnVidObjPlane(e, info);
    }
    bool OnVisObjSeqStart(SPL_MPEG4::MPEG4VisObjSeqStartEvent* e, SPL::ConsumeInfo* info) override {
        sequences.push_back(*e->GetHeader());
        return Note(e) && MPEG4Stream::OnVisObjSeqStart(e, info);
    }
    bool OnVisObjStart(SPL_MPEG4::MPEG4VisObjStartEvent* e, SPL::ConsumeInfo* info) override {
        visualObjects.push_back(*e->GetHeader());
        return Note(e) && MPEG4Stream::OnVisObjStart(e, info);
    }
    bool OnGov(SPL_MPEG4::MPEG4GovEvent* e, SPL::ConsumeInfo* info) override {
        govs.push_back(*e->GetHeader());
        return Note(e) && MPEG4Stream::OnGov(e, info);
    }
    bool OnVidObj(SPL_MPEG4::MPEG4VidObjEvent* e, SPL::ConsumeInfo* info) override {
        return Note(e) && MPEG4Stream::OnVidObj(e, info);
    }
    bool OnUserData(SPL_MPEG4::MPEG4UserDataEvent* e, SPL::ConsumeInfo* info) override {
        return Note(e) && MPEG4Stream::OnUserData(e, info);
    }

private:
    // Returns true so that it can stand before && in the handlers: the base handler is then called
    // and its result is what the handler returns.
    bool Note(SPL::BaseEvent* e) {
        positions.push_back(e->GetPosition());
        return true;
    }
};

using Loop = SPL::ParserProcessor<MPEG4Parser, MPEG4ParserConsumer, RecordingMPEG4Stream>;

// One line of NAME.vopdebug.txt: the words and the key:value pairs.
struct DebugLine {
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
};

// Splits at white space and drops one trailing comma. A pair such as "tincr:4," is stored twice,
// as the word "tincr:4" and as the value "4" under "tincr", so word indexes count the pairs too.
// If a key comes twice on a line, the later value wins.
DebugLine Split(const std::string& line) {
    DebugLine d;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        if (!word.empty() && word.back() == ',') word.pop_back();
        d.words.push_back(word);
        const size_t colon = word.find(':');
        if (colon != std::string::npos) d.values[word.substr(0, colon)] = word.substr(colon + 1);
    }
    return d;
}

// One run of the comparison: a stream and the number of bytes handed to the loop at a time.
struct StreamCase {
    std::string file;
    size_t chunk;
};

class MPEG4OracleTest : public ::testing::TestWithParam<StreamCase> {};

// Parses a whole stream and compares it field by field with the text dumps stored beside it. The
// first layer is checked against the stream fields, then each VOP against its own debug line and
// its own ffprobe frame. All three lists are in coded order, so one index serves for them.
TEST_P(MPEG4OracleTest, LayerAndPlanesMatchFfmpeg) {
    const StreamCase& c = GetParam();
    std::vector<DebugLine> layerLines;
    std::vector<DebugLine> planeLines;
    // Lines that start with "tb " describe a layer and the others a VOP. A stray line would count
    // as a VOP and fail the size check against frames.
    for (const std::string& line : VideoTest::ReadLines(c.file + ".vopdebug.txt")) {
        (line.rfind("tb ", 0) == 0 ? layerLines : planeLines).push_back(Split(line));
    }
    const auto fields = VideoTest::ReadStreamFields(c.file);
    const std::vector<VideoTest::Frame> frames = VideoTest::ReadFramesInCodedOrder(c.file);
    ASSERT_GE(layerLines.size(), 2u) << "a layer before each key frame";
    ASSERT_EQ(planeLines.size(), frames.size());

    Loop loop;
    VideoTest::Feed(loop, TestData::ReadFile(c.file), c.chunk);
    const RecordingMPEG4Stream& stream = loop.GetStream();

    ASSERT_EQ(stream.sequences.size(), layerLines.size());
    // ffprobe: Advanced Simple Profile, level 1.
    ASSERT_EQ(fields.at("profile"), "Advanced Simple Profile");
    ASSERT_EQ(fields.at("level"), "1");
    EXPECT_EQ(stream.sequences[0].profile_and_level_indication, 0xF1);
    ASSERT_EQ(stream.visualObjects.size(), layerLines.size());
    EXPECT_EQ(stream.visualObjects[0].visual_object_type, 1) << "video";

    ASSERT_EQ(stream.layers.size(), layerLines.size());
    // The VOP checks below use layers[0] for the entire stream, which is right only if later
    // layers keep the same resolution.
    for (size_t i = 1; i < stream.layers.size(); ++i) {
        EXPECT_EQ(stream.layers[i].vop_time_increment_resolution, stream.layers[0].vop_time_increment_resolution);
        EXPECT_EQ(stream.layers[i].video_object_layer_width, stream.layers[0].video_object_layer_width);
    }
    const MPEG4HdrVidObjLayer& vol = stream.layers[0];
    const DebugLine& tb = layerLines[0];
    EXPECT_EQ("1/" + std::to_string(vol.vop_time_increment_resolution), tb.words[1]);
    EXPECT_EQ(std::to_string(vol.vopTimeIncrementWidth), tb.values.at("tincrbits"));
    EXPECT_EQ(std::to_string(vol.low_delay), tb.values.at("low_delay"));
    EXPECT_EQ(std::to_string(vol.video_object_layer_width), fields.at("width"));
    EXPECT_EQ(std::to_string(vol.video_object_layer_height), fields.at("height"));
    EXPECT_EQ(fields.at("sample_aspect_ratio"), "1:1");
    EXPECT_EQ(vol.aspect_ratio_info, 1);
    EXPECT_EQ(fields.at("quarter_sample"), vol.quarter_sample != 0 ? "true" : "false");
    // The frame rate equals the tick rate in these streams, so neighbouring pictures are one tick
    // apart.
    EXPECT_EQ(fields.at("r_frame_rate"), std::to_string(vol.vop_time_increment_resolution) + "/1");
    const DebugLine& first = planeLines[0];
    EXPECT_EQ(std::to_string(vol.video_object_type_indication), first.values.at("vot"));
    EXPECT_EQ(vol.vol_control_parameters != 0,
              std::find(first.words.begin(), first.words.end(), "VOLC") != first.words.end());
    EXPECT_EQ(std::to_string(vol.data_partitioned), first.values.at("part"));
    // The dump prints whether resync markers are in use, while the header holds the flag that
    // disables them, hence the inversion.
    EXPECT_EQ(std::to_string(vol.resync_marker_disable != 0 ? 0 : 1), first.values.at("resync"));
    EXPECT_EQ(std::to_string(vol.no_of_sprite_warping_points), first.values.at("w"));
    // This word has no key, so it is found by its place in the line.
    EXPECT_EQ(vol.quarter_sample != 0 ? "qpel" : "hpel", first.words[7]);

    ASSERT_EQ(stream.planes.size(), planeLines.size());
    // Indexed by the 2-bit vop_coding_type: 0 is I, 1 is P, 2 is B and 3 is S.
    const char* types = "IPBS";
    // The header holds a 3-bit code, whereas ffmpeg prints the quantiser threshold it stands for:
    // code 0 gives 99 and code 7 gives 0.
    const int dcThreshold[8] = {99, 13, 15, 17, 19, 21, 23, 0};
    // Carries the time from one VOP to the next, so it has to live outside the loop and see the
    // VOPs in coded order.
    SPL_MPEG4::MPEG4TimeState time;
    for (size_t i = 0; i < stream.planes.size(); ++i) {
        const MPEG4HdrVidObjPlane& vop = stream.planes[i];
        const DebugLine& d = planeLines[i];
        EXPECT_EQ(std::string(1, types[vop.vop_coding_type]), d.words[2]) << i;
        EXPECT_EQ(std::string(1, types[vop.vop_coding_type]), frames[i].pictType) << i;
        EXPECT_EQ(std::to_string(vop.vop_time_increment), d.values.at("tincr")) << i;
        // vop_time_increment counts ticks within a second and starts again at 0, so it is turned
        // into a running count. At 25 ticks a second, increment 4 in the second after the first is
        // tick 29. For the pts, one such tick is 400000 units of 100 ns, and 400000 * 12 / 100 =
        // 48000 in the 1/1200000 base.
        const int64_t ticks = time.Unwrap(static_cast<int32_t>(vop.vop_time_increment),
                                          vol.vop_time_increment_resolution);
        EXPECT_EQ(std::to_string(ticks), d.values.at("time")) << i;
        // The presentation time in ffprobe's 1/1200000 time base.
        EXPECT_EQ(vol.TicksTo100ns(ticks) * 12 / 100, frames[i].pts) << i;
        EXPECT_EQ(std::to_string(dcThreshold[vop.intra_dc_vlc_thr]), d.values.at("dc")) << i;
        // Of the types in these streams only P-VOPs carry the rounding bit. ffmpeg prints the
        // opposite flag, no rounding, so a header value of 0 appears as 1; for the other VOPs the
        // field must hold kNotCoded.
        if (vop.vop_coding_type == MPEG4HdrVidObjPlane::kVopP) {
            EXPECT_EQ(std::to_string(1 - vop.vop_rounding_type), d.values.at("rnd")) << i;
        } else {
            EXPECT_EQ(vop.vop_rounding_type, MPEG4HdrVidObjPlane::kNotCoded) << i;
        }
        EXPECT_EQ(vop.vop_coded, 1) << i;
        // A packet can begin with the headers in front of its VOP, so the start code has to lie
        // inside the packet but need not be its first byte.
        EXPECT_GE(static_cast<int64_t>(stream.planePositions[i]), frames[i].pktPos) << i;
        EXPECT_LT(static_cast<int64_t>(stream.planePositions[i]), frames[i].pktPos + frames[i].pktSize) << i;
    }
}

// One stream is fed in three chunk sizes against the same dumps, so the result must not depend on
// where the input is cut. Chunks of 13 bytes make headers straddle several feeds.
INSTANTIATE_TEST_SUITE_P(Streams, MPEG4OracleTest,
                         ::testing::Values(StreamCase{"mpeg4.m4v", 4096}, StreamCase{"mpeg4_bf2.m4v", 4096},
                                           StreamCase{"mpeg4_bf2.m4v", 13}, StreamCase{"mpeg4_bf2.m4v", 1u << 20}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // names must differ. The chunk size keeps the three runs of one file
                             // apart, as in "mpeg4_bf2_m4v_13".
                             std::string name = info.param.file + "_" + std::to_string(info.param.chunk);
                             for (char& ch : name) {
                                 if (ch == '.') ch = '_';
                             }
                             return name;
                         });

// Checks that each header is reported once and in stream order. The 25 pictures have key frames at
// 0, 12 and 24, which makes three GOVs.
TEST(MPEG4StreamTest, EventOrderOfAStreamStart) {
    Loop loop;
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg4.m4v");
    VideoTest::Feed(loop, bytes, 4096);
    const auto& positions = loop.GetStream().positions;
    ASSERT_GE(positions.size(), 6u);
    // VOS at 0, visual object at 5, VO at 11, VOL at 15, GOV at 31, VOP at 38.
    EXPECT_EQ(std::vector<uint64_t>(positions.begin(), positions.begin() + 6),
              (std::vector<uint64_t>{0, 5, 11, 15, 31, 38}));
    // A GOV before each key frame (every 12 pictures).
    ASSERT_EQ(loop.GetStream().govs.size(), 3u);
    EXPECT_EQ(loop.GetStream().govs[1].time_code_seconds, 0);
    EXPECT_EQ(loop.GetStream().planes.size(), 25u);
}

// Notes the state that the stream has at the moment of each notification, which shows that a
// handler sets the state before it tells the listeners.
class StateListener : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* source) override {
        // The listener gets the base type. For another kind of source the cast gives null, and the
        // assertion then leaves the function before the pointer is used.
        auto* stream = dynamic_cast<SPL_MPEG4::MPEG4Stream*>(source);
        ASSERT_NE(stream, nullptr);
        states.push_back(stream->GetState());
    }
    std::vector<SPL_MPEG4::E_MPEG4StreamState> states;
};

TEST(MPEG4StreamTest, HandlersSetTheStateAndTellTheListeners) {
    using namespace SPL_MPEG4;
    SPL::ParserProcessor<MPEG4Parser, MPEG4ParserConsumer, MPEG4Stream> loop;
    StateListener listener;
    loop.GetStream().AddListener(&listener);
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg4.m4v");
    // The input ends 24 bytes into the P-VOP at 6676. The end-of-input call is used so that this
    // short tail is parsed as well; it gives the seventh state.
    loop.ProcessEndOfInput(0, bytes.data(), 6700, false, false);
    EXPECT_EQ(listener.states, (std::vector<E_MPEG4StreamState>{MPEG4StateVisObjSeqStart, MPEG4StateVisObjStart,
                                                                MPEG4StateVidObj, MPEG4StateVidObjLayer,
                                                                MPEG4StateGov, MPEG4StateVidObjPlane,
                                                                MPEG4StateVidObjPlane}));
    // An event of no MPEG-4 type is refused, while plain data is accepted with nothing counted as
    // consumed.
    SPL::BaseEvent plain;
    SPL::ConsumeInfo info;
    EXPECT_FALSE(loop.GetStream().OnEvent(&plain, &info));
    EXPECT_TRUE(loop.GetStream().OnData(0, bytes.data(), 4, &info, false));
    EXPECT_EQ(info.consumed, 0);
}

// Calls the consumer directly, without a loop, to show that the layer it keeps decides how later
// VOPs are read. The steps build on each other: no layer, a good one, a broken one, a replacement,
// then Reset.
TEST(MPEG4StreamTest, ConsumerKeepsItsLayer) {
    using VideoTest::StartCodeWith;
    using VideoTest::VolBytes;
    using VideoTest::VolOptions;
    MPEG4ParserConsumer consumer;
    // Each pair is a value and its width in bits: I-VOP, end of modulo_time_base, marker,
    // vop_time_increment 4, marker, vop_coded and the DC threshold. The increment has 5 bits
    // because 25 ticks need the values 0 to 24. That width comes from the layer, so the VOP cannot
    // be parsed before one has arrived.
    const std::vector<uint8_t> vop = StartCodeWith(0xB6, {{0, 2}, {0, 1}, {1, 1}, {4, 5}, {1, 1}, {1, 1}, {0, 3}}, 8);
    const auto size = [](const std::vector<uint8_t>& b) { return static_cast<int32_t>(b.size()); };
    EXPECT_EQ(consumer.OnHeader(0, vop.data(), size(vop)), nullptr) << "no layer yet";

    VolOptions o;
    o.resolution = 25;
    const std::vector<uint8_t> first = VolBytes(o);
    SPL::BaseEvent* e = consumer.OnHeader(10, first.data(), size(first));
    auto* layerEvent = dynamic_cast<SPL_MPEG4::MPEG4VidObjLayerEvent*>(e);
    ASSERT_NE(layerEvent, nullptr);
    // The event refers to the consumer's own layer and not to a copy, so a later layer changes
    // what this pointer shows.
    EXPECT_EQ(layerEvent->GetHeader(), &consumer.GetVidObjLayer());
    EXPECT_EQ(layerEvent->GetPosition(), 10u);
    ASSERT_NE(dynamic_cast<SPL_MPEG4::MPEG4VidObjPlaneEvent*>(consumer.OnHeader(20, vop.data(), size(vop))), nullptr);
    EXPECT_EQ(consumer.GetVidObjPlane().vop_time_increment, 4u);

    // A layer that fails leaves the kept one.
    VolOptions broken = o;
    broken.firstMarker = 0;
    const std::vector<uint8_t> bad = VolBytes(broken);
    EXPECT_EQ(consumer.OnHeader(30, bad.data(), size(bad)), nullptr);
    EXPECT_TRUE(consumer.GetVidObjLayer().IsValid());
    EXPECT_EQ(consumer.GetVidObjLayer().vop_time_increment_resolution, 25);

    // A second layer replaces it: 30000 ticks make vop_time_increment 15 bits.
    VolOptions second;
    second.resolution = 30000;
    second.width = 1920;
    // 0x21 lies in the layer start code range 0x20 to 0x2F, so a layer with another id replaces
    // the kept one as well.
    const std::vector<uint8_t> next = VolBytes(second, 0x21);
    ASSERT_NE(consumer.OnHeader(40, next.data(), size(next)), nullptr);
    EXPECT_EQ(consumer.GetVidObjLayer().video_object_layer_width, 1920u);
    // This is a P-VOP, so the rounding bit comes before the threshold. With the old width of 5
    // bits, 12345 would be read as 12 and the marker after it as 0, and the VOP would fail;
    // success shows that the new width is in use.
    const std::vector<uint8_t> wide =
        StartCodeWith(0xB6, {{1, 2}, {0, 1}, {1, 1}, {12345, 15}, {1, 1}, {1, 1}, {0, 1}, {0, 3}}, 8);
    ASSERT_NE(consumer.OnHeader(50, wide.data(), size(wide)), nullptr);
    EXPECT_EQ(consumer.GetVidObjPlane().vop_time_increment, 12345u);
    // Reset keeps the layer too.
    consumer.Reset();
    EXPECT_TRUE(consumer.GetVidObjLayer().IsValid());

    const uint8_t end[] = {0, 0, 1, 0xB1, 0, 0, 0, 0};
    EXPECT_EQ(consumer.OnHeader(0, end, 8), nullptr) << "visual_object_sequence_end_code";
}

// A layer with both quantiser matrices between filler, then an I-VOP.
std::vector<uint8_t> LayerWithMatrices() {
    // Both matrices are sent with all 64 values, which makes the layer more than 128 bytes long
    // and gives many places to cut it. The filler holds no 00 00 01, so the first start code is
    // the layer's, at 200.
    VideoTest::VolOptions o;
    o.resolution = 25;
    o.quantType = true;
    o.intraValues = 64;
    o.nonIntraValues = 64;
    const std::vector<uint8_t> filler(200, 0x5A);
    std::vector<uint8_t> vol = VideoTest::VolBytes(o);
    // VolBytes ends with 8 bytes that the layer does not need. Without them the VOP start code
    // follows the layer directly.
    vol.resize(vol.size() - 8);
    return VideoTest::Concat({filler, vol,
                              VideoTest::StartCodeWith(0xB6, {{0, 2}, {0, 1}, {1, 1}, {4, 5}, {1, 1}, {1, 1}, {0, 3}}),
                              filler});
}

// Shared by the two loop types; base is the stream position of the first input byte. Exactly one
// layer and one VOP are expected, so a header that is lost or reported twice at a cut fails.
template <typename L>
void ExpectLayerAndPlane(const L& loop, size_t cut, uint64_t base) {
    const RecordingMPEG4Stream& stream = const_cast<L&>(loop).GetStream();
    ASSERT_EQ(stream.layers.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(stream.positions[0], base + 200) << "cut at " << cut;
    // This flag comes after the intra matrix in the layer, so it reads as 1 only if that matrix
    // was read in full.
    EXPECT_EQ(stream.layers[0].load_nonintra_quant_mat, 1) << "cut at " << cut;
    ASSERT_EQ(stream.planes.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(stream.planes[0].vop_time_increment, 4u) << "cut at " << cut;
}

TEST(MPEG4StreamTest, LayerCutBetweenTwoInputsIsFoundWholeWhereverTheCutFalls) {
    const std::vector<uint8_t> bytes = LayerWithMatrices();
    ASSERT_GT(bytes.size() - 400, 130u);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        Loop loop;
        // Feed takes cut as the size of each piece. A cut of 1 hands over single bytes, and from
        // half the total size upwards there are just two pieces.
        VideoTest::Feed(loop, bytes, cut);
        ExpectLayerAndPlane(loop, cut, 0);
    }
}

TEST(MPEG4StreamTest, LayerCutBetweenTwoPayloadPiecesIsFoundWhole) {
    using InPlace = SPL::ParserProcessorInPlace<MPEG4Parser, MPEG4ParserConsumer, RecordingMPEG4Stream>;
    const std::vector<uint8_t> bytes = LayerWithMatrices();
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        InPlace loop;
        // The second piece continues at 5000 + cut, so positions run on across the cut and the
        // layer must be reported at 5200 for all cuts.
        loop.Process(5000, bytes.data(), static_cast<int32_t>(cut), false, true);
        loop.Process(5000 + cut, bytes.data() + cut, static_cast<int32_t>(bytes.size() - cut), false, false);
        // Closed before the checks, so that events delivered by Close are counted too.
        loop.Close();
        ExpectLayerAndPlane(loop, cut, 5000);
    }
}

// Ties kMinimumRemaining to the longest layer the builder can be made to write here. If the syntax
// read by Parse grows, this test shows that the constant has to follow.
TEST(MPEG4StreamTest, TheLongestLayerFitsTheParseLoopScan) {
    VideoTest::VolOptions o;
    o.identifier = true;
    // A version id other than 1 brings in the shape extension, newpred and reduced resolution
    // fields; aspect 15 below adds an explicit width and height for the pixel.
    o.verid = 2;
    o.aspect = 15;
    o.control = true;
    o.vbv = true;
    o.shape = 3;
    o.shapeExtension = 4;  // three aux components
    o.resolution = 0;      // a 32-bit fixed_vop_time_increment
    o.fixedRate = true;
    o.interlaced = 1;
    o.sprite = 1;
    o.quantType = true;
    o.intraValues = 64;
    o.nonIntraValues = 64;
    o.complexity = true;
    o.newpred = 1;
    o.reducedResolution = 1;
    o.scalability = true;
    std::vector<uint8_t> vol = VideoTest::VolBytes(o);
    vol.resize(vol.size() - 8);
    MPEG4HdrVidObjLayer layer;
    ASSERT_TRUE(layer.Parse(vol.data(), static_cast<int32_t>(vol.size()), nullptr));
    // One byte less must fail, which proves that vol.size() is the exact length and makes the
    // bounds below meaningful.
    EXPECT_FALSE(layer.Parse(vol.data(), static_cast<int32_t>(vol.size()) - 1, nullptr));
    // The constant may be at most one byte below the layer size and two above it. Much smaller,
    // and a long layer could be tried before it has arrived whole; much larger, and more bytes
    // than needed would be held back.
    EXPECT_LE(vol.size(), MPEG4Parser::kMinimumRemaining + 1);
    EXPECT_GE(vol.size(), MPEG4Parser::kMinimumRemaining - 2);
    MPEG4Parser parser;
    EXPECT_EQ(parser.GetStep(), 4u);
    EXPECT_EQ(parser.GetMinimumRemaining(), MPEG4Parser::kMinimumRemaining);
}

}  // namespace
