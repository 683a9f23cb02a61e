#pragma once
// The navigation settings the stream registry's root holds for the
// navigation manager, the analysers, the calculators and the scan
// processor. Two are copies of filter parameters, written when those are
// committed: the always-PTS-navigation flag and the H.264 slice test.

#include <cstdint>
#include <limits>

namespace DMX {

struct SRRootSettings {
    uint8_t timestampsUsable = 0;
    uint8_t alwaysPTSNavigation = 0;
    uint32_t streamType = 0;
    uint32_t bitRate = 0;
    uint32_t seekMethod = 1;
    uint8_t nextGroupStepping = 0;
    uint8_t fastPlay = 0;
    double playbackRate = 1.0;
    // 1 lets any I or SI slice start an H.264 group of pictures, 0 only an IDR slice.
    uint8_t h264SliceTest = 1;
    int64_t duration = std::numeric_limits<int64_t>::max();

    // Every flag but the H.264 slice test to 0, stream type and bit rate 0,
    // seek method 1, playback rate 1.0, duration unknown.
    void Reset() {
        const uint8_t sliceTest = h264SliceTest;
        *this = SRRootSettings{};
        h264SliceTest = sliceTest;
    }
};

}  // namespace DMX
