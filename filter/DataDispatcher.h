#pragma once
// Stands between the parse loop and the output pins: forwards received
// bytes to the data parser and takes every payload the stream adapters
// hand over to its stream's output pin.
//
// So far it holds its filter, its opening flag and the delivery to the
// output pins (RecordDelivery: segment cuts, timestamp supervision, rate).

#include <cstdint>

#include "filter/DeliveryRecord.h"
#include "filter/RecordDelivery.h"

namespace DMX {

class DemuxerFilter;
class DemuxerPinOutput;

class DataDispatcher {
public:
    explicit DataDispatcher(DemuxerFilter* filter);
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;
    virtual ~DataDispatcher();

    // True while the dispatcher's open runs: new streams get pins only then.
    bool IsOpening() const { return opening_; }
    // Resets what the data road holds for the current position.
    void Flush();

    DemuxerFilter* Filter() const { return filter_; }

    // Delivery to the output pins (DataDispatcherDelivery.cpp).
    // One payload of pin's stream; reference: the adapter's duration clock
    // or INT64_MAX. See RecordDelivery::Deliver.
    void Deliver(DemuxerPinOutput* pin, const DeliveryRecord& record, int64_t reference);
    // The input is gone: every supervised stream is forgotten.
    void Close();
    // After a seek: a flush, then each stream's forced time mapping.
    void OnSeek();
    void SetRate(double rate) { delivery_.SetRate(rate); }
    double GetRate() const { return delivery_.GetRate(); }
    RecordDelivery& Delivery() { return delivery_; }

private:
    bool opening_ = false;
    DemuxerFilter* const filter_;
    RecordDelivery delivery_;
};

}  // namespace DMX
