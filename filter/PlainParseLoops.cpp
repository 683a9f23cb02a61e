// The default parse loops of every source kind, over the parser library's
// plain stream classes: what runs until a kind's stream adapter installs its
// own factory.

#include <new>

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
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/avs/AVSParser.h"
#include "parser/elementary/avs/AVSParserConsumer.h"
#include "parser/elementary/avs/AVSStream.h"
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
#include "parser/elementary/vc1/VC1Parser.h"
#include "parser/elementary/vc1/VC1ParserConsumer.h"
#include "parser/elementary/vc1/VC1Stream.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/framework/ParserProcessor.h"

namespace DMX {

namespace {

// A bare elementary stream's loop: nothing to detect in an initial pass.
template <typename P, typename C, typename S>
class PlainLoop : public ParseLoop {
public:
    // Callers drive the loop through the untyped base and need not know which parser, consumer and
    // stream it was built from.
    SPL::ParserProcessorBase& Processor() override { return loop_; }
    // Typed access, used by the derived loops and the factories to reach the parser, consumer or
    // stream for settings that the base interface does not offer.
    SPL::ParserProcessor<P, C, S>& Loop() { return loop_; }

private:
    // Held by value, so the whole processing chain lives and dies with the loop object.
    SPL::ParserProcessor<P, C, S> loop_;
};

// A container's loop: its stream detects the elementary streams.
template <typename P, typename C, typename S>
class PlainContainerLoop : public PlainLoop<P, C, S> {
public:
    // The this-> is required: Loop is a member of a base that depends on the template parameters,
    // and an unqualified call would not be looked up there.
    bool DetectAll(bool final) override { return this->Loop().GetStream().DetectAll(final); }
    void CreateDetectedStreams() override { this->Loop().GetStream().CreateDetectedStreams(); }
};

// Derives from one concrete instantiation, so Loop() can be called here without this->.
class PlainTransportLoop : public PlainContainerLoop<SPL_TS::TSTransportStreamParser,
                                                     SPL_TS::TSTransportStreamParserConsumer, SPL_TS::TSTransportStream> {
public:
    // Parser and consumer both get their size from this one argument, so they cannot disagree
    // about where a packet ends. The usual sizes of 188, 192 and 204 bytes fit the eight-bit type.
    explicit PlainTransportLoop(uint8_t packetSize) {
        Loop().GetParser().SetWindow(packetSize);
        Loop().GetConsumer().SetPacketSize(packetSize);
    }
    void SetNoPSIMode(bool on) override { Loop().GetStream().SetNoPSIMode(on); }
};

using PlainH264Loop = PlainLoop<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;

// Serves every kind whose loop needs nothing from the detected source: both arguments are ignored,
// and Loop must be default constructible.
template <typename Loop>
class PlainFactory : public ParseLoopFactory {
public:
    ParseLoop* Create(const DetectedSource& /*source*/, DataDispatcher* /*dispatcher*/) override {
        // A failed allocation gives null instead of an exception, so the result has to be tested
        // before use. The factory keeps no pointer to the loop, which leaves its lifetime to the
        // caller.
        return new (std::nothrow) Loop();
    }
};

// Separate from PlainFactory because the packet size found by detection has to reach the loop's
// constructor.
class PlainTransportFactory : public ParseLoopFactory {
public:
    ParseLoop* Create(const DetectedSource& source, DataDispatcher* /*dispatcher*/) override {
        return new (std::nothrow) PlainTransportLoop(source.packetSize);
    }
};

// Slices parse from the first byte with the parameter sets detection found.
class PlainH264Factory : public ParseLoopFactory {
public:
    ParseLoop* Create(const DetectedSource& source, DataDispatcher* /*dispatcher*/) override {
        auto* loop = new (std::nothrow) PlainH264Loop();
        // Done before the loop is handed out, so the sets are in place before any byte is parsed.
        // When detection supplied none, the consumer keeps its initial state. The null test on
        // loop covers the failed allocation, which is then returned as it is.
        if (loop != nullptr && source.h264 != nullptr) loop->Loop().GetConsumer().SetParameterSets(*source.h264);
        return loop;
    }
};

}  // namespace

// Maps a source kind to its factory. The pointer refers to a static object shared by all callers,
// so it must not be deleted. The factories have no data members: what differs between two sources
// is in the loops they create.
ParseLoopFactory* PlainParseLoopFactory(uint32_t kind) {
    using namespace ZM_COMMON;
    // The first call constructs all the factories, whichever kind it asks for, and the language
    // guards that construction against concurrent first calls. Later calls only run the switch.
    static PlainTransportFactory transport;
    static PlainFactory<PlainContainerLoop<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                           SPL_PS::PSProgramStream>>
        program;
    // System streams are split by the same parser class as program streams; just the consumer and
    // the stream class differ.
    static PlainFactory<
        PlainContainerLoop<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>>
        system;
    static PlainFactory<PlainContainerLoop<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>> pva;
    static PlainFactory<PlainLoop<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>> ac3;
    static PlainFactory<PlainLoop<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>> aac;
    static PlainFactory<PlainLoop<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>> mpegAudio;
    static PlainFactory<PlainLoop<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>> mpegVideo;
    // Not a PlainFactory, since that would drop the parameter sets carried by the source.
    static PlainH264Factory h264;
    static PlainFactory<PlainLoop<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>>
        mpeg4;
    static PlainFactory<PlainLoop<SPL_VC1::VC1Parser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>> vc1;
    static PlainFactory<PlainLoop<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, SPL_H263::H263Stream>> h263;
    static PlainFactory<PlainLoop<SPL_AVS::AVSParser, SPL_AVS::AVSParserConsumer, SPL_AVS::AVSStream>> avs;
    switch (kind) {
    case ST_TRANSPORT: return &transport;
    case ST_PROGRAM: return &program;
    case ST_SYSTEM: return &system;
    case ST_PVA: return &pva;
    case ST_AC3: return &ac3;
    case ST_AAC: return &aac;
    case ST_MPEG2_AUDIO: return &mpegAudio;
    // Both MPEG video kinds share one factory, as the same parser, consumer and stream classes
    // handle them.
    case ST_MPEG2_VIDEO:
    case ST_MPEG1_VIDEO: return &mpegVideo;
    case ST_H264_VIDEO: return &h264;
    case ST_MPEG4_VIDEO: return &mpeg4;
    case ST_VC1_VIDEO: return &vc1;
    case ST_H263_VIDEO: return &h263;
    case ST_AVS: return &avs;
    // A kind without a plain loop gives null, which the caller must check before calling Create.
    default: return nullptr;
    }
}

}  // namespace DMX
