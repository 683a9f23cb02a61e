#pragma once
// Stateless helpers shared by header parsers of several formats.

#include <cstddef>
#include <cstdint>

namespace SPL {

// Copies source to destination, dropping the 03 of every 00 00 03, and stops
// at a start-code prefix: when the three bytes before the current one were
// 00 00 01 it returns the bytes read, the current one included but not
// written. Otherwise returns length. destination must hold length bytes.
int32_t CopyWithoutEmulationPrevention(const uint8_t* source, int32_t length, uint8_t* destination);

// The first position in [p, end) whose bytes up to end agree with the start
// of a start-code prefix, 00 00 01 (or, with fourBytes, also 00 00 00 01):
// where a start code may begin once more bytes follow end; end when none.
const uint8_t* FirstPossibleStartCode(const uint8_t* p, const uint8_t* end, bool fourBytes);

// True when two zero bytes stand together somewhere in [p, readEnd): one
// pass over the span, many bytes per step.
bool HasZeroPair(const uint8_t* p, const uint8_t* readEnd);

// The span SkipSpanWithoutZeroPair tests at once.
inline constexpr std::ptrdiff_t kZeroPairSpan = 256;

// Where a search for 00 00 from the zero byte at p goes on, the bytes up to
// readEnd being readable: p when it begins one or the next 256 positions
// may, else the position behind them (readEnd - 1 at most). Coded data
// holds zero bytes often and 00 00 seldom: one pass over the span spares a
// test at each of its zero bytes.
inline const uint8_t* SkipSpanWithoutZeroPair(const uint8_t* p, const uint8_t* readEnd) {
    if (readEnd - p < 2 || p[1] == 0) {
        return p;  // a pair begins right here (headers): no span to pass
    }
    const uint8_t* spanEnd = readEnd - p > kZeroPairSpan + 1 ? p + kZeroPairSpan + 1 : readEnd;
    return HasZeroPair(p, spanEnd) ? p : spanEnd - 1;
}

// Bits needed to code values below n: 1 for n below 3, else the smallest k
// with 2^k >= n.
uint32_t BitWidthOf(uint32_t n);

// (t / 9, truncated toward zero) x 1000: a multiple of 1000, unlike the
// rounded t x 2000 / 18 used for PES time stamps. Saturates at the 64-bit
// range for values whose result does not fit.
int64_t Convert90kHzTo100ns(int64_t t);

}  // namespace SPL
