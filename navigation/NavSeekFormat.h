#pragma once
// The time formats of the seeking object and the conversions between them:
// media time (100 ns), frames (at the frame duration) and bytes (at the
// source's bit rate). No lock: the seeking object locks around it.

#include <atomic>
#include <cstdint>

#include "platform/DShow.h"

namespace DMX {

class NavSeekFormat {
public:
    static constexpr uint32_t kDefaultFrameDuration = 333333;

    explicit NavSeekFormat(const GUID& format) : timeFormat(format) {}
    virtual ~NavSeekFormat() = default;

    // E_POINTER for null; else media time.
    HRESULT QueryPreferredFormat(GUID* format) const;
    // E_POINTER for null; S_OK for media time, frames and bytes; else S_FALSE.
    HRESULT IsFormatSupported(const GUID* format) const;
    // E_POINTER for null; E_INVALIDARG (nothing changed) for another format.
    HRESULT SetTimeFormat(const GUID* format);
    // E_POINTER for null; S_OK when format is the current one, else S_FALSE.
    HRESULT IsUsingTimeFormat(const GUID* format) const;
    HRESULT GetTimeFormat(GUID* format) const;
    // source in sourceFormat into *target in targetFormat (null: the current
    // format). Wide arithmetic saturated at the i64 range; INT64_MAX (no
    // position) stays INT64_MAX. E_INVALIDARG for a pair that needs a zero
    // bit rate or frame duration, or an unknown format.
    HRESULT ConvertTimeFormat(int64_t* target, const GUID* targetFormat, int64_t source,
                              const GUID* sourceFormat) const;
    // value between media time and the current format; 0 when it cannot be converted.
    int64_t FromMediaTime(int64_t value) const;
    int64_t ToMediaTime(int64_t value) const;

    // Written by the navigation manager, read under the filter lock.
    std::atomic<uint32_t> bitRate{0};
    std::atomic<uint32_t> frameDuration{kDefaultFrameDuration};
    GUID timeFormat;
};

}  // namespace DMX
