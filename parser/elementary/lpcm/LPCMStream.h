#pragma once
// A DVD LPCM stream that is its own parse loop: LPCM has no sync word, its
// header stands at a fixed place in every packet, so each packet start
// yields one header event and nothing is scanned.
//
// Process takes a packet's payload as the container hands it: the first
// piece of a packet (packetStart set) begins with the substream id, and the
// LPCM header follows it; continuation pieces carry only samples.

#include <cstdint>

#include "parser/elementary/lpcm/LPCMHdr.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/ParserProcessorBase.h"
#include "parser/framework/StreamState.h"

namespace SPL_LPCM {

enum E_LPCMStreamState : uint32_t {
    LPCMStreamState_FrameHeader = 0,  // a packet's LPCM header
};

class LPCMStream : public SPL::BaseStream,
                   public SPL::BaseEventConsumer,
                   public SPL::StreamState<E_LPCMStreamState>,
                   public SPL::ParserProcessorBase {
public:
    using Event = SPL::BaseEventParser<LPCMHdr>;

    LPCMStream() = default;
    explicit LPCMStream(const SPL::StreamIdentifier& identifier) : BaseStream(identifier, nullptr) {}

    // The end of input changes nothing here.
    void Close() override {}

    // Records the event with the header state and notifies the listeners.
    virtual bool OnFrameHeader(Event* event);

    // Header events go to OnFrameHeader; other events: false.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    // Nothing to forget: no state is kept between packets (both interfaces).
    void Reset() override {}

    // At a packet start: parses the header after the substream id and raises
    // its event; false when the piece is not a packet start, is too short or
    // its header does not parse. The header and event live for this call.
    bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool packetStart) override;
    int64_t GetProcessedSize() const override { return 0; }
    int64_t GetSkipSize() const override { return 0; }
    int64_t GetConsumedEnd() const override { return 0; }

    LPCMStream* GetStream() { return this; }
};

}  // namespace SPL_LPCM
