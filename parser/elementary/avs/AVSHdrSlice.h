#pragma once
// The start of an AVS picture: i_picture_start_code (00 00 01 B3) or
// pb_picture_start_code (00 00 01 B6). A picture is only recognised once a
// sequence header is known.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_AVS {

class AVSSeqHdr;

class AVSHdrSlice : public SPL::BaseHeaderSimple {
public:
    static constexpr uint8_t kIntraStartCode = 0xB3;
    static constexpr uint8_t kInterStartCode = 0xB6;

    // Without a sequence header a picture cannot be read: always false.
    virtual bool Parse(const uint8_t* data, int32_t size);
    // Valid when data (size bytes) starts with a picture start code and
    // sequence is valid.
    virtual bool ParseWithSequenceHeader(const uint8_t* data, int32_t size, const AVSSeqHdr& sequence);

    // Whether the 4 bytes at data are a picture start code; sets the header
    // length (4, or 0 when they are not).
    bool IsStartCode(const uint8_t* data);

    uint8_t header_length = 0;
};

}  // namespace SPL_AVS
