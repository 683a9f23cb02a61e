// Stream binding over real multiplexes: the data dispatcher's open runs the
// containers' initial pass, whose detector handlers give every stream found
// its output pin (name, offered types, the values IDemuxStreamInfo reports),
// its registry record and its adapter.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "config/SettingEnums.h"
#include "filter/adapters/DCommonStreamDetector.h"
#include "filter/adapters/DPSProgramStream.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "parser/framework/DetectStreamsSub.h"
#include "parser/framework/ParserProcessor.h"
#include "filter/DemuxerPinOutput.h"
#include "filter/MediaTypeGuids.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/support/OpenHarness.h"
#include "tests/support/TestData.h"

namespace {

using OpenHarness::Opened;

// Builds a label such as "Audio/AC3" from the two GUIDs. A type missing from the tables shows as
// "?", so an unexpected one appears in the failed comparison instead of vanishing.
std::string TypeName(const CMediaType& type) {
    struct Known {
        const GUID* guid;
        const char* name;
    };
    static const Known kMajors[] = {{&DMX::kMediaTypeVideo, "Video"}, {&DMX::kMediaTypeAudio, "Audio"},
                                    {&DMX::kMediaTypeMPEG2PES, "PES"}, {&DMX::kMediaTypeStream, "Stream"}};
    static const Known kSubtypes[] = {
        {&DMX::kSubtypeMPEG2Video, "MPEG2"},   {&DMX::kSubtypeMPEG1Video, "MPEG1"},
        {&DMX::kSubtypeH264, "H264"},           {&DMX::kSubtypeMPEG4Video, "MPEG4"},
        {&DMX::kSubtypeMPEG1Audio, "MPEG1A"},   {&DMX::kSubtypeMPEG2Audio, "MPEG2A"},
        {&DMX::kSubtypeMP3, "MP3"},             {&DMX::kSubtypeAC3, "AC3"},
        {&DMX::kSubtypeDVDLPCM, "LPCM"},        {&DMX::kSubtypeDTS, "DTS"},
        {&DMX::kSubtypeDVDSubpicture, "SUBP"}};
    std::string text = "?";
    for (const Known& k : kMajors) {
        if (IsEqualGUID(*type.Type(), *k.guid)) text = k.name;
    }
    text += "/";
    std::string sub = "?";
    for (const Known& k : kSubtypes) {
        if (IsEqualGUID(*type.Subtype(), *k.guid)) sub = k.name;
    }
    return text + sub;
}

// name|types|program,stream,substream,pid,skip
std::string Describe(DMX::DemuxerPinOutput* pin) {
    std::string text = Platform::Utf8FromWide(pin->Name());
    text += " |";
    for (size_t i = 0; i < pin->OfferedCount(); ++i) text += " " + TypeName(pin->Offered(i));
    // Starts at zero, so a value a getter leaves alone reads as 0. For the AC-3 substream the five
    // numbers are 0 189 128 0 4: program, stream 0xBD, substream 0x80, no PID, and 4 header bytes
    // to skip.
    uint32_t v[5] = {};
    pin->GetProgram(&v[0]);
    pin->GetStreamId(&v[1]);
    pin->GetSubStreamId(&v[2]);
    pin->GetPID(&v[3]);
    pin->GetHeaderSkip(&v[4]);
    text += " |";
    for (uint32_t x : v) text += " " + std::to_string(x);
    return text;
}

// Starts at pin 1 because pin 0 is not one of the stream pins. The cast is unchecked and relies on
// every later pin being a DemuxerPinOutput.
std::vector<std::string> PinsOf(Opened& opened) {
    std::vector<std::string> pins;
    for (int i = 1; i < opened.Filter()->GetPinCount(); ++i) {
        pins.push_back(Describe(static_cast<DMX::DemuxerPinOutput*>(opened.Filter()->GetPin(i))));
    }
    return pins;
}

class StreamBinding : public FilterTest::FilterFixture {};

// One file and what opening it must yield. The kind is the value StreamType reports: 2 in the
// program stream rows, 1 for the system streams and 5 for PVA. The pin lists are compared element
// by element, so a changed binding order fails as well as a changed pin.
struct Case {
    const char* file;
    uint32_t kind;
    std::vector<std::string> pins;  // in the order the streams were bound
};

// Program streams offer the PES variants (MPEG audio four types), system
// streams and PVA do not; substreams strip their private header bytes
// (AC-3 and DTS 4, LPCM 7); 0xBF navigation packets get no pin.
const Case kCases[] = {
    {"dvd_ac3_lpcm_mp2.dvd.mpg",
     2,
     {"LPCM (ID 189/160 @ Prog# 0) | Audio/LPCM PES/LPCM | 0 189 160 0 7",
      "AC3 (ID 189/128 @ Prog# 0) | Audio/AC3 PES/AC3 | 0 189 128 0 4",
      "Audio (ID 192 @ Prog# 0) | Audio/MPEG1A PES/MPEG1A Audio/MPEG2A PES/MPEG2A | 0 192 0 0 0",
      "Video (ID 224 @ Prog# 0) | Video/MPEG2 PES/MPEG2 | 0 224 0 0 0"}},
    {"dvd_ac3_lpcm_mp2.vob",
     2,
     {"LPCM (ID 189/160 @ Prog# 0) | Audio/LPCM PES/LPCM | 0 189 160 0 7",
      "AC3 (ID 189/128 @ Prog# 0) | Audio/AC3 PES/AC3 | 0 189 128 0 4",
      "Audio (ID 192 @ Prog# 0) | Audio/MPEG1A PES/MPEG1A Audio/MPEG2A PES/MPEG2A | 0 192 0 0 0",
      "Video (ID 224 @ Prog# 0) | Video/MPEG2 PES/MPEG2 | 0 224 0 0 0"}},
    {"dvd_dts.vob",
     2,
     {"DTS (ID 189/136 @ Prog# 0) | Audio/DTS PES/DTS | 0 189 136 0 4",
      "Video (ID 224 @ Prog# 0) | Video/MPEG2 PES/MPEG2 | 0 224 0 0 0"}},
    {"h264_ac3.vob",
     2,
     {"AC3 (ID 189/128 @ Prog# 0) | Audio/AC3 PES/AC3 | 0 189 128 0 4",
      "H264 (ID 226 @ Prog# 0) | Video/H264 PES/H264 | 0 226 0 0 0"}},
    {"mpeg1_2mp2.mpg",
     1,
     {"Audio (ID 192 @ Prog# 0) | Audio/MPEG1A | 0 192 0 0 0", "Audio (ID 193 @ Prog# 0) | Audio/MPEG1A | 0 193 0 0 0",
      "Video (ID 224 @ Prog# 0) | Video/MPEG1 | 0 224 0 0 0"}},
    {"mpeg1_mp2.mpg",
     1,
     {"Audio (ID 192 @ Prog# 0) | Audio/MPEG1A | 0 192 0 0 0", "Video (ID 224 @ Prog# 0) | Video/MPEG1 | 0 224 0 0 0"}},
    {"mpeg1_vcd.mpg",
     1,
     {"Audio (ID 192 @ Prog# 0) | Audio/MPEG1A | 0 192 0 0 0", "Video (ID 224 @ Prog# 0) | Video/MPEG1 | 0 224 0 0 0"}},
    {"mpeg2_ac3_lpcm.vob",
     2,
     {"LPCM (ID 189/160 @ Prog# 0) | Audio/LPCM PES/LPCM | 0 189 160 0 7",
      "AC3 (ID 189/128 @ Prog# 0) | Audio/AC3 PES/AC3 | 0 189 128 0 4",
      "Video (ID 224 @ Prog# 0) | Video/MPEG2 PES/MPEG2 | 0 224 0 0 0"}},
    {"mpeg4_mp2.vob",
     2,
     {"Audio (ID 192 @ Prog# 0) | Audio/MPEG1A PES/MPEG1A Audio/MPEG2A PES/MPEG2A | 0 192 0 0 0",
      "MPEG4 (ID 224 @ Prog# 0) | Video/MPEG4 PES/MPEG4 | 0 224 0 0 0"}},
    {"psmap_h264_mp2.mpg",
     2,
     {"Audio (ID 192 @ Prog# 0) | Audio/MPEG1A PES/MPEG1A Audio/MPEG2A PES/MPEG2A | 0 192 0 0 0",
      "H264 (ID 224 @ Prog# 0) | Video/H264 PES/H264 | 0 224 0 0 0"}},
    {"pva_mpeg2_mp2.pva",
     5,
     {"Video (ID 1 @ Prog# 0) | Video/MPEG2 | 0 1 0 0 0", "Audio (ID 2 @ Prog# 0) | Audio/MPEG1A | 0 2 0 0 0"}},
};

// Each file gets an Opened of its own, so no pins or registry records carry over from the file
// before. The record count must equal the pin count, which catches a stream that got one without
// the other.
TEST_F(StreamBinding, EveryStreamOfARealMultiplexGetsItsPinRecordAndTypes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile(c.file));
        ASSERT_TRUE(opened.Ready());
        ASSERT_EQ(opened.Open(), S_OK);
        EXPECT_EQ(opened.StreamType(), c.kind);
        EXPECT_EQ(PinsOf(opened), c.pins);
        EXPECT_EQ(opened.Filter()->GetSRRoot()->StreamCount(), c.pins.size());
    }
}

