#pragma once
// dmxdump's work on a transport stream, as the demultiplexer does it: a
// first pass, until every program is resolved and each PID stream knows
// what it carries (else over the whole source), lets the PID streams'
// placeholders decide what each PID carries (in the mode without PSI when
// the PSI yields no stream), the detected streams are built, and a second
// pass from the start, listening to every PID's elementary streams, records
// each PES packet and its payload.
// Each PID is one stream, "pid-<PID>". PIDs whose placeholder builds no
// stream (AAC in LATM, for one) get a placeholder again in the second pass;
// their packets are recorded from it, and their kind is what its detection
// finds.

#include <cstdint>
#include <filesystem>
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
#include "tools/dmxdump/ContainerDump.h"
#include "tools/dmxdump/SourceReader.h"
#include "tools/dmxdump/StreamRecord.h"
#include "tools/dmxdump/StreamTap.h"

namespace DmxDump {

struct PIDProgramStreamTraits {
    using Container = SPL_TS::TSProgramStream;
    using Detector = SPL_PS::PSStreamDetector;
};

// The program stream of one PID, with a hook on every placeholder it makes.
using DumpPIDProgramStream = HookedContainer<PIDProgramStreamTraits>;
using DumpPIDStream = SPL_TS::TSStreamPIDOver<DumpPIDProgramStream>;

// The library's transport stream, building PID streams whose placeholders
// the dump can listen to (SL PID streams are the library's own).
class DumpTransportStream : public SPL_TS::TSTransportStream {
public:
    SPL_TS::TSStreamPIDBase* CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                             uint32_t streamKind) override;

    std::function<void(SPL_PS::PSPESStream*)> onNewDetector;
};

class TransportStreamDump {
public:
    using Loop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                      DumpTransportStream>;

    // Without a folder nothing is written.
    explicit TransportStreamDump(const std::filesystem::path* folder);
    TransportStreamDump(const TransportStreamDump&) = delete;
    TransportStreamDump& operator=(const TransportStreamDump&) = delete;

    // packetSize: the detected stride (188, 192 or 204). The streams found,
    // in PID order. False, with the reason in error, when the source cannot
    // be read, holds no elementary stream, or an output file cannot be
    // written.
    bool Run(SourceReader& source, uint32_t packetSize, std::vector<StreamSummary>* streams, std::string* error);

    Loop& GetLoop() { return loop_; }
    // The first pass found no stream through the PSI.
    bool UsedNoPSIMode() { return loop_.GetStream().IsNoPSIMode(); }

private:
    struct Entry {
        std::unique_ptr<StreamRecord> record;
        SPL_PS::PSPESStream* origin = nullptr;  // the stream that carried its first packet
    };

    void ListenToStreams();
    void Listen(SPL_PS::PSPESStream* stream);
    void OnProgramStreamEvent(DumpPIDProgramStream& programStream);
    void OnStreamEvent(SPL_PS::PSPESStream& stream, StreamTap<SPL_PS::PSPESStream>& tap);
    void OnPacketHeader(SPL_PS::PSPESStream& stream, StreamTap<SPL_PS::PSPESStream>& tap);
    std::string KindOf(uint16_t pid, const Entry& entry);
    bool Collect(std::vector<StreamSummary>* streams, std::string* error);

    Loop loop_;
    const std::filesystem::path* folder_;
    bool recording_ = false;
    std::map<uint16_t, Entry> entries_;
    // Declared after the loop: gone before its streams.
    StreamTaps<DumpPIDProgramStream> programTaps_;
    StreamTaps<SPL_PS::PSPESStream> taps_;
};

}  // namespace DmxDump
