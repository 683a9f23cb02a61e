#pragma once
// The stream object of one elementary stream of a PVA stream (video or
// audio). Its container hands it each packet's event; it takes the packet's
// bytes from that input and the ones that follow, and tells its listeners of
// the packet (state 0) and of each payload piece (state 1). An audio packet's
// payload begins with a PES header, which is skipped and whose PTS is kept;
// a video packet's PTS is in its PVA header.
//
// The first payload piece of a packet is announced at the packet's own
// position (that of its "AV"); continuation pieces at their own.

#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

#include <cstdint>
#include <memory>

namespace SPL_PVA {

enum E_PVAEStreamState : uint32_t {
    PVAEStreamState_Header = 0,   // the event is the packet event
    PVAEStreamState_Payload = 1,  // the event is the payload event
};

class PVAEStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_PVAEStreamState> {
public:
    static constexpr int64_t kNoPTS = 0x7FFFFFFFFFFFFFFF;

    PVAEStream() = default;
    PVAEStream(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor);
    ~PVAEStream() override = default;

    // One packet: takes what the event holds of it (info->consumed), names
    // this stream the consumer of the rest, then state 0 with the packet
    // event and state 1 with the payload. Derived streams that act on each
    // packet override it and call the base first. Always true.
    virtual bool OnPacket(PVAPacketEvent* event, SPL::ConsumeInfo* info);

    // A packet event goes to OnPacket; any other event is passed over (true).
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // The rest of the current packet; bytes taken already count as consumed
    // and are not announced again. False, taking nothing, when nothing of the
    // input belongs to the packet. Continuation bytes are never searched for
    // a PES header.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    // Forgets the current packet and the audio PTS.
    void Reset() override;

    // The 90 kHz PTS of the PES header of the current audio packet; kNoPTS
    // when there is none.
    int64_t GetPTS() const { return pts_; }
    uint32_t GetRemaining() const { return remaining_; }
    uint64_t GetEndPosition() const { return endPosition_; }
    const SPL::BaseEvent& GetPayloadEvent() const { return payloadEvent_; }

private:
    int64_t pts_ = kNoPTS;
    uint32_t remaining_ = 0;
    uint64_t endPosition_ = 0;
    SPL::BaseEvent payloadEvent_;
};

}  // namespace SPL_PVA
