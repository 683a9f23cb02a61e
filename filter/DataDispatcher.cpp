#include "filter/DataDispatcher.h"

#include "filter/DemuxerFilter.h"

namespace DMX {

// The supervisor reads the jump threshold of the settings record at each use.
DataDispatcher::DataDispatcher(DemuxerFilter* filter)
    : filter_(filter), delivery_(&static_cast<DemuxerConfig*>(filter)->GetConfig()->ptsJumpThreshold) {}

DataDispatcher::~DataDispatcher() = default;

void DataDispatcher::Flush() { delivery_.Reset(); }

}  // namespace DMX
