#pragma once
// A detected source's parse loop as the data parser drives it, and the
// factories that build one per source kind.
//
// The data parser owns the loop it gets from the factory of the detected
// kind. Beside the parser library's loop interface a loop answers the
// initial pass of its kind: the containers' detection of their elementary
// streams (and, for transport streams, the mode without PSI) and the
// creation of the streams found; bare elementary streams have none.
// Factories are not owned: the default ones build loops over the parser
// library's plain streams; the stream adapters (and tests) install their
// own per kind.

#include <cstdint>

#include "parser/framework/PairTimePosition.h"
#include "parser/framework/ParserProcessorBase.h"

namespace SPL {
class BaseNotify;
}

namespace SPL_TS {
class TSStreamDescriptor;
}
namespace SPL_VES {
class VESStreamDetector;
}
namespace SPL_H264 {
class H264StreamDescriptor;
}
namespace SPL_MPEG4 {
class MPEG4StreamDescriptor;
}
namespace SPL_VC1 {
class VC1StreamDescriptor;
}
namespace SPL_H263 {
class H263StreamDescriptor;
}
namespace SPL_AVS {
class AVSStreamDetector;
}
namespace SPL_AC3 {
class AC3StreamDescriptor;
}
namespace SPL_AAC {
class AACStreamDescriptor;
}
namespace SPL_AES {
class AESStreamDescriptor;
}

namespace DMX {

class DataDispatcher;

// What detection found, for the factory of the kind: the kind, the
// transport packet size, and the detector of a bare elementary stream
// (only the one of the kind is set). Valid during Create only.
struct DetectedSource {
    uint32_t kind = 0;
    uint8_t packetSize = 0;
    const SPL_VES::VESStreamDetector* mpegVideo = nullptr;
    const SPL_H264::H264StreamDescriptor* h264 = nullptr;
    const SPL_MPEG4::MPEG4StreamDescriptor* mpeg4 = nullptr;
    const SPL_VC1::VC1StreamDescriptor* vc1 = nullptr;
    const SPL_H263::H263StreamDescriptor* h263 = nullptr;
    const SPL_AVS::AVSStreamDetector* avs = nullptr;
    const SPL_AC3::AC3StreamDescriptor* ac3 = nullptr;
    const SPL_AAC::AACStreamDescriptor* aac = nullptr;
    const SPL_AES::AESStreamDescriptor* mpegAudio = nullptr;
};

class ParseLoop {
public:
    virtual ~ParseLoop() = default;

    virtual SPL::ParserProcessorBase& Processor() = 0;

    // Containers: whether the detection of the elementary streams is
    // complete (final: accept what was found). Bare streams: true.
    virtual bool DetectAll(bool /*final*/) { return true; }
    // Containers: create the streams detected (output pins, registry records).
    virtual void CreateDetectedStreams() {}
    // Transport streams: take every PID with payload, without PAT and PMT.
    virtual void SetNoPSIMode(bool /*on*/) {}
    // Program streams: the clock at the lowest and at the highest byte
    // position read; false when the kind keeps none.
    virtual bool GetClockSamples(SPL::PairTimePosition* /*first*/, SPL::PairTimePosition* /*last*/) const {
        return false;
    }
    // A second loop of the same kind over the parser library's plain
    // streams, for navigation: listener is told of its stream's changes,
    // and a container's loop gets this loop's known elementary streams
    // (nothing detected again). The caller owns it; null when it cannot be
    // built or the kind has none.
    virtual SPL::ParserProcessorBase* CreateNavigationLoop(SPL::BaseNotify* /*listener*/) { return nullptr; }
};

class ParseLoopFactory {
public:
    virtual ~ParseLoopFactory() = default;
    // A new loop for the source (the caller owns it), or null when it cannot
    // be built. dispatcher: where the loop's adapters deliver.
    virtual ParseLoop* Create(const DetectedSource& source, DataDispatcher* dispatcher) = 0;
};

// The default factory of a kind (ZM_COMMON::_tStreamType): loops over the
// parser library's plain streams; null for a kind without a loop.
ParseLoopFactory* PlainParseLoopFactory(uint32_t kind);
// The factory of a kind's loops over the filter's stream adapters (their
// streams get output pins); null for a kind without adapters yet.
ParseLoopFactory* AdapterParseLoopFactory(uint32_t kind);

}  // namespace DMX