// The program stream's first and last pack clocks reach every program of
// the registry; the other containers keep none.
TEST_F(StreamBinding, ProgramStreamClockSamplesReachTheRegistry) {
    Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile("mpeg2_ac3_lpcm.vob"));
    ASSERT_EQ(opened.Open(), S_OK);
    std::list<DMX::SRProgram*> programs;
    opened.Filter()->GetSRRoot()->GetPrograms(programs);
    ASSERT_EQ(programs.size(), 1u);
    const DMX::SRProgram* program = programs.front();
    // The samples' fields are compared only once both are known to be set, hence the assertions
    // that stop the test here.
    ASSERT_TRUE(program->firstClockSample.IsSet());
    ASSERT_TRUE(program->lastClockSample.IsSet());
    EXPECT_EQ(program->firstClockSample.position, 0);
    // Strictly greater, so one sample stored as both first and last would fail.
    EXPECT_GT(program->lastClockSample.position, program->firstClockSample.position);
    EXPECT_GT(program->lastClockSample.time, program->firstClockSample.time);
}

// The cast below is unchecked: the three template arguments must name exactly the loop type this
// container's CreateNavigationParser builds, and a wrong one is undefined behaviour, not a failed
// test. Each identifier becomes one number with the stream in the high byte and the substream in
// the low byte, so 0xBD with 0x80 gives 0xBD80.
template <typename Parser, typename Consumer, typename Stream>
std::vector<uint32_t> CopiedIds(DMX::DataParser* parser) {
    // The created parser belongs to the caller, and the unique_ptr frees it on both ways out.
    std::unique_ptr<SPL::ParserProcessorBase> navigation(parser->CreateNavigationParser(nullptr));
    std::vector<uint32_t> ids;
    // No navigation parser gives an empty list, which then fails against the expected identifiers.
    if (!navigation) return ids;
    auto& loop = static_cast<SPL::ParserProcessor<Parser, Consumer, Stream>&>(*navigation);
    for (const auto& entry : loop.GetStream().GetStreams()) {
        ids.push_back(uint32_t{entry.first.streamId} << 8 | entry.first.substreamId);
    }
    return ids;
}

