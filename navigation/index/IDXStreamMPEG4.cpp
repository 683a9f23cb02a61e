#include "navigation/index/IDXStreamMPEG4.h"

#include <cstdlib>
#include <memory>

namespace DMX {

namespace {
constexpr uint8_t kVopI = 0;
constexpr uint8_t kVopP = 1;
constexpr uint8_t kVopB = 2;
constexpr uint8_t kVopS = 3;
constexpr int64_t kSecond = 10000000;
}  // namespace

IDXStreamMPEG4::IDXStreamMPEG4(const SPL::StreamIdentifier& streamId, const SPL_MPEG4::MPEG4HdrVidObjLayer& layer)
    : IDXStreamBase(streamId), layer_(layer), resolution_(layer.vop_time_increment_resolution) {}

void IDXStreamMPEG4::OnMPEG4VidObjLayer(int64_t, int64_t packetPosition,
                                        const SPL_MPEG4::MPEG4HdrVidObjLayer* header) {
    NotePending(packetPosition);
    if (header != nullptr && header->IsValid()) {
        layer_ = *header;
        resolution_ = header->vop_time_increment_resolution;
    }
}

void IDXStreamMPEG4::OnMPEG4VidObjPlane(int64_t, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjPlane* header,
                                        int64_t time) {
    const bool valid = header != nullptr && header->IsValid();
    if (!valid || header->vop_coding_type == kVopI) {
        Write();
    }
    // Without a valid layer the increments have no scale.
    if (!valid || resolution_ == 0) {
        return;
    }
    const auto v = static_cast<int64_t>(header->vop_time_increment);
    // The first plane of a pass is compared with itself, so it does not move the base.
    if (TimeLine::IsNone(lastIncrement_)) {
        lastIncrement_ = v;
    }
    const auto step = static_cast<int32_t>(v - lastIncrement_);
    // A jump of more than half a second is read as crossing a second: at resolution 25, 24
    // followed by 0 adds 25 to the base, and a B plane at 23 after that takes the 25 off again.
    if (std::abs(static_cast<int64_t>(step)) > static_cast<int64_t>(resolution_ / 2)) {
        // The cast comes before the minus because negating the unsigned resolution would give a
        // large positive number.
        timeBase_ += v < lastIncrement_ ? resolution_ : -static_cast<int64_t>(resolution_);
    }
    lastIncrement_ = v;
    const int64_t ticks = v + timeBase_;
    auto picture = std::make_unique<Picture>(*header, static_cast<uint32_t>(ticks));
    // At resolution 25, 30 ticks give 12000000, which is 1.2 seconds.
    picture->displayTime = ticks * kSecond / static_cast<int64_t>(resolution_);
    picture->position = TakePosition(packetPosition);
    picture->time = time;
    gop_.AddPicture(std::move(picture));
}

void IDXStreamMPEG4::Write() {
    WriteGroup(gop_, [](const PictureBase& picture, int32_t) {
        Written written;
        switch (static_cast<const Picture&>(picture).GetHeader().vop_coding_type) {
        case kVopI: written.type = IDXPictureType_I; break;
        case kVopB: written.type = IDXPictureType_B; break;
        // A sprite plane predicts like a P plane.
        case kVopP:
        case kVopS: written.type = IDXPictureType_P; break;
        default: written.stop = true; break;
        }
        return written;
    });
}

void IDXStreamMPEG4::Reset() {
    IDXStreamBase::Reset();
    gop_.Reset();
    timeBase_ = 0;
    lastIncrement_ = TimeLine::kNone;
}

}  // namespace DMX
