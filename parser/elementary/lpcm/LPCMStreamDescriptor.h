#pragma once
// Describes a DVD LPCM substream by its reference header, which the
// substream detection fills from the packet headers; detected once the
// reference is valid.

#include "parser/elementary/lpcm/LPCMHdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_LPCM {

class LPCMStreamDescriptor : public SPL::BaseStreamDetector {
public:
    LPCMStreamDescriptor() = default;
    explicit LPCMStreamDescriptor(const LPCMHdr& header) : reference(header) {}
    LPCMStreamDescriptor(const LPCMStreamDescriptor& other)
        : SPL::BaseStreamDetector(other), reference(other.reference) {}
    LPCMStreamDescriptor& operator=(const LPCMStreamDescriptor& other) {
        if (&other != this) {
            Assign(other);
            reference = other.reference;
        }
        return *this;
    }
    ~LPCMStreamDescriptor() override = default;

    bool IsDetected() const override { return reference.IsValid(); }

    const LPCMHdr& GetReferenceHeader() const { return reference; }
    void SetReferenceHeader(const LPCMHdr& header) { reference = header; }

private:
    LPCMHdr reference;
};

}  // namespace SPL_LPCM
