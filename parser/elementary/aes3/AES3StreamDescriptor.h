#pragma once
// Detects SMPTE 302M AES3 audio from the headers at its packet starts: the
// stream is confirmed at the fourth consecutive packet whose header agrees
// with the reference.

#include <cstdint>

#include "parser/elementary/aes3/AES3Hdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_AES3 {

class AES3StreamDescriptor : public SPL::BaseStreamDetector {
public:
    AES3StreamDescriptor() = default;
    AES3StreamDescriptor(const AES3StreamDescriptor& other);
    AES3StreamDescriptor& operator=(const AES3StreamDescriptor& other);
    ~AES3StreamDescriptor() override = default;

    // One packet's payload, from its start. A header of another format
    // restarts the run with it as reference; a packet whose header does not
    // parse restarts the run (the reference stays). Returns IsConfirmed.
    bool Detect(const uint8_t* data, int32_t size);
    bool IsConfirmed() const { return confirmations > 3; }

    // Also clears the run.
    void Reset() override;

    const AES3Hdr& GetReferenceHeader() const { return reference; }

private:
    AES3Hdr reference;
    int32_t confirmations = 0;
};

}  // namespace SPL_AES3