// Navigation's loop starts with a copy of each bound stream: all formats
// of a program stream, the MPEG video and audio of system and PVA streams.
TEST_F(StreamBinding, NavigationLoopsGetCopiesOfTheBoundStreams) {
    {
        Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile("dvd_ac3_lpcm_mp2.vob"));
        ASSERT_EQ(opened.Open(), S_OK);
        // The extra parentheses keep the macro from splitting its arguments at the template's
        // commas. The list follows the container's own order, so AC-3 (0x80) stands before LPCM
        // (0xA0) here, although the LPCM pin was bound first.
        EXPECT_EQ((CopiedIds<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                             SPL_PS::PSProgramStream>(opened.Parser())),
                  (std::vector<uint32_t>{0xBD80, 0xBDA0, 0xC000, 0xE000}));
    }
    {
        Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile("mpeg1_2mp2.mpg"));
        ASSERT_EQ(opened.Open(), S_OK);
        // A system stream is read by the program stream's parser class but with its own consumer
        // and container, so this mix of types is intended.
        EXPECT_EQ((CopiedIds<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>(
                      opened.Parser())),
                  (std::vector<uint32_t>{0xC000, 0xC100, 0xE000}));
    }
    {
        Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile("pva_mpeg2_mp2.pva"));
        ASSERT_EQ(opened.Open(), S_OK);
        // PVA streams are numbered 1 and 2 and have no substreams, so the low byte stays 0.
        EXPECT_EQ((CopiedIds<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>(opened.Parser())),
                  (std::vector<uint32_t>{0x0100, 0x0200}));
    }
}

using ProgramDetector = DMX::DCommonStreamDetector<SPL_PS::PSProgramStream, SPL_PS::PSPESStream, DMX::DPSPESStream>;

