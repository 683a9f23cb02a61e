// Playback through the data parser after its open: the source handed to
// ProcessReceived in pieces as the receive path hands them (what a call
// leaves is presented again with the next piece), then the end of input.
// Every frame of the bare streams and every payload byte of the containers
// reaches the loop's streams, the last ones included, however the source is
// cut; frames sit where ffprobe found them, payloads equal ffmpeg's
// extraction.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "config/SettingEnums.h"
#include "filter/ParseLoop.h"
#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/h263/H263Parser.h"
#include "parser/elementary/h263/H263ParserConsumer.h"
#include "parser/elementary/h263/H263Stream.h"
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4Parser.h"
#include "parser/elementary/mpeg4/MPEG4ParserConsumer.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/mpegaudio/AESParserConsumer.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/framework/ParserProcessor.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/support/OpenHarness.h"
#include "tests/parser/containers/PayloadCollector.h"
#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ts/TSDemuxTestSupport.h"
#include "tests/parser/elementary/StreamFixtureSupport.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/support/TestData.h"

namespace {

using Bytes = std::vector<uint8_t>;
using OpenHarness::Opened;

// A piece of 1 puts a cut at every byte, and 7 drifts across all structures. 188 falls on packet
// borders in plain transport streams but drifts in 192-byte ones, 2048 is the usual pack size, and
// 65536 holds many units at once.
const size_t kPieces[] = {1, 7, 188, 2048, 65536};

// The receive path's way: append a piece to the pending run, let the parser
// take what it is done with, keep the rest in front of the next piece; at
// the end, the rest as the end of input.
void Play(DMX::DataParser& parser, const Bytes& source, size_t piece) {
    Bytes pending;
    // The source position of pending's first byte. It moves only by what the parser has taken, so
    // positions stay those of the file however often bytes are presented again.
    int64_t head = 0;
    bool first = true;
    for (size_t next = 0; next < source.size();) {
        const size_t n = std::min(piece, source.size() - next);
        pending.insert(pending.end(), source.begin() + static_cast<std::ptrdiff_t>(next),
                       source.begin() + static_cast<std::ptrdiff_t>(next + n));
        next += n;
        // In and out: the bytes offered before the call, the bytes taken after it. With pieces of
        // 7, a call that takes 0 leaves 7 pending; the next offers 14, and if it takes 10, 4 stay
        // in front of the next piece and head is 10.
        int64_t count = static_cast<int64_t>(pending.size());
        // Only the first call passes true; the later ones continue the run where the last one
        // stopped.
        parser.ProcessReceived(head, pending.data(), &count, first);
        first = false;
        // Checked before the erase, which would run outside the vector with a count beyond these
        // bounds. A failed ASSERT leaves only Play, so the caller goes on to its own comparisons.
        ASSERT_GE(count, 0);
        ASSERT_LE(count, static_cast<int64_t>(pending.size()));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
        head += count;
    }
    // Called even when nothing is pending, as the parser may still hold a last frame that only the
    // end of input completes.
    parser.ProcessEndOfInput(head, pending.data(), static_cast<int64_t>(pending.size()), false);
}

// A test's loop of a kind: the plain library loop, within reach.
template <typename P, typename C, typename S>
class OwnLoop : public DMX::ParseLoop {
public:
    SPL::ParserProcessorBase& Processor() override { return loop; }
    // Public so that a test can attach listeners to the stream and set up the consumer, neither of
    // which the ParseLoop interface offers here.
    SPL::ParserProcessor<P, C, S> loop;
};

// For containers, whose streams have to be found before they can be played: detection is forwarded
// to the container's stream. Loops of bare streams keep what ParseLoop does by default.
template <typename P, typename C, typename S>
class OwnContainerLoop : public OwnLoop<P, C, S> {
public:
    // The this-> is required, since loop is a member of a base that depends on the template
    // parameters and would not be found otherwise.
    bool DetectAll(bool final) override { return this->loop.GetStream().DetectAll(final); }
    void CreateDetectedStreams() override { this->loop.GetStream().CreateDetectedStreams(); }
};

// Hands out loops of L and remembers the last one.
template <typename L>
class OwnFactory : public DMX::ParseLoopFactory {
public:
    // Configures the loop before handing it over, so it never runs without the settings detected
    // for the source. The factory keeps a plain pointer and never deletes the loop.
    DMX::ParseLoop* Create(const DMX::DetectedSource& source, DMX::DataDispatcher*) override {
        last = new L();
        Configure(*last, source);
        return last;
    }
    // Null until Create has run, which tests use to see whether Open asked for a loop. It is good
    // only while the loop it points to lives.
    L* last = nullptr;

private:
    // Does nothing for most loops. A loop that needs something from the detected source gets a
    // specialization, which must be declared before the first use that would instantiate this one.
    static void Configure(L&, const DMX::DetectedSource&) {}
};

using H264Loop = OwnLoop<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;
// Passes on the parameter sets found by the open. source.h264 is dereferenced without a test, so
// this loop may only be created for a source that has them.
template <>
void OwnFactory<H264Loop>::Configure(H264Loop& l, const DMX::DetectedSource& source) {
    l.loop.GetConsumer().SetParameterSets(*source.h264);
}

class DataParserPlayback : public FilterTest::FilterFixture {};

// ---- bare streams ----

struct States {
    // The two vectors run in parallel: entry i of one belongs to entry i of the other. States are
    // kept as plain numbers so that one type serves the enumerations of all parsers.
    std::vector<uint32_t> states;
    std::vector<uint64_t> positions;
    bool operator==(const States& o) const { return states == o.states && positions == o.positions; }
};

// Keeps the order of the notifications, which the comparison of two runs relies on.
template <typename S>
States StatesOf(const StreamFixture::StateRecorder<S>& r) {
    States s;
    for (const auto& e : r.entries) {
        s.states.push_back(static_cast<uint32_t>(e.state));
        s.positions.push_back(e.position);
    }
    return s;
}

// Every notification of the stream of a bare file, the file played in
// pieces of piece bytes after the data parser's open.
template <typename P, typename C, typename S>
States PlayBare(REFCLSID clsid, uint32_t kind, const Bytes& file, size_t piece) {
    using L = OwnLoop<P, C, S>;
    // Declared before opened, so it is destroyed after it: the parser is given its address.
    OwnFactory<L> factory;
    Opened opened(clsid, file);
    // Has to come before Open, which is where the loop is created.
    opened.Parser()->SetLoopFactory(kind, &factory);
    EXPECT_EQ(opened.Open(), S_OK);
    EXPECT_EQ(opened.Parser()->GetKind(), kind);
    // ASSERT cannot be used in a function that returns a value. The empty result makes the
    // caller's comparison fail instead of a null pointer being followed.
    if (factory.last == nullptr) return {};
    StreamFixture::StateRecorder<S> recorder;
    // Attached after Open, so that only notifications of the playback are recorded and not what
    // the open itself may have caused.
    factory.last->loop.GetStream().AddListener(&recorder);
    Play(*opened.Parser(), file, piece);
    // The recorder is destroyed before the loop, which would otherwise be left with a dangling
    // listener.
    factory.last->loop.GetStream().RemoveListener(&recorder);
    return StatesOf(recorder);
}

// The file as one input that is its own end: the headers the stream can
// see, as the reference for every cutting.
template <typename P, typename C, typename S>
States WholeFile(const Bytes& file, const SPL_H264::H264StreamDescriptor* sets = nullptr) {
    // A loop of its own, with neither data parser nor open in front, so that the reference is
    // independent of the receiving path.
    SPL::ParserProcessor<P, C, S> loop;
    // Decided at compile time because SetParameterSets is called on the H.264 consumer only; for
    // the other parsers this block is dropped and sets is ignored.
    if constexpr (std::is_same_v<C, SPL_H264::H264ParserConsumer>) {
        if (sets != nullptr) loop.GetConsumer().SetParameterSets(*sets);
    }
    StreamFixture::StateRecorder<S> recorder;
    loop.GetStream().AddListener(&recorder);
    loop.ProcessEndOfInput(0, file.data(), static_cast<int32_t>(file.size()), true, false);
    loop.GetStream().RemoveListener(&recorder);
    return StatesOf(recorder);
}

std::vector<uint64_t> PositionsOfState(const States& s, uint32_t state) {
    std::vector<uint64_t> out;
    for (size_t i = 0; i < s.states.size(); ++i) {
        if (s.states[i] == state) out.push_back(s.positions[i]);
    }
    return out;
}

// Reads stream 0 only, the single stream of a bare file. The positions are converted to unsigned
// to compare with those of the recorder.
std::vector<uint64_t> ProbePositions(const std::string& name) {
    std::vector<uint64_t> out;
    for (const auto& p : ProbeOracle::Read(name).PacketsOf(0)) out.push_back(static_cast<uint64_t>(p.pos));
    return out;
}

template <typename P, typename C, typename S>
void ExpectAudioFrames(const char* name, uint32_t kind, uint32_t frameState) {
    const Bytes file = TestData::ReadFile(name);
    const std::vector<uint64_t> expected = ProbePositions(name);
    // Without this, an empty oracle would agree with a playback that found no frame at all.
    ASSERT_FALSE(expected.empty());
    for (size_t piece : kPieces) {
        const States s = PlayBare<P, C, S>(DMX::CLSID_StreamParser, kind, file, piece);
        // Whole lists are compared, so a frame missed at a cut, reported twice or found at a false
        // sync fails, and so does a lost last frame.
        EXPECT_EQ(PositionsOfState(s, frameState), expected) << name << " in pieces of " << piece;
    }
}

// The audio files go through the stream parser's class, the video files below through the
// demultiplexer's. MP2 and MP3 share one parser and one kind.
TEST_F(DataParserPlayback, BareAudioFramesWhereFfprobeFoundThem) {
    using namespace ZM_COMMON;
    ExpectAudioFrames<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>(
        "audio.ac3", ST_AC3, SPL_AC3::AC3StreamState_SyncFrame);
    ExpectAudioFrames<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>(
        "audio.aac", ST_AAC, SPL_AAC::AACStreamState_ADTSFrame);
    ExpectAudioFrames<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>(
        "audio.mp2", ST_MPEG2_AUDIO, SPL_AES::AESStreamState_FrameHeader);
    ExpectAudioFrames<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>(
        "mp3_44100_128k_stereo.mp3", ST_MPEG2_AUDIO, SPL_AES::AESStreamState_FrameHeader);
}

template <typename P, typename C, typename S>
void ExpectVideoPictures(const char* name, uint32_t kind, uint32_t pictureState) {
    const Bytes file = TestData::ReadFile(name);
    SPL_H264::H264StreamDescriptor sets;
    // Only H.264 needs its parameter sets detected beforehand. For the others sets stays as
    // constructed, and WholeFile does not look at it.
    if constexpr (std::is_same_v<C, SPL_H264::H264ParserConsumer>) {
        ASSERT_TRUE(sets.Detect(file.data(), static_cast<int32_t>(file.size()), true));
    }
    const States whole = WholeFile<P, C, S>(file, &sets);
    const std::vector<uint64_t> pictures = PositionsOfState(whole, pictureState);
    const std::vector<uint64_t> packets = ProbePositions(name);
    // One picture per packet of ffprobe's, the last within the last packet.
    ASSERT_EQ(pictures.size(), packets.size()) << name;
    // A packet may begin with headers that precede the picture itself, so a picture can lie behind
    // the packet's position. That is why the positions are not required to be equal as they are
    // for audio.
    EXPECT_GE(pictures.back(), packets.back()) << name;
    for (size_t piece : kPieces) {
        const States played = PlayBare<P, C, S>(DMX::CLSID_MpegDemultiplexer, kind, file, piece);
        // Compares every notification, not just the pictures, so a header lost or doubled at a cut
        // is found as well. The reference was tied to ffprobe's packets above, which keeps two
        // equally wrong runs from passing.
        EXPECT_TRUE(played == whole) << name << " in pieces of " << piece;
    }
}

// For H.264 the counted state is the slice, so the count matches ffprobe's packets only with a
// file that has one slice per picture.
TEST_F(DataParserPlayback, BareVideoPicturesWhateverTheCut) {
    using namespace ZM_COMMON;
    ExpectVideoPictures<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>(
        "mpeg2.m2v", ST_MPEG2_VIDEO, SPL_VES::VESStatePictureHdr);
    ExpectVideoPictures<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>(
        "mpeg1.m1v", ST_MPEG1_VIDEO, SPL_VES::VESStatePictureHdr);
    ExpectVideoPictures<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>(
        "h264_default.264", ST_H264_VIDEO, SPL_H264::H264State_Slice);
    ExpectVideoPictures<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>(
        "mpeg4.m4v", ST_MPEG4_VIDEO, SPL_MPEG4::MPEG4StateVidObjPlane);
    ExpectVideoPictures<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, SPL_H263::H263Stream>(
        "h263_cif.h263", ST_H263_VIDEO, SPL_H263::H263StatePicture);
}

// ---- containers ----

using Key = ContainerTest::PayloadKey;

// The map needs an entry for each stream with payload in the oracle; an index that is absent makes
// at() throw.
struct ContainerCase {
    const char* file;
    std::map<int, Key> streams;  // ffprobe's index to stream id and substream
};

// S is the container's stream and ES the type of the elementary streams in it. addedState is the
// container's notification for a new stream, which the collector is given because its value
// differs from container to container.
template <typename P, typename C, typename S, typename ES>
void ExpectContainerPayloads(const ContainerCase& c, uint32_t kind, uint32_t addedState) {
    const Bytes file = TestData::ReadFile(c.file);
    const auto oracle = TestData::ReadStreamsOracle(c.file);
    for (size_t piece : kPieces) {
        SCOPED_TRACE(std::string(c.file) + " in pieces of " + std::to_string(piece));
        using L = OwnContainerLoop<P, C, S>;
        OwnFactory<L> factory;
        Opened opened(DMX::CLSID_MpegDemultiplexer, file);
        opened.Parser()->SetLoopFactory(kind, &factory);
        ASSERT_EQ(opened.Open(), S_OK);
        // Open could succeed with a loop from elsewhere if kind were not the one detected;
        // factory.last would then be null.
        ASSERT_NE(factory.last, nullptr);
        S& container = factory.last->loop.GetStream();
        ContainerTest::PayloadCollector<S, ES> collector(container, addedState);
        // Attached only between Open and the end of Play, and detached while the loop still
        // exists.
        collector.Attach();
        Play(*opened.Parser(), file, piece);
        collector.Detach();
        EXPECT_EQ(collector.unexpected, 0);
        for (const TestData::OracleStream& expected : oracle) {
            // Comes before the lookup, so streams that the extraction found empty need no entry in
            // the map.
            if (expected.bytes == 0) continue;
            const Key key = c.streams.at(expected.index);
            // Tells a stream that never appeared apart from one with wrong bytes, and protects the
            // at() calls that follow.
            ASSERT_TRUE(collector.payloads.count(key)) << expected.codecName;
            EXPECT_EQ(collector.payloads.at(key).size(), expected.bytes) << expected.codecName;
            EXPECT_EQ(TestData::Sha256Hex(collector.payloads.at(key)), expected.sha256) << expected.codecName;
        }
    }
}

// Program and system streams share the parser and differ in consumer and stream. The VOB has two
// streams under id 0xBD, told apart only by substream: 0x80 for index 1 and 0xA0 for index 2.
TEST_F(DataParserPlayback, ProgramSystemAndPvaPayloadsEqualTheExtraction) {
    using namespace ZM_COMMON;
    ExpectContainerPayloads<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                            SPL_PS::PSProgramStream, SPL_PS::PSPESStream>(
        {"mpeg2_ac3_lpcm.vob", {{0, {0xE0, 0}}, {1, {0xBD, 0x80}}, {2, {0xBD, 0xA0}}}}, ST_PROGRAM,
        SPL_PS::ProgramStreamState_StreamAdded);
    ExpectContainerPayloads<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream,
                            SPL_SS::SSESStream>({"mpeg1_mp2.mpg", {{0, {0xE0, 0}}, {1, {0xC0, 0}}}}, ST_SYSTEM,
                                                SPL_SS::SystemStreamState_StreamAdded);
    ExpectContainerPayloads<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream, SPL_PVA::PVAEStream>(
        {"pva_mpeg2_mp2.pva", {{0, {1, 0}}, {1, {2, 0}}}}, ST_PVA, SPL_PVA::PVAStreamState_StreamAdded);
}

// The transport stream through the transport-stream tests' recorder.
class RecordedTransportLoop : public DMX::ParseLoop {
public:
    // Unlike OwnLoop, this class holds no loop by value; it borrows the one inside run, so that
    // the recorder already connected there sees the playback.
    RecordedTransportLoop() = default;
    SPL::ParserProcessorBase& Processor() override { return *run.loop; }
    bool DetectAll(bool final) override { return run.Stream().DetectAll(final); }
    void CreateDetectedStreams() override { run.Stream().CreateDetectedStreams(); }
    // Forwarded in addition to the detection calls, since only a transport stream has program
    // tables to do without.
    void SetNoPSIMode(bool on) override { run.Stream().SetNoPSIMode(on); }
    TSTest::DemuxRun run;
};

template <>
void OwnFactory<RecordedTransportLoop>::Configure(RecordedTransportLoop& l, const DMX::DetectedSource& source) {
    // The parser's window and the consumer's packet size must agree, so both are set from the one
    // detected value, 188 or 192 for the files used here.
    l.run.loop->GetParser().SetWindow(source.packetSize);
    l.run.loop->GetConsumer().SetPacketSize(source.packetSize);
}

TEST_F(DataParserPlayback, TransportStreamPayloadsEqualTheExtraction) {
    // 188- and 192-byte packets.
    for (const char* name : {"mpeg2_mp2.ts", "h264_ac3.m2ts"}) {
        const Bytes file = TestData::ReadFile(name);
        const auto oracle = TestData::ReadStreamsOracle(name);
        // Maps ffprobe's stream index to the PID, the key under which the recorder files its
        // payloads.
        const auto pids = PSTest::ReadProbeStreamIds(name);
        for (size_t piece : kPieces) {
            SCOPED_TRACE(std::string(name) + " in pieces of " + std::to_string(piece));
            OwnFactory<RecordedTransportLoop> factory;
            Opened opened(DMX::CLSID_MpegDemultiplexer, file);
            opened.Parser()->SetLoopFactory(ZM_COMMON::ST_TRANSPORT, &factory);
            ASSERT_EQ(opened.Open(), S_OK);
            ASSERT_NE(factory.last, nullptr);
            TSTest::PIDRecorder& recorder = factory.last->run.recorder;
            // The recorder gets the whole file to check payload positions against, and has it
            // before recording starts. Recording is on during Play only, so packets that the open
            // ran through the loop are not counted a second time.
            recorder.source = &file;
            recorder.recording = true;
            Play(*opened.Parser(), file, piece);
            recorder.recording = false;
            for (const auto& expected : oracle) {
                const auto pid = static_cast<uint16_t>(pids.at(expected.index));
                const auto found = recorder.records.find(pid);
                // Fatal, because found is dereferenced in the checks below.
                ASSERT_NE(found, recorder.records.end()) << pid;
                EXPECT_EQ(found->second.payload.size(), expected.bytes) << pid;
                EXPECT_EQ(TestData::Sha256Hex(found->second.payload), expected.sha256) << pid;
                // Size and hash say nothing about where the bytes were reported to lie, so the
                // positions have a check of their own.
                EXPECT_EQ(found->second.misplaced, 0u) << pid;
            }
        }
    }
}

}  // namespace
