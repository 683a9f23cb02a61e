/*
 * Applies the shared frame-run test to DTS core frames and sets the detected flag when it
 * succeeds. Because the test works directly on reference and resume, their values after a failure
 * belong to the failed attempt.
 */
#include "parser/elementary/dts/DTSStreamDescriptor.h"

#include "parser/elementary/dts/DTSParser.h"
#include "parser/elementary/dts/FrameRunDetector.h"

namespace SPL_DTS {

DTSStreamDescriptor::DTSStreamDescriptor(const DTSStreamDescriptor& other)
    : SPL::BaseStreamDetector(other), reference(other.reference) {}

DTSStreamDescriptor& DTSStreamDescriptor::operator=(const DTSStreamDescriptor& other) {
    if (&other != this) {
        Assign(other);
        reference = other.reference;
        // Copying the pointer would tie this object to the lifetime of the source's buffer.
        resume = nullptr;
    }
    return *this;
}

bool DTSStreamDescriptor::Detect(const uint8_t* data, int32_t size, bool strict) {
    if (!DetectFrameRun<DTSParser>(data, size, strict, reference, resume)) {
        return false;
    }
    SetDetected(true);
    return true;
}

}  // namespace SPL_DTS
