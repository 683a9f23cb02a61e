#pragma once
// Detects DTS core streams: a run of core frames of one sampling frequency
// and frame size. Keeps the last agreeing frame as its reference header.

#include <cstdint>

#include "parser/elementary/dts/DTSHdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_DTS {

class DTSStreamDescriptor : public SPL::BaseStreamDetector {
public:
    DTSStreamDescriptor() = default;
    // Copies the base part and the reference header; the resume position is not copied.
    DTSStreamDescriptor(const DTSStreamDescriptor& other);
    DTSStreamDescriptor& operator=(const DTSStreamDescriptor& other);
    ~DTSStreamDescriptor() override = default;

    // True at the sixth agreeing frame after the first, or earlier at an
    // agreeing frame when less than two frames of data follow it. Strict:
    // frames must follow each other without a gap and keep their format.
    bool Detect(const uint8_t* data, int32_t size, bool strict);

    const DTSHdr& GetReferenceHeader() const { return reference; }
    const uint8_t* GetResumePosition() const { return resume; }

private:
    DTSHdr reference;
    const uint8_t* resume = nullptr;
};

}  // namespace SPL_DTS
