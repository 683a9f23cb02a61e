#pragma once
// Stands between the parse loop and the output pins: owns the data parser,
// forwards received bytes to it and takes every payload the stream adapters
// hand over to its stream's output pin.
//
// The filter opens it at connection and makes it the receive path's parse
// stage: received runs and the end of each pass reach the data parser's
// loop, whose adapters deliver through it to the output pins
// (RecordDelivery: segment cuts, timestamp supervision, rate).

#include <cstdint>

#include "filter/DataParser.h"
#include "filter/DeliveryRecord.h"
#include "filter/ParseStage.h"
#include "filter/RecordDelivery.h"
#include "filter/adapters/PayloadTarget.h"
#include "platform/DShow.h"

namespace DMX {

class DemuxerFilter;
class DemuxerPinOutput;

class DataDispatcher : public PayloadTarget, public ParseStage {
public:
    explicit DataDispatcher(DemuxerFilter* filter);
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;
    ~DataDispatcher() override;

    // The data parser's open (see DataParser::Open), with the opening flag
    // set while it runs.
    HRESULT Open(IAsyncReader* reader, uint32_t initDataLength);
    // True while the dispatcher's open runs: new streams get pins only then.
    bool IsOpening() const { return opening_; }
    // Resets what the data road holds for the current position.
    void Flush();

    // ParseStage, for the receive path: the data parser's ProcessReceived
    // and ProcessEndOfInput. Without an open loop the bytes are consumed.
    HRESULT Parse(int64_t position, BYTE* data, int64_t* count, bool discontinuity) override;
    HRESULT EndOfInput(int64_t position, BYTE* data, int64_t count, bool discontinuity) override;

    DemuxerFilter* GetFilter() const { return filter_; }
    DemuxerFilter* Filter() const { return filter_; }
    DataParser* GetDataParser() { return &parser_; }

    // Delivery to the output pins (DataDispatcherDelivery.cpp).
    // One payload of pin's stream; reference: the adapter's duration clock
    // or INT64_MAX. See RecordDelivery::Deliver.
    void Deliver(DemuxerPinOutput* pin, const DeliveryRecord& record, int64_t reference) override;
    // The input is gone: every supervised stream is forgotten and the data
    // parser closed (no loop, kind 0).
    void Close();
    // After a seek: a flush, then each registry stream's forced time mapping
    // (its seek result's reference time onto its reference offset).
    void OnSeek();
    void SetRate(double rate) { delivery_.SetRate(rate); }
    double GetRate() const { return delivery_.GetRate(); }
    RecordDelivery& Delivery() { return delivery_; }

private:
    DataParser parser_;
    bool opening_ = false;
    DemuxerFilter* const filter_;
    RecordDelivery delivery_;
};

}  // namespace DMX
