#pragma once
// A byte position in the source coupled with a clock time (100 ns units).
// Either member may be unknown; the pair counts only when both are known.

#include <cstdint>
#include <limits>

namespace SPL {

class PairTimePosition {
public:
    static constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();

    // Users read and write the two members directly.
    int64_t position = kUnset;
    int64_t time = kUnset;

    PairTimePosition() = default;
    PairTimePosition(const PairTimePosition&) = default;
    PairTimePosition& operator=(const PairTimePosition&) = default;
    virtual ~PairTimePosition() = default;

    void Clear() {
        position = kUnset;
        time = kUnset;
    }
    bool IsSet() const { return position != kUnset && time != kUnset; }
};

}  // namespace SPL
