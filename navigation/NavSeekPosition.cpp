/*
 * Holds a position in the unit it was given in and derives the other two from it.
 * SetFromTimeFormat records the unit and its value, and ConvertUnits must follow it, since the
 * unit decides which field is the source. The comparison looks only at the field that the unit
 * names.
 */
#include "navigation/NavSeekPosition.h"

#include "platform/DShow.h"
#include "platform/dshow/MulDiv.h"

namespace DMX {

namespace {

constexpr int64_t kUnitsPerSecond = 10'000'000;
// Bytes to time: x 8 bits x 10^7 units per second.
constexpr int64_t kByteTimeScale = 80'000'000;

// a x b / c on a 128-bit intermediate, truncated, saturated at the i64 range.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    return llMulDiv(a, b, c, 0);
}

}  // namespace

void NavSeekPosition::SetFromTimeFormat(const GUID& format, int64_t value) {
    // A format other than these three leaves the unit and value as they were.
    if (IsEqualGUID(format, TIME_FORMAT_FRAME)) {
        unit = NavTimeUnit_Frame;
        frameNumber = value;
    } else if (IsEqualGUID(format, TIME_FORMAT_BYTE)) {
        unit = NavTimeUnit_Byte;
        bytePosition = value;
    } else if (IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME)) {
        unit = NavTimeUnit_MediaTime;
        time = value;
    }
}

void NavSeekPosition::ConvertUnits(uint32_t frameDuration, uint32_t bitRate) {
    // At most 2^32 x 2^32 / 8 / 10^7: well inside i64.
    bytesPerFrame = static_cast<int64_t>(bitRate * 0.125 * frameDuration / static_cast<double>(kUnitsPerSecond));
    switch (unit) {
    case NavTimeUnit_MediaTime:
        if (time == kNone) {
            bytePosition = kNone;
            frameNumber = kNone;
            break;
        }
        bytePosition = MulDiv(bitRate, time, kByteTimeScale);
        // The frame is truncated, not rounded: time 500000 at 333333 per frame gives frame 1. A
        // zero duration leaves frameNumber unchanged.
        if (frameDuration != 0) {
            frameNumber = time / frameDuration;
        }
        break;
    case NavTimeUnit_Frame:
        if (frameNumber == kNone) {
            bytePosition = kNone;
            time = kNone;
            break;
        }
        // bytesPerFrame is already truncated: 8,000,000 bit/s at 333333 gives 33333, so frame 30
        // starts at byte 999990.
        bytePosition = MulDiv(frameNumber, bytesPerFrame, 1);
        time = MulDiv(frameDuration, frameNumber, 1);
        break;
    case NavTimeUnit_Byte:
        if (bytePosition == kNone) {
            time = kNone;
            frameNumber = kNone;
            break;
        }
        if (bitRate != 0) {
            time = MulDiv(bytePosition, kByteTimeScale, bitRate);
        }
        // bytesPerFrame is 0 when a frame holds less than one byte, so it needs its own test
        // before the division.
        if (bytesPerFrame != 0) {
            frameNumber = bytePosition / bytesPerFrame;
        }
        break;
    default:
        break;
    }
}

bool NavSeekPosition::operator!=(const NavSeekPosition& other) const {
    // Positions in different units count as different, even where they would convert to the same
    // place.
    if (unit != other.unit) {
        return true;
    }
    switch (unit) {
    case NavTimeUnit_MediaTime:
        return time != other.time;
    case NavTimeUnit_Frame:
        return frameNumber != other.frameNumber;
    case NavTimeUnit_Byte:
        return bytePosition != other.bytePosition;
    default:
        return false;
    }
}

}  // namespace DMX
