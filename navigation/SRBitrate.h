#pragma once
// The arithmetic the bit-rate estimates share. Rates are bits per second;
// times 100-ns counts, kNone (the largest 64-bit value) meaning unknown.

#include "parser/framework/PairTimePosition.h"

#include <cstdint>

namespace DMX::SRBitrate {

// A declared rate at or above this is not believed.
constexpr uint32_t kImplausibleRate = 104857200;
// What stands in for an implausible rate when nothing was measured.
constexpr uint32_t kFallbackRate = 3000;
// A bit-rate field the counting analysers filled: the measured field holds
// the rate.
constexpr uint32_t kCountedRate = 0xFFFFFFFF;
// An audio stream's rate when nothing else is known.
constexpr uint32_t kAudioFallbackRate = 100000;

// length x 8 bits over the span from first to last, as a double; 1.0 when
// either time is unknown, the span is not positive or the result is not.
double MeasuredRate(int64_t length, int64_t first, int64_t last);
// max(a, b) / min(a, b) - 1.0; infinite when either is not positive.
double Deviation(double a, double b);
// A rate used: truncated to an integer, saturated at the u32 range.
uint32_t Use(double rate);
uint32_t SaturateRate(uint64_t rate);
// The rate an audio stream's estimate chooses: the bit-rate field, or the
// measured field for a counted stream; 0 becomes kAudioFallbackRate.
uint32_t AudioRate(uint32_t bitRate, uint32_t measured);
// What a stream's bit-rate field counts for in the source's sum: the field,
// or for a counted stream the rate its estimate chose.
uint32_t CountedRate(uint32_t bitRate, uint32_t measured);
// (last position - first position) x 80,000,000 / (last time - first time),
// saturated; 0 unless both spans are positive.
uint32_t ClockSampleRate(const SPL::PairTimePosition& first, const SPL::PairTimePosition& last);
// |rate / reference - 1| < tolerance.
bool Within(uint32_t rate, uint32_t reference, double tolerance);

}  // namespace DMX::SRBitrate
