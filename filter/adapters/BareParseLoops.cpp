// The parse loops of bare elementary streams over the filter's adapters:
// each loop's adapter is the factory of its stream's one pin, which the
// loop's factory has it create (with the detector's record) as soon as the
// loop is built.

#include "filter/adapters/BareParseLoops.h"

#include <new>
#include <type_traits>

#include "config/SettingEnums.h"
#include "filter/adapters/DH264Stream.h"
#include "filter/adapters/DStreamAnyHeader.h"
#include "filter/adapters/DStreamAudioOnly.h"
#include "filter/adapters/DVC1Stream.h"
#include "filter/adapters/DVESStream.h"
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
#include "parser/framework/ParserProcessor.h"

namespace DMX {

namespace {

// S is the adapter, Plain the library stream it derives from: navigation's
// loop runs over that.
template <typename P, typename C, typename S, typename Plain>
class BareLoop : public ParseLoop {
public:
    // Processor and Loop hand out the same loop_ object: the base reference serves callers that
    // know no codec, the typed one lets BareFactory reach the adapter and the consumer.
    SPL::ParserProcessorBase& Processor() override { return loop_; }
    SPL::ParserProcessor<P, C, S>& Loop() { return loop_; }

    // Builds a second, independent loop over the library's plain stream, so scanning the file for
    // navigation reaches no adapter and delivers nothing to the pin. The caller owns the result;
    // null means the memory ran out.
    SPL::ParserProcessorBase* CreateNavigationLoop(SPL::BaseNotify* listener) override {
        auto* navigation = new (std::nothrow) SPL::ParserProcessor<P, C, Plain>();
        if (navigation == nullptr) return nullptr;
        try {
            if (listener != nullptr) navigation->GetStream().AddListener(listener);
            // Decided at compile time, so the other codecs' consumers need no parameter set
            // accessors.
            if constexpr (std::is_same_v<C, SPL_H264::H264ParserConsumer>) {
                // Slices parse from the first byte with the sets known so far.
                navigation->GetConsumer().GetSeqParSet() = loop_.GetConsumer().GetSeqParSet();
                // Both sets are handed over, since a slice header can be read only with the
                // picture set it names and the sequence set that one names in turn.
                navigation->GetConsumer().GetPictParSet() = loop_.GetConsumer().GetPictParSet();
            }
        } catch (const std::bad_alloc&) {
            // Nobody else holds the loop yet, so a listener or parameter set that could not be
            // stored takes the half-built loop with it.
            delete navigation;
            return nullptr;
        }
        return navigation;
    }

private:
    // Held by value: the loop goes when this object is deleted.
    SPL::ParserProcessor<P, C, S> loop_;
};

// Detected: the detector member of DetectedSource the kind sets.
template <typename P, typename C, typename S, typename Plain, typename Detector,
          const Detector* DetectedSource::*Detected>
class BareFactory : public ParseLoopFactory {
public:
    // Null means out of memory and nothing else. A source without this codec's detector still
    // yields a loop, but one without a pin. The caller owns the loop.
    ParseLoop* Create(const DetectedSource& source, DataDispatcher* dispatcher) override {
        auto* loop = new (std::nothrow) BareLoop<P, C, S, Plain>();
        // Detected is a pointer to member fixed per instantiation: the ac3 factory reads
        // source.ac3 here, the h264 one source.h264.
        const Detector* detector = source.*Detected;
        // Returning loop serves both cases: it is null after a failed allocation, and otherwise a
        // usable loop that has no detector to make a pin from.
        if (loop == nullptr || detector == nullptr) {
            return loop;
        }
        // Comes before CreatePin, so the consumer already knows the parameter sets when the pin is
        // announced to the filter.
        Prepare(loop->Loop(), *detector);
        // Without a filter the stream is parsed and nothing delivered.
        if (loop->Loop().GetStream().CreatePin(dispatcher, *detector) == E_OUTOFMEMORY) {
            // Only E_OUTOFMEMORY discards the loop; another failure, such as the E_POINTER that
            // CreateStreamPin gives without a filter, leaves it to parse without a pin. In
            // CreateStreamPin both out-of-memory returns come before the pin is attached or
            // announced, so no pin is left behind there.
            delete loop;
            return nullptr;
        }
        return loop;
    }

private:
    // Empty for every detector type but the H.264 descriptor; the choice is made at compile time.
    static void Prepare(SPL::ParserProcessor<P, C, S>& loop, const Detector& detector) {
        if constexpr (std::is_same_v<Detector, SPL_H264::H264StreamDescriptor>) {
            // Slices parse from the first byte with the parameter sets found.
            loop.GetConsumer().SetParameterSets(detector);
        }
    }
};

}  // namespace

// Returns a pointer to a function-local static, so the caller must not delete it, and repeated
// calls for one kind give the same factory. The factories hold no data of their own: what differs
// between two loops comes in through Create's arguments.
ParseLoopFactory* BareParseLoopFactory(uint32_t kind) {
    using namespace ZM_COMMON;
    // The template arguments must belong to one codec: parser, consumer, adapter, the plain stream
    // under the adapter, detector type, and the DetectedSource member of that detector type. A
    // member of another detector type does not compile.
    static BareFactory<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, DStreamAC3Only, SPL_AC3::AC3Stream, SPL_AC3::AC3StreamDescriptor,
                       &DetectedSource::ac3>
        ac3;
    static BareFactory<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, DStreamAACOnly, SPL_AAC::AACStream, SPL_AAC::AACStreamDescriptor,
                       &DetectedSource::aac>
        aac;
    static BareFactory<SPL_AES::AESParser, SPL_AES::AESParserConsumer, DStreamAESOnly, SPL_AES::AESStream, SPL_AES::AESStreamDescriptor,
                       &DetectedSource::mpegAudio>
        mpegAudio;
    static BareFactory<SPL_VES::VESParser, SPL_VES::VESParserConsumer, DVESStream, SPL_VES::VESStream, SPL_VES::VESStreamDetector,
                       &DetectedSource::mpegVideo>
        mpegVideo;
    static BareFactory<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, DH264Stream, SPL_H264::H264Stream,
                       SPL_H264::H264StreamDescriptor, &DetectedSource::h264>
        h264;
    static BareFactory<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, DMPEG4Stream, SPL_MPEG4::MPEG4Stream,
                       SPL_MPEG4::MPEG4StreamDescriptor, &DetectedSource::mpeg4>
        mpeg4;
    static BareFactory<SPL_VC1::VC1Parser, SPL_VC1::VC1ParserConsumer, DVC1Stream, SPL_VC1::VC1Stream, SPL_VC1::VC1StreamDescriptor,
                       &DetectedSource::vc1>
        vc1;
    static BareFactory<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, DStreamH263, SPL_H263::H263Stream,
                       SPL_H263::H263StreamDescriptor, &DetectedSource::h263>
        h263;
    static BareFactory<SPL_AVS::AVSParser, SPL_AVS::AVSParserConsumer, DStreamAVS, SPL_AVS::AVSStream, SPL_AVS::AVSStreamDetector,
                       &DetectedSource::avs>
        avs;
    switch (kind) {
    case ST_AC3: return &ac3;
    case ST_AAC: return &aac;
    case ST_MPEG2_AUDIO: return &mpegAudio;
    // Both MPEG video kinds share one parser and one detector member, so the two labels fall
    // together.
    case ST_MPEG2_VIDEO:
    case ST_MPEG1_VIDEO: return &mpegVideo;
    case ST_H264_VIDEO: return &h264;
    case ST_MPEG4_VIDEO: return &mpeg4;
    case ST_VC1_VIDEO: return &vc1;
    case ST_H263_VIDEO: return &h263;
    case ST_AVS: return &avs;
    // Program and transport containers and unknown kinds end here; the caller must test for null
    // before calling Create.
    default: return nullptr;
    }
}

}  // namespace DMX
