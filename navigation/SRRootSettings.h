#pragma once
// The navigation settings kept in the stream registry and shared by the
// navigation manager, the analysers, the calculators and the scan processor.

#include <cstdint>
#include <limits>

namespace DMX {

// How the calculators search a seek target.
enum NavSeekMethod : uint32_t {
    NavSeekMethod_Position = 0,    // the target's byte form among the recorded units
    NavSeekMethod_Timestamps = 1,  // the target's time among the units with a PES timestamp
    NavSeekMethod_TimeCodes = 2,   // MPEG group-of-pictures time codes
};

struct SRRootSettings {
    // 1 when the source is a multiplex whose PES timestamps serve navigation.
    uint8_t timestampsUsable = 0;
    // "Always PTS navigation", copied in when that parameter is committed.
    uint8_t alwaysPTSNavigation = 0;
    // The source's ZM_COMMON::_tStreamType.
    uint32_t streamType = 0;
    // The source's overall bits per second; 0 until computed.
    uint32_t bitRate = 0;
    uint32_t seekMethod = NavSeekMethod_Timestamps;
    uint8_t nextGroupStepping = 0;
    // The magnitude of the playback rate last set exceeds 3.5.
    uint8_t fastPlay = 0;
    double playbackRate = 1.0;
    // 1: any I or SI slice starts an H.264 group of pictures; 0: only an IDR
    // slice. "Disable IDR search", copied in when committed; a reset keeps it.
    uint8_t h264SliceTest = 1;
    // The source duration an index gives (100 ns), the largest value when none.
    int64_t duration = std::numeric_limits<int64_t>::max();
    // The source's bytes, the largest value while unknown; a host's lookup
    // naming a position at or past it is refused.
    int64_t sourceLength = std::numeric_limits<int64_t>::max();

    // Every field to its start value but the H.264 slice test.
    void Reset() {
        const uint8_t sliceTest = h264SliceTest;
        *this = SRRootSettings();
        h264SliceTest = sliceTest;
    }
};

}  // namespace DMX
