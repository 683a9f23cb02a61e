/*
 * Turns byte counts and 100-ns time spans into bit rates, compares rates and picks the rate a
 * stream counts for. The functions keep no state, and unusable input gives a fixed result instead
 * of a division by zero.
 */
#include "navigation/SRBitrate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DMX::SRBitrate {

namespace {
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
constexpr double kUnitsPerSecond = 10'000'000.0;
constexpr uint32_t kMaxRate = std::numeric_limits<uint32_t>::max();
__extension__ using Int128 = __int128;
}  // namespace

double MeasuredRate(int64_t length, int64_t first, int64_t last) {
    if (first == kNone || last == kNone || last <= first) {
        return 1.0;
    }
    // Subtracting in 128 bits keeps a large span from overflowing. 1,250,000 bytes over 10,000,000
    // units last 1 second and give 10,000,000 bits per second.
    const double seconds = static_cast<double>(static_cast<Int128>(last) - first) / kUnitsPerSecond;
    const double rate = static_cast<double>(length) * 8.0 / seconds;
    return rate > 0.0 ? rate : 1.0;
}

double Deviation(double a, double b) {
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    if (!(low > 0.0)) {
        return std::numeric_limits<double>::infinity();
    }
    return high / low - 1.0;
}

uint32_t Use(double rate) {
    // Written as a negation so that NaN also ends here and never reaches the cast.
    if (!(rate > 0.0)) {
        return 0;
    }
    if (rate >= static_cast<double>(kMaxRate)) {
        return kMaxRate;
    }
    return static_cast<uint32_t>(rate);
}

uint32_t SaturateRate(uint64_t rate) {
    return rate > kMaxRate ? kMaxRate : static_cast<uint32_t>(rate);
}

uint32_t AudioRate(uint32_t bitRate, uint32_t measured) {
    const uint32_t rate = bitRate == kCountedRate ? measured : bitRate;
    return rate != 0 ? rate : kAudioFallbackRate;
}

uint32_t CountedRate(uint32_t bitRate, uint32_t measured) {
    // A field of 0 stays 0 here; the audio fallback applies only to a counted stream that measured
    // 0.
    return bitRate == kCountedRate ? AudioRate(bitRate, measured) : bitRate;
}

uint32_t ClockSampleRate(const SPL::PairTimePosition& first, const SPL::PairTimePosition& last) {
    const Int128 bytes = static_cast<Int128>(last.position) - first.position;
    const Int128 span = static_cast<Int128>(last.time) - first.time;
    if (bytes <= 0 || span <= 0) {
        return 0;
    }
    // Multiplying before dividing keeps the precision: 125,000 bytes over 5,000,000 units give
    // 2,000,000.
    const Int128 rate = bytes * 80'000'000 / span;
    return rate > kMaxRate ? kMaxRate : static_cast<uint32_t>(rate);
}

bool Within(uint32_t rate, uint32_t reference, double tolerance) {
    if (reference == 0) {
        return false;
    }
    return std::fabs(static_cast<double>(rate) / reference - 1.0) < tolerance;
}

}  // namespace DMX::SRBitrate
