#pragma once
// The entry-point header of VC-1 advanced-profile video (00 00 01 0E). Its
// syntax depends on the sequence layer, so it parses only with one.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_VC1 {

class VC1HdrSequenceLayer;

class VC1HdrEntryPoint : public SPL::BaseHeaderSimple {
public:
    static constexpr uint32_t kMaxLeakyBuckets = 32;

    // Without its sequence layer an entry point cannot be read: always false.
    virtual bool Parse(const uint8_t* data, int32_t size);
    // data points at the 00 00 01 0E; fails unless sequence is valid or when
    // the header is longer than size. A field the header does not carry keeps
    // its earlier value.
    virtual bool ParseWithSequenceLayer(const uint8_t* data, int32_t size, const VC1HdrSequenceLayer& sequence);

    uint8_t BROKEN_LINK = 0;
    uint8_t CLOSED_ENTRY = 0;
    uint8_t PANSCAN_FLAG = 0;
    uint8_t REFDIST_FLAG = 0;
    uint8_t LOOPFILTER = 0;
    uint8_t FASTUVMC = 0;
    uint8_t EXTENDED_MV = 0;
    uint8_t DQUANT = 0;
    uint8_t VSTRANSFORM = 0;
    uint8_t OVERLAP = 0;
    uint8_t QUANTIZER = 0;
    // One per leaky bucket of the sequence's HRD parameters.
    uint8_t HRD_FULL[kMaxLeakyBuckets] = {};
    uint8_t CODED_SIZE_FLAG = 0;
    uint16_t CODED_WIDTH = 0;
    uint16_t CODED_HEIGHT = 0;
    uint8_t EXTENDED_DMV = 0;
    uint8_t RANGE_MAPY_FLAG = 0;
    uint8_t RANGE_MAPY = 0;
    uint8_t RANGE_MAPUV_FLAG = 0;
    uint8_t RANGE_MAPUV = 0;
};

}  // namespace SPL_VC1
