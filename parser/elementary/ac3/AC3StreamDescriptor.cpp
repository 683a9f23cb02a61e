/*
 * Looks for a first sync frame whose header parses, then hops from frame to frame by the coded
 * frame size and compares each header with the one before it. The reference header moves along
 * with every hop that does not end the search, and the resume pointer follows the latest
 * candidate.
 */
#include "parser/elementary/ac3/AC3StreamDescriptor.h"

#include <algorithm>
#include <cstdint>

#include "parser/elementary/ac3/AC3Parser.h"

namespace SPL_AC3 {

namespace {

constexpr int32_t kResumeWindow = 100;
constexpr int kSuccessorsNeeded = 6;

}  // namespace

AC3StreamDescriptor::AC3StreamDescriptor(const AC3StreamDescriptor& other)
    : SPL::BaseStreamDetector(other), reference(other.reference) {}

AC3StreamDescriptor& AC3StreamDescriptor::operator=(const AC3StreamDescriptor& other) {
    if (&other != this) {
        Assign(other);
        reference = other.reference;
        // The other object's position points into a buffer given to that object's Detect, so this
        // one starts without any.
        resume = nullptr;
    }
    return *this;
}

bool AC3StreamDescriptor::Detect(const uint8_t* data, uint32_t length, uint8_t strict) {
    resume = data;
    if (data == nullptr) {
        return false;
    }
    const int32_t size = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
    // Holds until a successor frame is found: with 1000 bytes at hand it is offset 900, with 80
    // bytes offset 0.
    if (size > kResumeWindow) {
        resume = data + size - kResumeWindow;
    }
    AC3Parser scanner;
    scanner.SetBuffer(data, size);

    const uint8_t* p = nullptr;
    while ((p = scanner.FindNext()) != nullptr) {
        if (reference.Parse(p, scanner.GetRemaining())) {
            break;
        }
    }
    if (p == nullptr) {
        return false;
    }
    scanner.Skip(reference.GetFrameSize());
    const uint8_t* q = scanner.FindNext();
    if (q == nullptr) {
        return false;
    }
    int count = 0;
    AC3Hdr next;
    for (;;) {
        resume = q;
        if (strict && q - p != reference.GetFrameSize()) {
            return false;
        }
        if (!next.Parse(q, scanner.GetRemaining())) {
            return false;
        }
        if (!next.DiffersFrom(reference)) {
            // The count is not restarted by a differing frame in the tolerant mode. With 768-byte
            // frames, fewer than 1536 bytes remaining accepts the first agreeing frame.
            if (++count >= kSuccessorsNeeded ||
                scanner.GetRemaining() < 2 * static_cast<int32_t>(reference.GetFrameSize())) {
                SetDetected(true);
                return true;
            }
        } else if (strict) {
            return false;
        }
        reference = next;
        p = q;
        scanner.Skip(reference.GetFrameSize());
        q = scanner.FindNext();
        if (q == nullptr) {
            return false;
        }
    }
}

}  // namespace SPL_AC3
