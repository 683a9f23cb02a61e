#pragma once
// The record of a stream that is not navigated: its members do nothing.

#include "navigation/SRStreamMachinery.h"

namespace DMX {

class SRStreamVoid : public SRStreamMachinery {
public:
    SRStreamVoid(const SPL::StreamIdentifier& streamId, uint32_t bitRate);

    bool IsNavigable() const override { return false; }
    bool IsVideo() const override { return false; }
    uint32_t GetFrameDuration() const override { return 0; }
};

}  // namespace DMX
