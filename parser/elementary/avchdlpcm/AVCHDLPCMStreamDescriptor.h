#pragma once
// Describes a Blu-ray LPCM stream by its reference header, which the
// stream detection fills from the packet headers; detected once the
// reference is valid.

#include "parser/elementary/avchdlpcm/AVCHDLPCMHdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_AVCHDLPCM {

class AVCHDLPCMStreamDescriptor : public SPL::BaseStreamDetector {
public:
    AVCHDLPCMStreamDescriptor() = default;
    explicit AVCHDLPCMStreamDescriptor(const AVCHDLPCMHdr& header) : reference(header) {}
    AVCHDLPCMStreamDescriptor(const AVCHDLPCMStreamDescriptor& other)
        : SPL::BaseStreamDetector(other), reference(other.reference) {}
    AVCHDLPCMStreamDescriptor& operator=(const AVCHDLPCMStreamDescriptor& other) {
        if (&other != this) {
            Assign(other);
            reference = other.reference;
        }
        return *this;
    }
    ~AVCHDLPCMStreamDescriptor() override = default;

    bool IsDetected() const override { return reference.IsValid(); }

    const AVCHDLPCMHdr& GetReferenceHeader() const { return reference; }
    void SetReferenceHeader(const AVCHDLPCMHdr& header) { reference = header; }

private:
    AVCHDLPCMHdr reference;
};

}  // namespace SPL_AVCHDLPCM
