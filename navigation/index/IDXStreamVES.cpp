/*
 * Moves each picture through two stages: pending while its extension and second field may still
 * come, then in the group with its final duration. Whatever closes a group first adds the pending
 * picture to it and then calls Finish, which sets the times and writes the entries. The group
 * therefore holds pictures only while one is pending, and a null header is enough to end a pass.
 */
#include "navigation/index/IDXStreamVES.h"

#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"

#include <utility>

namespace DMX {

namespace {
constexpr uint8_t kCodingI = 1;
constexpr uint8_t kCodingP = 2;
constexpr uint8_t kCodingB = 3;

// Gives 0 for a period that is not positive or does not fit 32 bits.
uint32_t PeriodOf(const SPL_VES::VESSeqHdr& header) {
    return header.framePeriod > 0 && header.framePeriod <= UINT32_MAX ? static_cast<uint32_t>(header.framePeriod)
                                                                      : 0;
}
}  // namespace

IDXStreamVES::IDXStreamVES(const SPL::StreamIdentifier& streamId, const SPL_VES::VESStreamDetector& detector)
    : IDXStreamBase(streamId),
      framePeriod_(PeriodOf(detector.GetSeqHdr())),
      currentDuration_(framePeriod_),
      detector_(detector) {}

void IDXStreamVES::OnVESSeqHdr(int64_t, int64_t packetPosition, const SPL_VES::VESSeqHdr* header) {
    NotePending(packetPosition);
    headerSeen_ = 1;
    if (header != nullptr && header->IsValid()) {
        framePeriod_ = PeriodOf(*header);
    }
}

void IDXStreamVES::OnVESSeqExt(int64_t, int64_t, const SPL_VES::VESSeqExt* header) {
    if (header != nullptr && header->IsValid()) {
        progressiveSequence_ = header->progressive_sequence != 0 ? 1 : 0;
    }
}

void IDXStreamVES::OnVESGop(int64_t, int64_t packetPosition, const SPL_VES::VESGop*) {
    headerSeen_ = 1;
    NotePending(packetPosition);
}

void IDXStreamVES::OnVESPictureCodingExt(int64_t, int64_t, const SPL_VES::VESPictureCodingExt* header) {
    // The extension follows its picture header, so this duration goes to the pending picture.
    // Starting from the plain period drops a repeat set by an earlier extension.
    currentDuration_ = framePeriod_;
    if (header == nullptr || !header->IsValid() || header->progressive_frame == 0 ||
        header->repeat_first_field == 0) {
        return;
    }
    if (progressiveSequence_ != 0) {
        // The whole frame is shown two or three times: 400000 gives 800000, or 1200000 with the
        // top field first.
        currentDuration_ = framePeriod_ * (header->top_field_first != 0 ? 3u : 2u);
    } else {
        // One repeated field adds half a frame, 400000 becoming 600000; 3ull makes the product 64
        // bits wide.
        currentDuration_ = static_cast<uint32_t>(framePeriod_ * 3ull / 2);
    }
}

void IDXStreamVES::OnVESPictureHdr(int64_t, int64_t packetPosition, const SPL_VES::VESPictureHdr* header,
                                   int64_t time) {
    const bool valid = header != nullptr && header->IsValid();
    // Once a sequence or group header has come, an equal reference means a new picture, as the
    // references start again with a group.
    if (pending_ != nullptr && valid && header->temporal_reference == pending_->GetDisplayKey() &&
        headerSeen_ == 0) {
        return;  // the second field of the pending frame
    }
    if (pending_ != nullptr) {
        pending_->duration = currentDuration_;
        // Added before Finish runs, since it still belongs to the old group.
        gop_.AddPicture(std::move(pending_));
        if (headerSeen_ != 0 || !valid || header->picture_coding_type == kCodingI) {
            Finish();
        }
    }
    if (!valid) {
        return;
    }
    pending_ = std::make_unique<Picture>(*header, header->temporal_reference);
    pending_->time = time;
    pending_->position =
        headerSeen_ != 0 && !TimeLine::IsNone(pendingPosition_) ? pendingPosition_ : packetPosition;
    headerSeen_ = 0;
    pendingPosition_ = TimeLine::kNone;
    currentDuration_ = framePeriod_;
}

void IDXStreamVES::Finish() {
    if (gop_.GetPictureCount() == 0) {
        return;
    }
    runningTime_ = gop_.SetDisplayTimes(static_cast<uint32_t>(gop_.GetMinDisplayKey()), runningTime_);
    // A B picture with fewer than two references before it in its group
    // (a leading B of an open group) needs the previous group's I picture.
    uint32_t references = 0;
    uint32_t nextLastI = 0;
    WriteGroup(gop_, [&](const PictureBase& picture, int32_t i) {
        Written written;
        const uint8_t coding = static_cast<const Picture&>(picture).GetHeader().picture_coding_type;
        if (coding != kCodingI && coding != kCodingP && coding != kCodingB) {
            written.skip = true;  // D pictures
            return written;
        }
        const auto before = static_cast<uint32_t>(GetEntryCount());
        written.type = coding == kCodingI ? IDXPictureType_I : coding == kCodingP ? IDXPictureType_P
                                                                                   : IDXPictureType_B;
        written.distance = coding == kCodingB && references < 2 ? before - lastI_ : static_cast<uint32_t>(i);
        if (coding != kCodingB) {
            ++references;
        }
        if (coding == kCodingI) {
            nextLastI = before;
        }
        return written;
    });
    lastI_ = nextLastI;
}

void IDXStreamVES::Reset() {
    IDXStreamBase::Reset();
    pending_.reset();
    headerSeen_ = 0;
    lastI_ = 0;
    gop_.Reset();
    currentDuration_ = framePeriod_;
}

void IDXStreamVES::EndOfData() { OnVESPictureHdr(0, 0, nullptr, TimeLine::kNone); }

}  // namespace DMX
