#pragma once
// The measured bit rate of the counting analysers: frames per second times
// the bytes per counted frame, in bits. An unknown rate (no frame counted, no
// bytes, 0 frames per second) gives the analyser's fallback; a rate beyond 32
// bits stops at 0xFFFFFFFE (0xFFFFFFFF marks a counted rate elsewhere).

#include <cstdint>

namespace DMX {

class NavMeasuredRate {
public:
    static constexpr uint32_t kLargest = 0xFFFFFFFEu;

    static uint32_t FromFrames(uint32_t fps, int64_t bytes, uint64_t count, uint32_t fallback) {
        if (fps == 0 || bytes <= 0 || count == 0) {
            return fallback;
        }
        return Clamp(static_cast<double>(fps) * (static_cast<double>(bytes) * 8.0 / static_cast<double>(count)));
    }
    // bits per second of bytes over duration (100 ns).
    static uint32_t FromDuration(int64_t bytes, int64_t duration, uint32_t fallback) {
        if (bytes <= 0 || duration <= 0) {
            return fallback;
        }
        return Clamp(static_cast<double>(bytes) * 8.0 * 10'000'000.0 / static_cast<double>(duration));
    }
    // Truncation of rate, kept within [0, kLargest].
    static uint32_t Clamp(double rate) {
        if (!(rate > 0.0)) {
            return 0;
        }
        if (rate >= static_cast<double>(kLargest)) {
            return kLargest;
        }
        return static_cast<uint32_t>(rate);
    }
};

}  // namespace DMX
