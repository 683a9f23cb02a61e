/*
 * Recognises MPEG audio by finding a first header and then hopping from frame to frame by the
 * computed sizes, counting headers that agree with the one before. The mode sets how strict this
 * is: 1 lets the first frame lie anywhere but needs the full run of successors, while other values
 * want it at the very start and accept a shorter run when the data ends. Mode 0 also tolerates
 * gaps and bad headers between frames. The reference header follows the latest format seen, and
 * the resume position tells where a later attempt can start.
 */
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"

#include <algorithm>
#include <cstdint>

#include "parser/elementary/mpegaudio/AESParser.h"

namespace SPL_AES {

namespace {

constexpr uint32_t kResumeWindow = 100;
constexpr int kSuccessorsNeeded = 6;

}  // namespace

AESStreamDescriptor::AESStreamDescriptor(const AESStreamDescriptor& other)
    : SPL::BaseStreamDetector(other), reference(other.reference) {}

AESStreamDescriptor& AESStreamDescriptor::operator=(const AESStreamDescriptor& other) {
    if (&other != this) {
        Assign(other);
        reference = other.reference;
        // The position points into a buffer given to the other object or to an earlier call, so it
        // is not carried over.
        resume = nullptr;
    }
    return *this;
}

bool AESStreamDescriptor::Detect(const uint8_t* data, uint32_t length, uint32_t mode) {
    resume = nullptr;
    reference.Reset();
    if (data == nullptr) {
        return false;
    }
    // The scanner takes signed sizes, so longer input is cut to INT32_MAX, and the resume window
    // is measured from that cut.
    const int32_t size = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
    if (length > kResumeWindow) {
        resume = data + size - kResumeWindow;
    }
    AESParser scanner;
    scanner.SetBuffer(data, size);

    AESHdr current;
    const uint8_t* first = nullptr;
    // A sync pattern alone is weak evidence, so candidates are passed over until a whole header
    // parses.
    while ((first = scanner.FindNext()) != nullptr) {
        if (current.Parse(first, scanner.GetRemaining())) {
            break;
        }
    }
    if (first == nullptr) {
        return false;
    }
    reference = current;
    if (resume == nullptr) {
        resume = first;
    }
    if (mode != 1 && first != data) {
        return false;
    }

    const uint8_t* p = first;
    int count = 0;
    AESHdr next;
    for (;;) {
        // The current frame runs past the end. Mode 1 asks for a retry from the first frame; the
        // other modes accept it, even when it is the only frame.
        if (scanner.GetRemaining() < static_cast<int32_t>(current.GetFrameSize())) {
            if (mode == 1) {
                resume = first;
                return false;
            }
            SetDetected(true);
            return true;
        }
        scanner.Skip(static_cast<int32_t>(current.GetFrameSize()));
        const uint8_t* q = scanner.FindNext();
        if (q == nullptr) {
            // The data ended between frames, so a retry takes the whole buffer again. Outside mode
            // 1, one matching successor is enough.
            resume = data;
            if (mode != 1 && count >= 1) {
                SetDetected(true);
                return true;
            }
            return false;
        }
        // With a 417-byte frame the next sync must lie exactly 417 bytes on; mode 0 accepts one
        // found later.
        if (mode != 0 && q - p != static_cast<int64_t>(current.GetFrameSize())) {
            return false;
        }
        if (!next.Parse(q, scanner.GetRemaining())) {
            if (mode != 0) {
                return false;
            }
            continue;
        }
        if (!next.DiffersFrom(current)) {
            // Six matches mean seven frames when the format stays the same. A format change adds
            // nothing to the count but does not clear it.
            if (++count >= kSuccessorsNeeded) {
                SetDetected(true);
                return true;
            }
            current = next;
            p = q;
        } else {
            // A new format: measured from here on, the distance test still
            // from the last header of the old one.
            current = next;
            reference = next;
        }
    }
}

}  // namespace SPL_AES
