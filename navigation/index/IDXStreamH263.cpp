/*
 * Collects H.263 pictures into a group and turns each finished group into index entries. An intra
 * picture, an invalid header or the end of data finishes the group collected so far, before a new
 * picture is added. The unwrapped temporal reference runs on across groups until Reset.
 */
#include "navigation/index/IDXStreamH263.h"

#include <cstdint>
#include <memory>

namespace DMX {

namespace {
constexpr int64_t kWrap = 256;
// A fall of the temporal reference larger than this is a wrap, not a
// picture shown before the one decoded last.
constexpr int64_t kWrapThreshold = 128;
}  // namespace

void IDXStreamH263::OnH263Picture(int64_t, int64_t packetPosition, const SPL_H263::H263HdrPicture* header, int64_t) {
    const bool valid = header != nullptr && header->IsValid();
    if (!valid || header->pictureType == SPL_H263::H263HdrPicture::kPictureI) {
        Finish();
        counter_ = 0;
    }
    if (!valid) {
        return;
    }
    if (unwrapped_ < 0) {
        unwrapped_ = header->TR;
    } else {
        // The candidate keeps the upper bits and then moves to the nearer lap: after 250 a
        // reference of 3 becomes 259, and a following 254 first gives 510 and is taken back to
        // 254.
        int64_t tr = (unwrapped_ & ~(kWrap - 1)) | header->TR;
        if (unwrapped_ - tr > kWrapThreshold) {
            tr += kWrap;
        } else if (tr - unwrapped_ > kWrapThreshold && tr >= kWrap) {
            tr -= kWrap;  // a B picture shown before a wrap decoded after it
        }
        unwrapped_ = tr;
    }
    counter_ = counter_ == INT32_MAX ? 1 : counter_ + 1;
    // The rank keeps a repeated reference apart: two pictures in a row with reference 5 get 5 + 1
    // and 5 + 2.
    auto picture = std::make_unique<Picture>(*header, static_cast<uint32_t>(unwrapped_ + counter_));
    picture->duration = header->GetAvgTimePerFrame();
    picture->position = packetPosition;
    gop_.AddPicture(std::move(picture));
}

void IDXStreamH263::Finish() {
    FinishGroup(gop_, [](const PictureBase& picture, int32_t) {
        Written written;
        switch (static_cast<const Picture&>(picture).GetHeader().pictureType) {
        case SPL_H263::H263HdrPicture::kPictureI: written.type = IDXPictureType_I; break;
        case SPL_H263::H263HdrPicture::kPictureB: written.type = IDXPictureType_B; break;
        default: written.type = IDXPictureType_P; break;
        }
        return written;
    });
}

void IDXStreamH263::Reset() {
    IDXStreamBase::Reset();
    gop_.Reset();
    counter_ = 0;
    unwrapped_ = -1;
}

}  // namespace DMX
