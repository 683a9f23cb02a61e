#include "filter/DataDispatcher.h"

namespace DMX {

DataDispatcher::DataDispatcher(DemuxerFilter* filter) : parser_(this), filter_(filter) {}

DataDispatcher::~DataDispatcher() = default;

HRESULT DataDispatcher::Open(IAsyncReader* reader, uint32_t initDataLength) {
    opening_ = true;
    const HRESULT hr = parser_.Open(reader, initDataLength);
    opening_ = false;
    return hr;
}

void DataDispatcher::Flush() { parser_.Reset(); }

}  // namespace DMX
