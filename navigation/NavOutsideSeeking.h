#pragma once
// The host's outside seeking callbacks as navigation sees them: the
// filter's IMPEGSplitterSeeking part implements this, and stream records
// reach it through the stream registry.

#include <cstdint>

#include "platform/Platform.h"

namespace DMX {

// Bytes of the record handed to the frame-to-position callback.
inline constexpr size_t kOutsidePositionRecordSize = 129;
// Offset of the frame's i64 byte position inside that record.
inline constexpr size_t kOutsidePositionByteOffset = 24;

class NavOutsideSeeking {
public:
    // True when both the time-to-frame and the frame-to-position callback are set.
    virtual bool HasPositionCallbacks() const = 0;
    // Fills record (kOutsidePositionRecordSize bytes) for the frame at time
    // (100 ns): S_OK when the host filled it, S_FALSE when it declined,
    // E_FAIL when a callback is missing.
    virtual HRESULT LookupPosition(int64_t time, uint8_t* record) = 0;
    // The host's duration in 100 ns; INT64_MAX when none is known.
    virtual int64_t GetExternalDuration() = 0;

protected:
    ~NavOutsideSeeking() = default;
};

}  // namespace DMX
