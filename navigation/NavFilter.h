#pragma once
// What navigation needs of the filter that owns it: the stream registry
// and the configuration part with the settings record. The filter
// implements it; navigation never includes the filter itself.

#include "config/DemuxerConfig.h"
#include "navigation/SRRoot.h"

namespace DMX {

class NavFilter {
public:
    virtual SRRoot* GetSRRoot() = 0;
    virtual DemuxerConfig* GetDemuxerConfig() = 0;
    // A new playback rate for the output pins' delivery.
    virtual void OnPlaybackRate(double /*rate*/) {}

protected:
    ~NavFilter() = default;
};

}  // namespace DMX
