#include "filter/DataDispatcher.h"

namespace DMX {

DataDispatcher::DataDispatcher(DemuxerFilter* filter) : filter_(filter) {}

DataDispatcher::~DataDispatcher() = default;

void DataDispatcher::Flush() {}

}  // namespace DMX
