#pragma once
// One seek target in the three units of the seeking interface: media time
// (100 ns), frame number and byte position. The unit says which form the
// caller gave; ConvertUnits derives the other two from it.

#include "platform/Platform.h"

#include <cstdint>
#include <limits>

namespace DMX {

enum NavTimeUnit : uint32_t {
    NavTimeUnit_MediaTime = 0,
    NavTimeUnit_Frame = 1,
    NavTimeUnit_Byte = 2,
};

class NavSeekPosition {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    NavSeekPosition() = default;
    NavSeekPosition(const NavSeekPosition&) = default;
    NavSeekPosition& operator=(const NavSeekPosition&) = default;
    virtual ~NavSeekPosition() = default;

    // TIME_FORMAT_FRAME, TIME_FORMAT_BYTE or TIME_FORMAT_MEDIA_TIME: sets the
    // unit and its form to value. Any other format changes nothing.
    void SetFromTimeFormat(const GUID& format, int64_t value);

    // From the form of the unit, at frame duration F (100 ns) and bit rate R
    // (bits per second): the bytes per frame, then the two other forms. A
    // form whose divisor is 0 keeps its value. Results saturate at the i64
    // range; an unknown (kNone) form gives unknown forms.
    void ConvertUnits(uint32_t frameDuration, uint32_t bitRate);

    // The units differ, or the form of the unit does.
    bool operator!=(const NavSeekPosition& other) const;
    bool operator==(const NavSeekPosition& other) const { return !(*this != other); }

    uint32_t unit = NavTimeUnit_MediaTime;
    int64_t bytePosition = 0;
    int64_t time = 0;
    int64_t frameNumber = 0;
    int64_t bytesPerFrame = 0;
};

}  // namespace DMX
