#pragma once
// The shared body of the system-stream and PVA adapters: each packet's
// payload, without the substream's private header bytes, goes to the
// stream's pin; the packet's first piece is timed (with the packet's own
// time stamp, when it has one) and positioned at the packet header, later
// pieces are untimed. No duration clock is kept.
//
// Base is the container's elementary stream, Event its packet event.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "filter/DeliveryRecord.h"
#include "filter/adapters/PayloadTarget.h"
#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseStreamDetector.h"
#include "parser/framework/ConsumeInfo.h"
#include "parser/framework/StreamIdentifier.h"

namespace DMX {

class DemuxerPinOutput;

template <class Base, class Event>
class DPacketStream : public Base {
public:
    DPacketStream(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor,
                  PayloadTarget* dispatcher, DemuxerPinOutput* pin, int32_t headerBytesToSkip)
        : Base(identifier, std::move(descriptor)),
          dispatcher_(dispatcher),
          pin_(pin),
          headerBytesToSkip_(std::max(headerBytesToSkip, 0)) {}

    bool OnPacket(Event* event, SPL::ConsumeInfo* info) override {
        if (!Base::OnPacket(event, info)) {
            return false;
        }
        owedSkip_ = headerBytesToSkip_;
        Send(static_cast<int64_t>(event->GetPosition()), true, StartOf(event));
        return true;
    }
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override {
        if (!Base::OnData(position, data, size, info, discontinuity)) {
            return false;
        }
        Send(static_cast<int64_t>(this->GetPayloadEvent().GetPosition()), false, DeliveryRecord::kNone);
        return true;
    }

    DemuxerPinOutput* GetPin() const { return pin_; }
    int32_t GetHeaderBytesToSkip() const { return headerBytesToSkip_; }

protected:
    // The packet's start time in 100 ns, or none.
    virtual int64_t StartOf(Event* event) = 0;

private:
    // The payload piece the base announced, less what is owed of the
    // private header.
    void Send(int64_t position, bool timed, int64_t start) {
        const SPL::BaseEvent& payload = this->GetPayloadEvent();
        const uint8_t* data = payload.GetData();
        int32_t size = static_cast<int32_t>(payload.GetSize());
        const int32_t skip = std::min(owedSkip_, std::max(size, 0));
        owedSkip_ -= skip;
        size -= skip;
        if (size < 1 || data == nullptr) {
            return;
        }
        DeliveryRecord record;
        record.position = timed ? position : position + skip;
        record.data = data + skip;
        record.size = size;
        record.timed = timed ? 1 : 0;
        record.start = start;
        dispatcher_->Deliver(pin_, record, DeliveryRecord::kNone);
    }

    PayloadTarget* const dispatcher_;
    DemuxerPinOutput* const pin_;
    const int32_t headerBytesToSkip_;
    int32_t owedSkip_ = 0;
};

}  // namespace DMX
