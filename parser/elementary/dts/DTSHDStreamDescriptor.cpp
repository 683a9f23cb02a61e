/*
 * Runs the shared frame-run test with the DTS-HD scanner and records a success in the detected
 * flag. The test writes straight into reference and resume, so a failed attempt can change them
 * too.
 */
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"

#include "parser/elementary/dts/DTSHDParser.h"
#include "parser/elementary/dts/FrameRunDetector.h"

namespace SPL_DTS {

DTSHDStreamDescriptor::DTSHDStreamDescriptor(const DTSHDStreamDescriptor& other)
    : SPL::BaseStreamDetector(other), reference(other.reference) {}

DTSHDStreamDescriptor& DTSHDStreamDescriptor::operator=(const DTSHDStreamDescriptor& other) {
    if (&other != this) {
        Assign(other);
        reference = other.reference;
        // The source's position points into a buffer this object was not given.
        resume = nullptr;
    }
    return *this;
}

bool DTSHDStreamDescriptor::Detect(const uint8_t* data, int32_t size, bool strict) {
    if (!DetectFrameRun<DTSHDParser>(data, size, strict, reference, resume)) {
        return false;
    }
    SetDetected(true);
    return true;
}

}  // namespace SPL_DTS
