#pragma once
// Stands between the parse loop and the output pins: owns the data parser,
// forwards received bytes to it and takes every payload the stream adapters
// hand over to its stream's output pin.
//
// So far: the data parser with its open. Delivery comes with the output pins.

#include <cstdint>

#include "filter/DataParser.h"
#include "platform/DShow.h"

namespace DMX {

class DemuxerFilter;

class DataDispatcher {
public:
    explicit DataDispatcher(DemuxerFilter* filter);
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;
    virtual ~DataDispatcher();

    // The data parser's open (see DataParser::Open), with the opening flag
    // set while it runs.
    HRESULT Open(IAsyncReader* reader, uint32_t initDataLength);
    // True while the dispatcher's open runs: new streams get pins only then.
    bool IsOpening() const { return opening_; }
    // Resets what the data road holds for the current position.
    void Flush();

    DemuxerFilter* GetFilter() const { return filter_; }
    DemuxerFilter* Filter() const { return filter_; }
    DataParser* GetDataParser() { return &parser_; }

private:
    DataParser parser_;
    bool opening_ = false;
    DemuxerFilter* const filter_;
};

}  // namespace DMX
