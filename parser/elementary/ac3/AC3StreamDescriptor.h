#pragma once
// Detects AC-3 and E-AC-3: a run of sync frames of one sampling frequency
// and frame size. Keeps the last agreeing frame as its reference header.

#include <cstdint>

#include "parser/elementary/ac3/AC3Hdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_AC3 {

class AC3StreamDescriptor : public SPL::BaseStreamDetector {
public:
    AC3StreamDescriptor() = default;
    // Copies the base part and the reference header; the resume position is not copied.
    AC3StreamDescriptor(const AC3StreamDescriptor& other);
    AC3StreamDescriptor& operator=(const AC3StreamDescriptor& other);
    ~AC3StreamDescriptor() override = default;

    // True at the sixth agreeing successor of the first frame, or earlier at
    // an agreeing frame when less than two frames of data follow it. Strict:
    // frames must follow each other without a gap and keep their format;
    // otherwise bytes between frames and format changes are tolerated.
    bool Detect(const uint8_t* data, uint32_t length, uint8_t strict);

    const AC3Hdr& GetReferenceHeader() const { return reference; }
    const uint8_t* GetResumePosition() const { return resume; }

private:
    AC3Hdr reference;
    const uint8_t* resume = nullptr;
};

}  // namespace SPL_AC3
