#pragma once
// The adapter of one program-stream (or reassembled transport-stream) PES
// stream: each packet's payload, without the private header bytes of its
// substream, goes to the stream's output pin through the payload target;
// the first piece of a packet carries the packet's PTS (or the PTS still
// pending from an empty packet) and the duration clock as reference. A pin
// connected as MPEG-2 PES gets whole packets, header included.
//
// ParsePayload and OnPTS are the hooks of the codec families, which also
// move the duration clock; here they do nothing.
//
// Runs on the data parser's thread, under its lock.

#include <cstdint>
#include <memory>

#include "filter/DeliveryRecord.h"
#include "filter/adapters/PayloadTarget.h"
#include "parser/containers/ps/PSPESStream.h"

namespace DMX {

class DemuxerPinOutput;

class DPSPESStream : public SPL_PS::PSPESStream {
public:
    DPSPESStream(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor,
                 PayloadTarget* dispatcher, DemuxerPinOutput* pin, int32_t headerBytesToSkip);

    bool OnPacket(SPL_PS::PESHeaderEvent* event, SPL::ConsumeInfo* info) override;
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

    virtual void ParsePayload(int64_t /*position*/, const uint8_t* /*data*/, int32_t /*size*/, bool /*packetStart*/) {}
    virtual void OnPTS() {}

    // A PES header cut by the end of its transport packet, for a pin
    // connected as MPEG-2 PES (elsewhere nothing happens): each piece goes
    // out where it lies in the input, as the packet's bytes; the completed
    // header's event then delivers none of its own (a copy), and its PTS
    // goes with the bytes that follow.
    void DeliverHeaderPiece(uint64_t position, const uint8_t* data, uint32_t size);
    void ExpectCompletedHeader() { completedHeader_ = DeliversPES(); }

    int64_t GetDurationClock() const { return durationClock_; }
    int32_t GetHeaderBytesToSkip() const { return headerBytesToSkip_; }
    DemuxerPinOutput* GetPin() const { return pin_; }

protected:
    void SetDurationClock(int64_t clock) { durationClock_ = clock; }
    PayloadTarget* GetDispatcher() const { return dispatcher_; }
    bool DeliversPES() const;

private:
    PayloadTarget* const dispatcher_;
    DemuxerPinOutput* const pin_;
    int64_t pendingPts_ = DeliveryRecord::kNone;
    const int32_t headerBytesToSkip_;
    // Private header bytes the packet's first piece did not hold.
    int32_t owedSkip_ = 0;
    int64_t durationClock_ = 0;
    // The next header event is a completed copy whose bytes went out already.
    bool completedHeader_ = false;
};

}  // namespace DMX
