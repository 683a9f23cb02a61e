/*
 * Keeps a detector's flag and its private copy of the detected bytes. SetData and Assign both
 * store through StoreCopy, which replaces the block and its size together.
 */
#include "parser/framework/BaseStreamDetector.h"

#include <algorithm>
#include <new>

namespace SPL {

BaseStreamDetector::BaseStreamDetector(const BaseStreamDetector& other) { Assign(other); }

BaseStreamDetector& BaseStreamDetector::operator=(const BaseStreamDetector& other) {
    Assign(other);
    return *this;
}

void BaseStreamDetector::Reset() {
    FreeData();
    detected = false;
}

void BaseStreamDetector::SetData(const uint8_t* source, uint32_t size) { StoreCopy(source, size); }

void BaseStreamDetector::StoreCopy(const uint8_t* source, uint32_t size) {
    // The new block is filled before the old one goes, so a source inside the
    // current copy stays readable.
    std::unique_ptr<uint8_t[]> fresh;
    if (size != 0) {
        fresh.reset(new (std::nothrow) uint8_t[size]());
        if (fresh && source != nullptr) {
            std::copy_n(source, size, fresh.get());
        }
    }
    data = std::move(fresh);
    // The size follows the block, so after a failed allocation it is 0 and never promises bytes
    // that are not there.
    dataSize = data ? size : 0;
}

void BaseStreamDetector::FreeData() {
    data.reset();
    dataSize = 0;
}

void BaseStreamDetector::Assign(const BaseStreamDetector& other) {
    // Without this test, FreeData below would destroy the very bytes to be copied.
    if (&other == this) {
        return;
    }
    FreeData();
    detected = other.IsDetected();
    // Data held by a source that is not detected is not taken over.
    if (detected && other.dataSize != 0) {
        StoreCopy(other.data.get(), other.dataSize);
    }
}

}  // namespace SPL
