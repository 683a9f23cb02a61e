#pragma once
// What the bare elementary-stream adapters share. Each is the factory of its
// stream's one output pin, and once its first delivering header is found it
// takes everything the parse loop holds from that header on as one record,
// reporting it consumed with an unbounded payload: from then on the loop
// hands every later piece straight to OnData, whole, until it is reset.
//
// Records go to the payload target only while there is a pin. CreatePin
// attaches the data dispatcher and the new pin; Attach does the same for a
// target of the caller's (tests).
//
// Runs on the data parser's thread, under its lock; CreatePin on the
// connecting thread, inside the data parser's open.

#include <cstdint>
#include <memory>
#include <new>

#include "filter/DataDispatcher.h"
#include "filter/DeliveryRecord.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinOutput.h"
#include "filter/adapters/PayloadTarget.h"
#include "filter/adapters/StreamBinding.h"
#include "navigation/SRStream.h"
#include "parser/framework/BaseEvent.h"
#include "parser/framework/ConsumeInfo.h"
#include "platform/DShow.h"

namespace DMX {

template <class Base>
class DElementaryStream : public Base {
public:
    static constexpr int64_t kNone = DeliveryRecord::kNone;

    // Where records go (the pin is not owned; a null pin delivers nothing).
    void Attach(PayloadTarget* target, DemuxerPinOutput* pin) {
        target_ = target;
        pin_ = pin;
    }
    DemuxerPinOutput* GetPin() const { return pin_; }
    int64_t GetPendingStart() const { return pendingStart_; }

protected:
    // OnData over a header event's bytes (the header's first byte to the end
    // of the loop's data); true for none.
    bool TakeEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
        if (event == nullptr) {
            return true;
        }
        return this->OnData(event->GetPosition(), event->GetData(), static_cast<int32_t>(event->GetSize()), info,
                            false);
    }

    // Takes size bytes at data, and every later byte, as this stream's; the
    // bytes go out as one record when there is a pin. False when nothing
    // was delivered (no pin, nothing to deliver): the caller's timing state
    // then stays as it is.
    bool Take(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info, uint8_t timed,
              int64_t start) {
        if (info != nullptr) {
            info->consumed = size > 0 ? size : 0;
            info->remaining = SPL::ConsumeInfo::kUnbounded;
            info->payloadConsumer = this;
        }
        if (pin_ == nullptr || target_ == nullptr || data == nullptr || size <= 0) {
            return false;
        }
        DeliveryRecord record;
        record.position = static_cast<int64_t>(position);
        record.data = data;
        record.size = size;
        record.timed = timed;
        record.start = start;
        target_->Deliver(pin_, record, kNone);
        return true;
    }

    // The pin factory's common end: a Pin (its constructor's arguments after
    // the header skip: extra) named name, offering type, announced to the
    // filter with record (owned from here on) and attached to this stream.
    // E_POINTER without a filter, E_OUTOFMEMORY when the record or the pin
    // could not be allocated.
    template <class Pin, class... Extra>
    HRESULT CreateStreamPin(DataDispatcher* dispatcher, const WCHAR* name, const CMediaType& type, SRStream* record,
                            Extra... extra) {
        std::unique_ptr<SRStream> owned(record);
        DemuxerFilter* filter = dispatcher != nullptr ? dispatcher->GetFilter() : nullptr;
        if (filter == nullptr) {
            return E_POINTER;
        }
        if (!owned) {
            return E_OUTOFMEMORY;
        }
        HRESULT hr = S_OK;
        Pin* pin = new (std::nothrow)
            Pin(filter, filter->FilterLock(), &hr, name, filter, this->GetStreamId(), 0, extra...);
        if (pin == nullptr) {
            return E_OUTOFMEMORY;
        }
        pin->AddMediaType(type);
        Attach(dispatcher, pin);
        StreamBinding::Announce(dispatcher, pin, owned.release());
        return S_OK;
    }

    // 0 after a reset: the first record is stamped at the start.
    int64_t pendingStart_ = 0;

private:
    PayloadTarget* target_ = nullptr;
    DemuxerPinOutput* pin_ = nullptr;
};

}  // namespace DMX