// The library's program-stream loop over the filter's container, whose
// detection callbacks all come a second time before the placeholders go.
class RepeatingLoop : public DMX::ParseLoop {
public:
    // The container needs the dispatcher as its handler before any data is parsed: without one its
    // CreateDetector returns null, as the last test shows.
    explicit RepeatingLoop(DMX::DataDispatcher* dispatcher) { loop_.GetStream().SetHandler(dispatcher); }
    SPL::ParserProcessorBase& Processor() override { return loop_; }
    bool DetectAll(bool final) override { return loop_.GetStream().DetectAll(final); }
    // Makes each callback arrive twice. Detect(true) settles the detector's kind first, then the
    // matching callback is called again by hand. The container's own CreateDetectedStreams must
    // come last, because the detectors walked here are the placeholders it clears away.
    void CreateDetectedStreams() override {
        for (const auto& entry : loop_.GetStream().GetDetectors()) {
            // Unchecked, and relies on this container creating no other detector class.
            auto* detector = static_cast<ProgramDetector*>(entry.second);
            detector->Detect(true);
            // Only MPEG video, AC-3 and LPCM are repeated, which covers the three streams of the
            // file used below. A file with other formats would need further branches to be tested
            // the same way.
            if (detector->GetDetectedKind() == SPL::StreamKind_MPEGVideo) {
                detector->OnDetectedMPEGVideo(detector->GetVESDetector());
            }
            for (const auto& sub : detector->GetSubstreamDetectors()) {
                const SPL::DetectStreamsSub& s = *sub.second;
                if (s.GetDetectedKind() == SPL::SubstreamKind_AC3) {
                    detector->OnDetectedSubstreamAC3(s.GetAC3Descriptor(), s.GetIdentifier());
                } else if (s.GetDetectedKind() == SPL::SubstreamKind_LPCM) {
                    detector->OnDetectedSubstreamLPCM(s.GetLPCMDescriptor(), s.GetIdentifier());
                }
            }
            // Counts detectors, not callbacks: 0xBD adds one although it carries both AC-3 and
            // LPCM.
            ++repeated;
        }
        loop_.GetStream().CreateDetectedStreams();
    }
    int repeated = 0;

private:
    SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, DMX::DPSProgramStream>
        loop_;
};

// Keeps no pointer to the loops it makes; the test reaches its loop through the parser instead.
class RepeatingFactory : public DMX::ParseLoopFactory {
public:
    DMX::ParseLoop* Create(const DMX::DetectedSource&, DMX::DataDispatcher* dispatcher) override {
        return new RepeatingLoop(dispatcher);
    }
};

TEST_F(StreamBinding, ARepeatedCallbackBindsNothingMore) {
    Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile("mpeg2_ac3_lpcm.vob"));
    RepeatingFactory factory;
    // Has to come before Open, which creates the loop. The parser is given only the factory's
    // address, so the factory must stay alive while the file is opened.
    opened.Parser()->SetLoopFactory(ZM_COMMON::ST_PROGRAM, &factory);
    ASSERT_EQ(opened.Open(), S_OK);
    // The cast holds only because the factory above supplied this loop.
    EXPECT_GE(static_cast<RepeatingLoop*>(opened.Parser()->GetParseLoop())->repeated, 2);  // 0xBD and 0xE0 at least
    // LPCM, AC-3 and video, as in the table for this file. Binding the repeated callbacks would
    // give more pins and records.
    EXPECT_EQ(PinsOf(opened).size(), 3u);
    EXPECT_EQ(opened.Filter()->GetSRRoot()->StreamCount(), 3u);
}

// Outside the dispatcher's open a detected stream gets no pin.
TEST_F(StreamBinding, HandlersBindOnlyWhileTheDispatcherOpens) {
    // A complete open comes first, so the dispatcher is real and already has three pins; the only
    // thing lacking afterwards is an open in progress.
    Opened opened(DMX::CLSID_MpegDemultiplexer, TestData::ReadFile("mpeg2_ac3_lpcm.vob"));
    ASSERT_EQ(opened.Open(), S_OK);
    DMX::DPSProgramStream container;
    // Gives the container a valid handler, so that a missing pin below can only come from the
    // dispatcher not being in its open.
    container.SetHandler(opened.Filter()->Dispatcher());
    SPL::StreamIdentifier id;
    id.Set(0, 0xE0, 0, 0, 0);
    SPL_PS::PSStreamDetector* detector = container.CreateDetector(id, SPL::StreamKind_MPEGVideo);
    ASSERT_NE(detector, nullptr);
    // Adding the detector hands it to the container, which is why there is no separate release for
    // it.
    container.AddChild(detector);
    SPL_VES::VESStreamDetector video;
    // Calls the handler directly with a blank video detector, as a detection arriving after the
    // open would.
    static_cast<ProgramDetector*>(detector)->OnDetectedMPEGVideo(video);
    EXPECT_EQ(PinsOf(opened).size(), 3u);
    // The container stays empty too, so a refused stream leaves neither a pin nor an adapter
    // behind.
    EXPECT_TRUE(container.GetStreams().empty());
    container.Release();  // its placeholder with it
    DMX::DPSProgramStream without;
    // With no handler set, the container refuses to create a detector at all, so no callback could
    // ever run without a dispatcher.
    EXPECT_EQ(without.CreateDetector(id, SPL::StreamKind_MPEGVideo), nullptr);
}

}  // namespace
