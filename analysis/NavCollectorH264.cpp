/*
 * Walks H.264 header units and lets parameter sets and SEI messages leave state behind for the
 * slice that follows: a duration, a pending coded time and a start position. The slice that begins
 * a frame uses up that state and becomes a picture; further slices of the frame add none. Once the
 * walk is over, the group turns coded times into durations.
 */
#include "analysis/NavCollectorH264.h"

#include "analysis/NavCollectionUnitTemplate.h"
#include "parser/elementary/h264/H264HdrAccessUD.h"

#include <limits>
#include <new>

namespace DMX {

namespace {

constexpr uint32_t kPayloadBufferingPeriod = 0;
constexpr uint32_t kPayloadPictureTiming = 1;

}  // namespace

NavCollectorH264::NavCollectorH264(NavGopH264* gop, const SPL_H264::H264HdrSeqParSet& sps,
                                   const SPL_H264::H264HdrPictParSet& pps)
    : gop_(gop), sps_(sps), pps_(pps), frameDuration_(sps.GetAvgTimePerFrame()) {}

int64_t NavCollectorH264::DelayTime(uint32_t dpbOutputDelay, uint32_t cpbRemovalDelay,
                                    const SPL_H264::H264HdrSeqParSet& sps) {
    if (!sps.IsValid() || sps.vui_parameters_present_flag == 0 || sps.timing_info_present_flag == 0 ||
        sps.time_scale == 0) {
        return TimeLine::kNone;
    }
    // The unsigned sum wraps and is then read as signed, so a sum of 4294967295 counts as -1 tick,
    // a time before the reference.
    const auto ticks = static_cast<int32_t>(dpbOutputDelay + cpbRemovalDelay);
    // 128 bits hold the product, which can pass 64. With 6 ticks, num_units_in_tick 1001 and
    // time_scale 60000 the result is 1001000, or 100.1 ms.
    const __int128 time = static_cast<__int128>(ticks) * sps.num_units_in_tick * 10'000'000 / sps.time_scale;
    if (time >= std::numeric_limits<int64_t>::max()) {
        return TimeLine::kNone;
    }
    if (time < std::numeric_limits<int64_t>::min()) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(time);
}

void NavCollectorH264::Collect(const NavCollection& units) {
    BeginCollect();
    slices_.Reset();
    currentDuration_ = frameDuration_;
    referenceTime_ = 0;
    pendingCodedTime_ = TimeLine::kNone;
    VisitAll(units);
    gop_->DeriveDurations();
}

void NavCollectorH264::VisitH264SeqParSet(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrSeqParSet>& unit) {
    NoteSequenceLevel(unit);
    sps_ = unit.header;
    frameDuration_ = sps_.GetAvgTimePerFrame();
}

void NavCollectorH264::VisitH264PictParSet(int64_t,
                                           const NavCollectionUnitTemplate<SPL_H264::H264HdrPictParSet>& unit) {
    NoteSequenceLevel(unit);
}

void NavCollectorH264::VisitH264AccessUD(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrAccessUD>& unit) {
    NoteSequenceLevel(unit);
}

void NavCollectorH264::VisitH264SEI(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrSEI>& unit) {
    NoteSequenceLevel(unit);
    const SPL_H264::H264HdrSEI& sei = unit.header;
    if (sei.HasPayloadType(kPayloadPictureTiming)) {
        const SPL_H264::H264PictureTiming& timing = sei.pictureTiming;
        // A usable factor wins over the delays, so such a message gives a duration but no coded
        // time. A frame duration of 333667 and a factor of 1.5 give 500500.
        if (timing.NumClockTS != 0 && timing.durationFactor != 0.0f) {
            const float duration = static_cast<float>(frameDuration_) * timing.durationFactor;
            // The float constant rounds to 2^32, and converting a float that large to 32 bits is
            // undefined, hence the test first.
            currentDuration_ = duration >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(duration);
        } else if (timing.valid != 0 && timing.cpb_removal_delay != 0) {
            const int64_t delay = DelayTime(timing.dpb_output_delay, timing.cpb_removal_delay, sps_);
            pendingCodedTime_ = TimeLine::Add(delay, referenceTime_);
        }
    }
    // This follows the timing branch so that the picture's own time, still measured from the old
    // reference, becomes the new one. From reference 0, a delay of 1001000 moves it to 1001000,
    // and later delays add to that.
    if (sei.HasPayloadType(kPayloadBufferingPeriod) && sei.bufferingPeriod.valid != 0 &&
        pendingCodedTime_ != TimeLine::kNone) {
        referenceTime_ = pendingCodedTime_;
    }
}

void NavCollectorH264::VisitH264Slice(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>& unit) {
    if (!sps_.IsValid()) {
        return;
    }
    slices_.ProcessSlice(unit.header, sps_);
    if (!slices_.IsNewFrame()) {
        // A parameter set between slices of one picture does not start the next.
        ClearPendingStart();
        return;
    }
    const int64_t order = slices_.GetPicOrderCnt();
    std::unique_ptr<NavPictureH264> picture(new (std::nothrow) NavPictureH264(unit.header, static_cast<int32_t>(order)));
    // Start, coded time and duration are taken before the null check, so a failed allocation
    // cannot pass them on to the next picture.
    const int64_t start = TakeStart(unit);
    const int64_t codedTime = pendingCodedTime_;
    pendingCodedTime_ = TimeLine::kNone;
    const uint32_t duration = currentDuration_;
    currentDuration_ = frameDuration_;
    if (picture == nullptr) {
        return;
    }
    picture->startPosition = start;
    picture->duration = duration;
    picture->codedTime = codedTime;
    picture->time = unit.timestamp;
    gop_->AddPicture(std::move(picture));
}

}  // namespace DMX
