#include "parser/elementary/ves/VESParser.h"

#include "parser/framework/ParserHelpers.h"

#include <cstring>

namespace SPL_VES {

namespace {

// FindNextStartCode tests a position only while more than this many bytes
// remain from it: a start code with its value byte.
constexpr uint32_t kStartCodeTail = 3;

bool IsPrefix(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

}  // namespace

VESParser::VESParser(uint32_t minimumRemaining) : SPL::BaseParserSimple(kStep, minimumRemaining) {}

bool VESParser::IsSync(const uint8_t* p) { return IsPrefix(p); }

const uint8_t* VESParser::NextCandidate(const uint8_t* p, const uint8_t* end) {
    if (GetMinimumRemaining() < 2) {
        return p;
    }
    // A start code begins with two zero bytes, which coded data seldom holds:
    // the search runs from zero byte to zero byte, after the first one a
    // span without 00 00 passed at once. The bytes up to end + 1 exist.
    const void* first = p < end ? std::memchr(p, 0x00, static_cast<size_t>(end - p)) : nullptr;
    if (first == nullptr) {
        return end;
    }
    p = SPL::SkipSpanWithoutZeroPair(static_cast<const uint8_t*>(first), end + 2);
    while (p < end) {
        const void* zero = std::memchr(p, 0x00, static_cast<size_t>(end - p));
        if (zero == nullptr) {
            return end;
        }
        p = static_cast<const uint8_t*>(zero);
        if (p[1] != 0) {
            p += 2;  // neither p nor p + 1 begins 00 00
        } else if (p[2] == 1) {
            return p;
        } else {
            ++p;
        }
    }
    return end;
}

const uint8_t* VESParser::FindNextStartCode(bool* complete) {
    if (complete != nullptr) {
        *complete = data_ == nullptr;
    }
    if (data_ == nullptr) {
        return nullptr;
    }
    uint32_t offset = position_;
    while (offset < size_ && size_ - offset > kStartCodeTail) {
        if (IsSync(data_ + offset)) {
            position_ = offset + 4;
            return data_ + offset;
        }
        ++offset;
    }
    if (size_ >= 4 && position_ < size_ - 4) {
        position_ = size_ - 4;
    }
    if (complete != nullptr) {
        *complete = !EndsInPartialStartCode();
    }
    return nullptr;
}

bool VESParser::EndsInPartialStartCode() const {
    if (size_ == 0) {
        return false;
    }
    if (data_[size_ - 1] == 0) {
        return true;
    }
    return size_ >= 3 && IsPrefix(data_ + size_ - 3);
}

}  // namespace SPL_VES
