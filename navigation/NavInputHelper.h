#pragma once
// The navigation manager's wrapper around the input pin's NavInput: it
// remembers the byte range last requested and the bit rate at which byte
// positions read as times. Until the manager is opened (attached) it
// leaves the input alone.

#include <atomic>
#include <cstdint>

#include "navigation/NavInput.h"

namespace DMX {

class NavInputHelper {
public:
    virtual ~NavInputHelper() = default;

    // The input pin's interface (not owned; may be null).
    void SetInput(NavInput* input) { input_ = input; }
    NavInput* Input() const { return input_; }

    // Byte range [start, stop): S_FALSE when not attached, else the input's
    // Seek with both scaled to the pull reader's time scale.
    HRESULT Seek(int64_t start, int64_t stop, bool restart);
    // The input's lengths; INT64_MAX when not attached.
    int64_t GetTotalLength();
    int64_t GetAvailableLength();
    // The start position as 100 ns at the bit rate (the position itself
    // without a usable bit rate or when not attached).
    int64_t GetStartTime();
    // The available length as 100 ns at the bit rate, likewise.
    virtual int64_t GetDuration();

    int64_t StartPosition() const { return startPosition_; }
    int64_t StopPosition() const { return stopPosition_; }
    uint32_t BitRate() const { return bitRate_; }
    bool IsAttached() const { return attached_; }

protected:
    // Bytes as 100 ns at the bit rate; bytes itself below 8 bits per second.
    int64_t BytesAsTime(int64_t bytes) const;

    int64_t startPosition_ = 0;
    int64_t stopPosition_ = 0;
    std::atomic<uint32_t> bitRate_{0};
    int64_t knownLength_ = 0;
    NavInput* input_ = nullptr;
    bool attached_ = false;
};

}  // namespace DMX
