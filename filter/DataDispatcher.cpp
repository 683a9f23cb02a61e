/*
 * Hands the filter's open, receive and flush calls on to the data parser. Parse and EndOfInput
 * return S_OK whatever the parser did, so a caller learns of progress only through count. Flush
 * resets the parser first and the delivery side after it.
 */
#include "filter/DataDispatcher.h"

#include "filter/DemuxerFilter.h"

namespace DMX {

// The supervisor reads the jump threshold of the settings record at each use.
DataDispatcher::DataDispatcher(DemuxerFilter* filter)
    : parser_(this),
      filter_(filter),
      delivery_(&static_cast<DemuxerConfig*>(filter)->GetConfig()->ptsJumpThreshold) {}

DataDispatcher::~DataDispatcher() = default;

HRESULT DataDispatcher::Open(IAsyncReader* reader, uint32_t initDataLength) {
    opening_ = true;
    const HRESULT hr = parser_.Open(reader, initDataLength);
    // Cleared after a failed open as well, which also ends pin creation.
    opening_ = false;
    return hr;
}

HRESULT DataDispatcher::Parse(int64_t position, BYTE* data, int64_t* count, bool discontinuity) {
    parser_.ProcessReceived(position, data, count, discontinuity);
    return S_OK;
}

HRESULT DataDispatcher::EndOfInput(int64_t position, BYTE* data, int64_t count, bool discontinuity) {
    parser_.ProcessEndOfInput(position, data, count, discontinuity);
    return S_OK;
}

void DataDispatcher::Flush() {
    parser_.Reset();
    delivery_.Reset();
}

}  // namespace DMX
