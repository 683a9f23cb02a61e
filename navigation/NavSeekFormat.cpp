/*
 * Converts positions between media time, frames and bytes, and holds the format the caller has
 * chosen. The chosen format also stands in for a null format in ConvertTimeFormat, which
 * FromMediaTime and ToMediaTime wrap for the current format. Conversions between frames and bytes
 * take one 128-bit step; the others go through llMulDiv.
 */
#include "navigation/NavSeekFormat.h"

#include <limits>

#include "platform/dshow/MulDiv.h"

namespace DMX {

namespace {

// Bytes to media time: 8 bits x 10^7 units per second.
constexpr int64_t kByteTimeScale = 80'000'000;
constexpr int64_t kNoPosition = std::numeric_limits<int64_t>::max();

bool IsKnown(const GUID& format) {
    return IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME) || IsEqualGUID(format, TIME_FORMAT_FRAME) ||
           IsEqualGUID(format, TIME_FORMAT_BYTE);
}

// product / divisor (divisor > 0), truncated toward zero, saturated at the
// i64 range. Products of an i64 and two u32 values fit 128 bits.
int64_t WideMulDiv(__int128 product, __int128 divisor) {
    const __int128 q = product / divisor;
    if (q > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (q < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(q);
}

}  // namespace

HRESULT NavSeekFormat::QueryPreferredFormat(GUID* format) const {
    if (format == nullptr) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT NavSeekFormat::IsFormatSupported(const GUID* format) const {
    if (format == nullptr) return E_POINTER;
    return IsKnown(*format) ? S_OK : S_FALSE;
}

HRESULT NavSeekFormat::SetTimeFormat(const GUID* format) {
    if (format == nullptr) return E_POINTER;
    if (!IsKnown(*format)) return E_INVALIDARG;
    timeFormat = *format;
    return S_OK;
}

HRESULT NavSeekFormat::IsUsingTimeFormat(const GUID* format) const {
    if (format == nullptr) return E_POINTER;
    return IsEqualGUID(*format, timeFormat) ? S_OK : S_FALSE;
}

HRESULT NavSeekFormat::GetTimeFormat(GUID* format) const {
    if (format == nullptr) return E_POINTER;
    *format = timeFormat;
    return S_OK;
}

HRESULT NavSeekFormat::ConvertTimeFormat(int64_t* target, const GUID* targetFormat, int64_t source,
                                         const GUID* sourceFormat) const {
    if (target == nullptr) return E_POINTER;
    const GUID& to = targetFormat != nullptr ? *targetFormat : timeFormat;
    const GUID& from = sourceFormat != nullptr ? *sourceFormat : timeFormat;
    // Equal formats are settled before any rate is needed, so bytes to bytes works with a bit rate
    // of 0.
    if (IsEqualGUID(to, from)) {
        *target = source;
        return S_OK;
    }
    if (!IsKnown(to) || !IsKnown(from)) return E_INVALIDARG;
    // Both atomics are read once, so the value tested for zero below is the one divided by.
    const int64_t f = frameDuration;
    const int64_t r = bitRate;
    const bool toTime = IsEqualGUID(to, TIME_FORMAT_MEDIA_TIME);
    const bool toFrame = IsEqualGUID(to, TIME_FORMAT_FRAME);
    const bool fromTime = IsEqualGUID(from, TIME_FORMAT_MEDIA_TIME);
    const bool fromFrame = IsEqualGUID(from, TIME_FORMAT_FRAME);
    int64_t result = 0;
    if (toTime && fromFrame) {
        result = llMulDiv(f, source, 1, 0);
    } else if (toFrame && fromTime) {
        if (f == 0) return E_INVALIDARG;
        // Adding half a frame rounds to the nearest frame: at 333333 per frame, time 500000 gives
        // 666666 / 333333 = 2, while 499999 gives 1.
        result = llMulDiv(source, 1, f, f / 2);
    } else if (!toTime && !toFrame) {  // bytes
        // From frames in one wide step: the media time between may not fit.
        result = fromFrame ? WideMulDiv(static_cast<__int128>(source) * f * r, kByteTimeScale)
                           : llMulDiv(source, r, kByteTimeScale, 0);
    } else if (toFrame) {  // from bytes
        if (r == 0 || f == 0) return E_INVALIDARG;
        // This direction truncates: 1,000,000 bytes at 8,000,000 bit/s last 10,000,000 units,
        // which at 333333 per frame is 30.00003, so frame 30.
        result = WideMulDiv(static_cast<__int128>(source) * kByteTimeScale, static_cast<__int128>(r) * f);
    } else {  // media time from bytes
        if (r == 0) return E_INVALIDARG;
        result = llMulDiv(source, kByteTimeScale, r, 0);
    }
    // "No position" passes through every format unchanged.
    *target = source == kNoPosition ? kNoPosition : result;
    return S_OK;
}

int64_t NavSeekFormat::FromMediaTime(int64_t value) const {
    int64_t out = 0;
    // A failed conversion and a true position of 0 look the same to the caller.
    return ConvertTimeFormat(&out, &timeFormat, value, &TIME_FORMAT_MEDIA_TIME) == S_OK ? out : 0;
}

int64_t NavSeekFormat::ToMediaTime(int64_t value) const {
    int64_t out = 0;
    return ConvertTimeFormat(&out, &TIME_FORMAT_MEDIA_TIME, value, &timeFormat) == S_OK ? out : 0;
}

}  // namespace DMX
