#pragma once
// Describes a Blu-ray presentation-graphics, interactive-graphics or
// text-subtitle stream. Nothing in the payload is examined: the stream
// detection decides these kinds from the container's classification and
// the PID, so the descriptor carries only the base part.

#include "parser/framework/BaseStreamDetector.h"

namespace SPL_HDMV {

class HDMV_GSStreamDescriptor : public SPL::BaseStreamDetector {
public:
    HDMV_GSStreamDescriptor() = default;
    HDMV_GSStreamDescriptor(const HDMV_GSStreamDescriptor& other) : SPL::BaseStreamDetector(other) {}
    HDMV_GSStreamDescriptor& operator=(const HDMV_GSStreamDescriptor& other) {
        Assign(other);
        return *this;
    }
    ~HDMV_GSStreamDescriptor() override = default;
};

}  // namespace SPL_HDMV
