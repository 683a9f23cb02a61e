#pragma once
// A small program-stream container for the detection tests: it routes PES
// packets by stream identifier as the program-stream container does, gives
// each new stream id a detector placeholder of the kind its stream id
// suggests, and keeps a current stream for continuation bytes. With the
// scanner and consumer below it runs under a real parse loop.

#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ps/PSPackHeader.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/framework/BaseDetect.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseParserConsumer.h"
#include "parser/framework/BaseParserSimple.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/CommonStreamDetector.h"
#include "parser/framework/ParserProcessor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace DetectionTest {

class DetectionContainer;
using Placeholder = SPL::CommonStreamDetector<DetectionContainer, SPL_PS::PSPESStream>;

class DetectionContainer : public SPL::BaseRelation,
                           public SPL::BaseEventConsumer,
                           public SPL::BaseDetect<Placeholder, SPL_PS::PSPESStream> {
public:
    // Makes the placeholder of a new stream id; the default builds a plain
    // one. Null: the stream id's packets are dropped.
    std::function<Placeholder*(DetectionContainer&, const SPL::StreamIdentifier&, uint32_t)> createDetector;
    // The expected kind by stream id, as the program-stream container
    // chooses it (in PID mode private streams are not known).
    uint32_t ExpectedKindOf(uint8_t streamId) const;
    // The container of one transport-stream PID: identifiers in PID mode.
    void SetPid(uint32_t pid) { pid_ = pid; }

    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // To the current stream; true without one.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;
    // Close of every stream in the map.
    void Close();
    void RemoveChild(SPL::BaseRelation* child) override;

    SPL_PS::PSPESStream* FindStream(const SPL::StreamIdentifier& identifier) override;
    void AddStream(SPL_PS::PSPESStream* stream) override;
    void OnDetectorReleased(Placeholder* detector) override;

    SPL_PS::PSPESStream* GetCurrentStream() const { return current_; }
    const std::map<SPL::StreamIdentifier, SPL_PS::PSPESStream*>& GetStreams() const { return streams_; }
    // Placeholders released so far, in order.
    const std::vector<const void*>& GetReleased() const { return released_; }

private:
    bool OnPacket(SPL::BaseEventParser<SPL_PS::PSPesPacket>* event, SPL::ConsumeInfo* info);

    std::map<SPL::StreamIdentifier, SPL_PS::PSPESStream*> streams_;
    SPL_PS::PSPESStream* current_ = nullptr;
    std::vector<const void*> released_;
    uint32_t pid_ = 0;
};

class StartCodeScanner : public SPL::BaseParserSimple {
public:
    StartCodeScanner() : SPL::BaseParserSimple(1, 34) {}
    bool IsSync(const uint8_t* p) override { return p[0] == 0 && p[1] == 0 && p[2] == 1; }
};

// Pack headers and PES headers (strict); a pack header is consumed by its
// length, a PES header goes to the container.
class PackAndPesConsumer : public SPL::BaseParserConsumer {
public:
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

    SPL_PS::PSPackHeader pack;
    SPL_PS::PSPesPacket pes;
    SPL::BaseEventParser<SPL_PS::PSPackHeader> packEvent{&pack};
    SPL::BaseEventParser<SPL_PS::PSPesPacket> pesEvent{&pes};
};

using DetectionLoop = SPL::ParserProcessor<StartCodeScanner, PackAndPesConsumer, DetectionContainer>;

// Presents a source to a parse loop by its caller's rules, in inputs that
// add at most chunk new bytes; the last bytes go through ProcessEndOfInput.
class LoopDriver {
public:
    LoopDriver(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& source, size_t chunk)
        : loop_(loop), source_(source), chunk_(chunk) {}

    // Inputs until the source has been read up to at least position.
    void RunUntil(size_t position);
    // The rest of the source, then its end.
    void Finish();
    // From the start again (the loop is not reset here).
    void Rewind();

private:
    void Step();

    SPL::ParserProcessorBase& loop_;
    const std::vector<uint8_t>& source_;
    size_t chunk_;
    size_t readAt_ = 0;
    std::vector<uint8_t> window_;
    uint64_t windowPosition_ = 0;
};

}  // namespace DetectionTest
