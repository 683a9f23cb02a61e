/*
 * Recognises a PVA stream by following its packets, each of which must start exactly where the
 * size of the one before says it ends. The first sync found has to parse as a header, and any
 * later break in the chain ends the test with false.
 */
#include "parser/containers/pva/PVAStreamDescriptor.h"

#include "parser/containers/pva/PVAParser.h"

#include <climits>

namespace SPL_PVA {

PVAStreamDescriptor::PVAStreamDescriptor(const PVAStreamDescriptor& other)
    : SPL::BaseStreamDetector(other), reference(other.reference) {}

PVAStreamDescriptor& PVAStreamDescriptor::operator=(const PVAStreamDescriptor& other) {
    if (this != &other) {
        SPL::BaseStreamDetector::operator=(other);
        reference = other.reference;
    }
    return *this;
}

bool PVAStreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
    reference.Reset();
    if (data == nullptr || size == 0) {
        return false;
    }
    PVAParser scanner;
    scanner.SetBuffer(data, static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size));
    const uint8_t* p = scanner.FindNext();
    if (p == nullptr || !reference.Parse(p, static_cast<uint32_t>(scanner.GetAvailable()))) {
        return false;
    }
    PVAHdr fresh;
    uint32_t count = 0;
    for (;;) {
        scanner.Skip(static_cast<int32_t>(reference.GetPacketSize()));
        const uint8_t* q = scanner.FindNext();
        // The distance must match exactly: after a packet of 108 bytes, a sync found 110 bytes on
        // fails.
        if (q == nullptr || static_cast<uint64_t>(q - p) != reference.GetPacketSize() ||
            !fresh.Parse(q, static_cast<uint32_t>(scanner.GetAvailable()))) {
            return false;
        }
        // A short probe can pass early: if the newest packet has 1000 bytes and 1900 remain, less
        // than two such packets are left and one follower is enough.
        if (++count > kChainCount ||
            static_cast<uint64_t>(scanner.GetRemaining()) < 2 * uint64_t{fresh.GetPacketSize()}) {
            SetDetected(true);
            return true;
        }
        // Header and start move on together, since the next distance is measured from this packet
        // with its own size.
        reference = fresh;
        p = q;
    }
}

}  // namespace SPL_PVA
