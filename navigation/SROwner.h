#pragma once
// What the stream registry needs of the filter that owns it: the host's
// outside seeking callbacks. The filter implements it; navigation includes
// nothing of the filter.

#include "platform/Platform.h"

#include <cstdint>

namespace DMX {

class SROwner {
public:
    // Size of the position record the frame-to-position callback fills.
    static constexpr size_t kPositionRecordSize = 129;

    // Both the time-to-frame and the frame-to-position callbacks are set.
    virtual bool HasPositionCallbacks() const = 0;
    // The byte position record of the frame at a media time (100 ns): E_FAIL
    // when a callback is missing, S_OK when the host filled record, S_FALSE
    // when it refused. record holds kPositionRecordSize bytes.
    virtual HRESULT LookupPosition(int64_t mediaTime, uint8_t* record) = 0;

protected:
    SROwner() = default;
    SROwner(const SROwner&) = default;
    SROwner& operator=(const SROwner&) = default;
    ~SROwner() = default;
};

}  // namespace DMX
