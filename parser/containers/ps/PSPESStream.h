#pragma once
// The stream object of one elementary stream carried in PES packets: of a
// program stream (by stream_id) or of a transport-stream PID (PID mode). Its
// container hands it each packet's header event; it works out how much of
// the packet lies in the input at hand and how much is still to come, tells
// its listeners of the header (state 0) and of each payload piece (state 1),
// and takes the rest of the packet from the inputs that follow (OnData).
//
// No header byte ever reaches the listeners as payload: when a header runs
// past the bytes of its event, the rest of it is skipped in the following
// input.

#include "parser/containers/ps/PSPesPacket.h"
#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

#include <cstdint>
#include <memory>

namespace SPL_PS {

enum E_PESStreamState : uint32_t {
    PESStreamState_Header = 0,   // the event is the PES-header event
    PESStreamState_Payload = 1,  // the event is the payload event
};

using PESHeaderEvent = SPL::BaseEventParser<PSPesPacket>;

class PSPESStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_PESStreamState> {
public:
    // remaining of a packet whose end has not been found yet.
    static constexpr uint32_t kUnbounded = 0xFFFFFFFF;

    // A cleared identifier, no descriptor, nothing pending.
    PSPESStream();
    PSPESStream(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor);
    ~PSPESStream() override = default;

    void Close() override;

    // One packet: MeasurePacket, then NotifyPacket. Derived streams that act
    // on each packet override it and call the base first.
    virtual bool OnPacket(PESHeaderEvent* event, SPL::ConsumeInfo* info);
    // How many of the packet's bytes the event holds (info->consumed) and how
    // many follow (info->remaining); names this stream as the consumer of the
    // rest. Always true.
    virtual bool MeasurePacket(PESHeaderEvent* event, SPL::ConsumeInfo* info);
    // State 0 with the header event, then state 1 with the payload the event
    // holds (possibly none). Always true.
    virtual bool NotifyPacket(PESHeaderEvent* event, SPL::ConsumeInfo* info);

    // A PES-header event goes to OnPacket; any other event is passed over (true).
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // The next bytes of the current packet. Bytes the stream has taken
    // already (the input overlaps the end position) count as consumed and are
    // not announced again. False, taking nothing, when nothing of the input
    // belongs to the packet.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override {
        return TakeData(position, data, size, info, discontinuity, false);
    }
    // As OnData for the last bytes of the source: an unbounded packet that
    // no start code ends takes them all.
    bool OnLastData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                    bool discontinuity) override;
    // Forgets the current packet.
    void Reset() override;

    bool IsPIDMode() const { return GetStreamId().pidMode != 0; }
    // Bytes of the current packet still to come; kUnbounded while the end of
    // an unbounded packet has not been found.
    uint32_t GetRemaining() const { return remaining_; }
    // Stream position just after the last byte taken for the current packet.
    uint64_t GetEndPosition() const { return endPosition_; }
    // Header bytes of the current packet still to be skipped in later input.
    uint32_t GetHeaderBytesToSkip() const { return headerSkip_; }
    const SPL::BaseEvent& GetPayloadEvent() const { return payloadEvent_; }

protected:
    // Announces a payload piece: state 1 with the payload event, unless the
    // current packet is silent.
    void NotifyPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity);
    // A silent packet's remaining bytes are taken without being announced;
    // MeasurePacket clears the mark for each new packet.
    void SetPacketSilent(bool silent) { silent_ = silent; }
    bool IsPacketSilent() const { return silent_; }

private:
    uint32_t TakeUnbounded(const uint8_t* data, uint32_t size, bool last);
    bool TakeData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info, bool discontinuity,
                  bool last);

    uint32_t remaining_ = 0;
    uint64_t endPosition_ = 0;
    SPL::BaseEvent payloadEvent_;
    uint32_t headerSkip_ = 0;
    bool silent_ = false;
};

}  // namespace SPL_PS
