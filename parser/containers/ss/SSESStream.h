#pragma once
// The stream object of one elementary stream of an MPEG-1 system stream. Its
// container hands it each packet's header event; it works out how much of
// the packet lies in the input at hand and how much is still to come, tells
// its listeners of the header (state 0) and of each payload piece (state 1),
// and takes the rest of the packet from the inputs that follow (OnData).
//
// The first payload piece of a packet is announced at the packet's own
// position (that of its start code); continuation pieces at their own.

#include "parser/containers/ss/SSHdrPacket.h"
#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

#include <cstdint>
#include <memory>

namespace SPL_SS {

enum E_ESStreamState : uint32_t {
    ESStreamState_Header = 0,   // the event is the packet-header event
    ESStreamState_Payload = 1,  // the event is the payload event
};

using SSPacketEvent = SPL::BaseEventParser<SSHdrPacket>;

class SSESStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_ESStreamState> {
public:
    // remaining of a packet whose end has not been found yet.
    static constexpr uint32_t kUnbounded = 0xFFFFFFFF;

    SSESStream() = default;
    SSESStream(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor);
    ~SSESStream() override = default;

    void Close() override {}

    // One packet: measures it (info->consumed, info->remaining, this stream
    // as the consumer of the rest), then state 0 with the header event and
    // state 1 with the payload the event holds. Derived streams that act on
    // each packet override it and call the base first. Always true.
    virtual bool OnPacket(SSPacketEvent* event, SPL::ConsumeInfo* info);

    // A packet-header event goes to OnPacket; any other event is passed over
    // (true).
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // The next bytes of the current packet. Bytes taken already (the input
    // overlaps the end position) count as consumed and are not announced
    // again. False, taking nothing, when nothing of the input belongs to the
    // packet.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    // Forgets the current packet.
    void Reset() override;

    uint32_t GetRemaining() const { return remaining_; }
    uint64_t GetEndPosition() const { return endPosition_; }
    const SPL::BaseEvent& GetPayloadEvent() const { return payloadEvent_; }

private:
    uint32_t MeasureUnbounded(const uint8_t* data, uint32_t available, uint32_t headerLength);

    uint32_t remaining_ = 0;
    uint64_t endPosition_ = 0;
    SPL::BaseEvent payloadEvent_;
};

}  // namespace SPL_SS
