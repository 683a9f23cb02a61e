#pragma once
// Runs a transport stream through the library's transport-stream object the
// way its owner does (a first pass that detects, the PSI-less mode when that
// finds nothing, the detected streams built, then a second pass from the
// start) and records, per PID, every PES header and payload byte that the
// PID's elementary streams announce in the second pass, whichever stream
// object (placeholder or built stream) carries them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ts/TSProgramStream.h"
#include "parser/containers/ts/TSStreamPID.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "tests/parser/containers/ts/TSTestSupport.h"

namespace TSTest {

// What one PID's elementary streams announced.
struct PIDRecord {
    struct Header {
        uint64_t position;  // of the PES start code
        std::optional<uint64_t> pts;
        std::optional<uint64_t> dts;
        uint8_t streamId;
    };
    std::vector<Header> headers;
    Bytes payload;
    // Stream positions of the payload pieces marked discontinuous.
    std::vector<uint64_t> discontinuities;
    // Pieces whose bytes are not where their positions say in the source.
    uint32_t misplaced = 0;
};

// Records what every PES stream it listens to announces, by PID.
class PIDRecorder : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* source) override;
    void Listen(SPL_PS::PSPESStream* stream);

    bool recording = false;
    const Bytes* source = nullptr;
    std::map<uint16_t, PIDRecord> records;
};

// A program stream that hands every PES stream it makes or is given to a
// callback, so that a recorder can listen to it from its first packet.
class ListenedProgramStream : public SPL_TS::TSProgramStream {
public:
    SPL_PS::PSStreamDetector* CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) override;
    void AddStream(SPL_PS::PSPESStream* stream) override;

    std::function<void(SPL_PS::PSPESStream*)> onStream;
};

using ListenedPIDStream = SPL_TS::TSStreamPIDOver<ListenedProgramStream>;

// Builds listened PID streams (the library's SL PID streams for stream_type
// 0x12 and 0x13, whose built stream the recorder is given after
// CreateDetectedStreams).
class ListenedTransportStream : public SPL_TS::TSTransportStream {
public:
    SPL_TS::TSStreamPIDBase* CreatePIDStream(uint16_t pid, uint16_t program, uint8_t streamType,
                                             uint32_t kind) override;
    void CreateDetectedStreams() override;

    PIDRecorder* recorder = nullptr;
};

using DemuxLoop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                       ListenedTransportStream>;

struct DemuxRun {
    std::unique_ptr<DemuxLoop> loop = std::make_unique<DemuxLoop>();
    PIDRecorder recorder;
    uint32_t stride = 0;
    bool noPSI = false;     // the first pass found nothing: PSI-less mode
    bool detected = false;  // DetectAll(true) of the pass that was used

    DemuxRun() { loop->GetStream().recorder = &recorder; }
    ListenedTransportStream& Stream() { return loop->GetStream(); }
};

// The whole source presented in pieces of piece bytes.
std::unique_ptr<DemuxRun> RunDemux(const Bytes& source, size_t piece = size_t{1} << 30);

}  // namespace TSTest
