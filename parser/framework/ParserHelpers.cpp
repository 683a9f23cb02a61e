#include "parser/framework/ParserHelpers.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace SPL {

namespace {

// The least of p[i] | p[i + 1] over [p, readEnd), which holds more than
// kLanes bytes: zero when two zero bytes stand together. Lane k keeps the
// least over every i = k mod kLanes seen; the last step is moved back to end
// at readEnd, so that nothing behind it is read. Written without a branch
// per byte so that the compiler makes each step a few vector operations.
template <std::ptrdiff_t kLanes>
uint8_t LeastPair(const uint8_t* p, const uint8_t* readEnd) {
    uint8_t least[kLanes];
    std::memset(least, 0xFF, sizeof least);
    const uint8_t* const last = readEnd - kLanes - 1;
    for (;; p += kLanes) {
        if (p > last) {
            p = last;
        }
        for (std::ptrdiff_t k = 0; k < kLanes; ++k) {
            const auto both = static_cast<uint8_t>(p[k] | p[k + 1]);
            least[k] = both < least[k] ? both : least[k];
        }
        if (p == last) {
            break;
        }
    }
    uint8_t all = 0xFF;
    for (const uint8_t lane : least) {
        all = lane < all ? lane : all;
    }
    return all;
}

}  // namespace

bool HasZeroPair(const uint8_t* p, const uint8_t* readEnd) {
    const std::ptrdiff_t size = readEnd - p;
    if (size > 32) {
        return LeastPair<32>(p, readEnd) == 0;
    }
    if (size > 16) {
        return LeastPair<16>(p, readEnd) == 0;
    }
    for (; readEnd - p > 1; ++p) {
        if ((p[0] | p[1]) == 0) {
            return true;
        }
    }
    return false;
}

const uint8_t* FirstPossibleStartCode(const uint8_t* p, const uint8_t* end, bool fourBytes) {
    // Every prefix begins with 00.
    const void* first = p < end ? std::memchr(p, 0x00, static_cast<size_t>(end - p)) : nullptr;
    if (first == nullptr) {
        return end;
    }
    p = SkipSpanWithoutZeroPair(static_cast<const uint8_t*>(first), end);
    if (p == end - 1) {
        return *p == 0 ? p : end;  // the last byte, the only one left untested
    }
    while (p < end) {
        const void* zero = std::memchr(p, 0x00, static_cast<size_t>(end - p));
        if (zero == nullptr) {
            return end;
        }
        p = static_cast<const uint8_t*>(zero);
        const std::ptrdiff_t left = end - p;
        if (left == 1) {
            return p;  // 00 at the end
        }
        if (p[1] != 0) {
            p += 2;  // neither p nor p + 1 begins 00 00
            continue;
        }
        if (left == 2 || p[2] == 1) {
            return p;  // 00 00 at the end, or 00 00 01
        }
        if (p[2] == 0) {
            if (fourBytes && (left == 3 || p[3] == 1)) {
                return p;  // 00 00 00 at the end, or 00 00 00 01
            }
            ++p;  // p + 1 begins 00 00
            continue;
        }
        p += 3;  // 00 00 xx with xx above 1: none of the three begins a prefix
    }
    return end;
}

int32_t CopyWithoutEmulationPrevention(const uint8_t* source, int32_t length, uint8_t* destination) {
    if (source == nullptr || destination == nullptr || length <= 0) {
        return 0;
    }
    // The last three source bytes; non-zero so nothing before the source counts.
    uint8_t b0 = 0xFF, b1 = 0xFF, b2 = 0xFF;
    int32_t written = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (b0 == 0x00 && b1 == 0x00 && b2 == 0x01) {
            return i + 1;
        }
        const uint8_t b = source[i];
        if (!(b == 0x03 && b1 == 0x00 && b2 == 0x00)) {
            destination[written++] = b;
        }
        b0 = b1;
        b1 = b2;
        b2 = b;
    }
    return length;
}

uint32_t BitWidthOf(uint32_t n) {
    // 64-bit so that the doubling cannot wrap for n above 2^31.
    uint32_t k = 1;
    uint64_t w = 2;
    while (w < n) {
        w *= 2;
        ++k;
    }
    return k;
}

int64_t Convert90kHzTo100ns(int64_t t) {
    const int64_t ticks = t / 9;
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
    if (ticks > kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (ticks < -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    return ticks * 1000;
}

}  // namespace SPL
