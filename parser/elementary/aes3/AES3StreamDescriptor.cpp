/*
 * Counts agreeing packet headers in a row against a reference that follows the latest format.
 */
#include "parser/elementary/aes3/AES3StreamDescriptor.h"

namespace SPL_AES3 {

AES3StreamDescriptor::AES3StreamDescriptor(const AES3StreamDescriptor& other)
    : SPL::BaseStreamDetector(other), reference(other.reference) {}

AES3StreamDescriptor& AES3StreamDescriptor::operator=(const AES3StreamDescriptor& other) {
    if (&other != this) {
        Assign(other);
        reference = other.reference;
    }
    return *this;
}

void AES3StreamDescriptor::Reset() {
    confirmations = 0;
    SPL::BaseStreamDetector::Reset();
}

bool AES3StreamDescriptor::Detect(const uint8_t* data, int32_t size) {
    AES3Hdr header;
    if (!header.Parse(data, size)) {
        Reset();
        return false;
    }
    // An invalid reference always differs, so the first good header becomes the reference and then
    // counts as the first confirmation.
    if (header.DiffersFrom(reference)) {
        reference = header;
        confirmations = 0;
    }
    // Stops at 4, enough for IsConfirmed, so a long stream cannot overflow the counter.
    if (confirmations <= 3) {
        ++confirmations;
    }
    return IsConfirmed();
}

}  // namespace SPL_AES3
