#pragma once
// What the seeking object needs of the navigation manager that owns it.

#include <cstdint>

#include "platform/Platform.h"

namespace DMX {

class NavSeekHost {
public:
    // The source is open for navigation; until then the queries answer S_FALSE.
    virtual bool IsOpened() const = 0;
    // The source is still being written: stops read as "to the end".
    virtual bool IsGrowing() const = 0;
    // The source's duration in 100 ns (may re-analyse a grown source).
    virtual int64_t GetDuration() = 0;
    // The byte position last sought, as 100 ns at the source's bit rate.
    virtual int64_t GetStartTime() = 0;
    virtual int64_t GetAvailableLength() = 0;
    // start and stop in the seeking object's current time format.
    virtual HRESULT SetPositions(int64_t start, int64_t stop, double rate) = 0;
    // The playback rate: kept by the host and handed to the output pins.
    virtual void SetRate(double rate) = 0;
    virtual double GetPlaybackRate() const = 0;

protected:
    ~NavSeekHost() = default;
};

}  // namespace DMX
