/*
 * Collects the pictures of a whole pass in one group and makes the entries in EndOfData. A valid
 * sequence header sets the frame period and the pull-down flags for the pictures after it;
 * sequence headers and entry points also note where reading of the next picture starts. The key is
 * a plain counter, and a picture with an invalid header takes neither a key nor any time.
 */
#include "navigation/index/IDXStreamVC1.h"

#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

#include <memory>

namespace DMX {

void IDXStreamVC1::OnVC1SequenceLayer(int64_t, int64_t packetPosition, const SPL_VC1::VC1HdrSequenceLayer* header) {
    NotePending(packetPosition);
    if (header == nullptr || !header->IsValid()) {
        return;
    }
    psf_ = header->PSF != 0 ? 1 : 0;
    interlace_ = header->INTERLACE != 0 ? 1 : 0;
    pulldown_ = header->PULLDOWN != 0 ? 1 : 0;
    framePeriod_ = header->GetAvgTimePerFrame();
}

void IDXStreamVC1::OnVC1EntryPoint(int64_t, int64_t packetPosition, const SPL_VC1::VC1HdrEntryPoint*) {
    NotePending(packetPosition);
}

void IDXStreamVC1::OnVC1PictureLayer(int64_t, int64_t packetPosition, const SPL_VC1::VC1HdrPictureLayer* header,
                                     int64_t time) {
    if (header == nullptr || !header->IsValid()) {
        return;
    }
    auto picture = std::make_unique<Picture>(*header, counter_++);
    picture->position = TakePosition(packetPosition);
    uint64_t duration = framePeriod_;
    if (pulldown_ != 0) {
        if (interlace_ == 0 || psf_ != 0) {
            // Whole frames are repeated here: with a period of 400000, RPTFRM 2 gives 1200000. The
            // 64-bit product does not overflow.
            duration += static_cast<uint64_t>(header->RPTFRM) * framePeriod_;
        }
        if (header->RFF != 0 && ((interlace_ != 0 && psf_ == 0) || header->RPTFRM == 0)) {
            // A repeated field replaces the sum above by one and a half periods, so 400000 becomes
            // 600000. A progressive picture with RPTFRM set does not come here and keeps its
            // repeated frames.
            duration = static_cast<uint64_t>(framePeriod_) * 3 / 2;
        }
    }
    picture->duration = static_cast<uint32_t>(duration);
    picture->time = time;
    gop_.AddPicture(std::move(picture));
}

void IDXStreamVC1::EndOfData() {
    FinishGroup(gop_, [](const PictureBase& picture, int32_t) {
        Written written;
        switch (static_cast<const Picture&>(picture).GetHeader().pictureType) {
        case SPL_VC1::VC1HdrPictureLayer::kPictureI: written.type = IDXPictureType_I; break;
        case SPL_VC1::VC1HdrPictureLayer::kPictureP: written.type = IDXPictureType_P; break;
        case SPL_VC1::VC1HdrPictureLayer::kPictureB:
        case SPL_VC1::VC1HdrPictureLayer::kPictureBI: written.type = IDXPictureType_B; break;
        // A skipped picture repeats the one before: it keeps its time but
        // needs no entry, and the pictures after it keep theirs.
        case SPL_VC1::VC1HdrPictureLayer::kPictureSkipped: written.skip = true; break;
        default: written.stop = true; break;
        }
        return written;
    });
}

// The frame period and the pull-down flags stay as the last valid sequence header set them.
void IDXStreamVC1::Reset() {
    IDXStreamBase::Reset();
    counter_ = 0;
    gop_.Reset();
}

}  // namespace DMX
