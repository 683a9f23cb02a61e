#pragma once
// Detects DTS-HD extension substreams: a run of substream headers whose CRC
// checks, each where the one before ends (any two valid headers agree).

#include <cstdint>

#include "parser/elementary/dts/DTSHDHdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_DTS {

class DTSHDStreamDescriptor : public SPL::BaseStreamDetector {
public:
    DTSHDStreamDescriptor() = default;
    // Copies the base part and the reference header; the resume position is not copied.
    DTSHDStreamDescriptor(const DTSHDStreamDescriptor& other);
    DTSHDStreamDescriptor& operator=(const DTSHDStreamDescriptor& other);
    ~DTSHDStreamDescriptor() override = default;

    // As DTSStreamDescriptor::Detect, over extension substream headers.
    bool Detect(const uint8_t* data, int32_t size, bool strict);

    const DTSHDHdr& GetReferenceHeader() const { return reference; }
    const uint8_t* GetResumePosition() const { return resume; }

private:
    DTSHDHdr reference;
    const uint8_t* resume = nullptr;
};

}  // namespace SPL_DTS
