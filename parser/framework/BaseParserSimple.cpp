/*
 * Searches a buffer for sync positions: SetBuffer installs the bytes, then repeated FindNext calls
 * return one hit at a time, with position_ carrying the resume point between them. The derived
 * format's IsSync decides at each position that NextCandidate offers. A search that runs out of
 * bytes leaves position_ where testing stopped.
 */
#include "parser/framework/BaseParserSimple.h"

#include <algorithm>
#include <cstring>

namespace SPL {

BaseParserSimple::BaseParserSimple(uint32_t step, uint32_t minimumRemaining)
    : minimumRemaining_(minimumRemaining), step_(step) {}

// Leaves endOfInput_ as it was, unlike Reset.
void BaseParserSimple::SetBuffer(const uint8_t* data, int32_t size) {
    data_ = data;
    size_ = (data != nullptr && size > 0) ? static_cast<uint32_t>(size) : 0;
    position_ = 0;
}

void BaseParserSimple::Reset() {
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    endOfInput_ = false;
}

const uint8_t* BaseParserSimple::Hit(const uint8_t* p) {
    position_ = static_cast<uint32_t>(p - data_) + step_;
    return p;
}

const uint8_t* BaseParserSimple::FindNext() {
    // Signed 64-bit, because a hit near the end can put position_ past size_.
    int64_t remaining = static_cast<int64_t>(size_) - position_;
    if (remaining <= 0) {
        return nullptr;
    }
    const uint8_t* p = data_ + position_;
    const int64_t minimum = minimumRemaining_;
    if (remaining > minimum) {
        // With 10 bytes and a minimum of 3, offsets 0 to 6 are tested here; 7 to 9 are tested only
        // at the end of input.
        const uint8_t* end = p + (remaining - minimum);
        while (p < end) {
            p = NextCandidate(p, end);
            if (p >= end) {
                p = end;
                break;
            }
            if (IsSync(p)) {
                return Hit(p);
            }
            ++p;
        }
        remaining = minimum;
    }
    if (endOfInput_) {
        while (remaining > 0) {
            if (IsSyncInTail(p, static_cast<int32_t>(remaining))) {
                return Hit(p);
            }
            --remaining;
            ++p;
        }
    }
    position_ = static_cast<uint32_t>(size_ - remaining);
    return nullptr;
}

const uint8_t* BaseParserSimple::NextCandidate(const uint8_t* p, const uint8_t*) { return p; }

const uint8_t* BaseParserSimple::NextTailCandidate(const uint8_t* p, const uint8_t*) const { return p; }

bool BaseParserSimple::IsSyncInTail(const uint8_t* p, int32_t available) {
    // Zeroed on every call, so bytes of an earlier tail never follow the copied ones.
    tail_.assign(static_cast<size_t>(minimumRemaining_) + 1, 0);
    std::memcpy(tail_.data(), p, static_cast<size_t>(std::min<int64_t>(available, minimumRemaining_ + int64_t{1})));
    return IsSync(tail_.data());
}


}  // namespace SPL
