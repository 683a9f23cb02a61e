/*
 * Works out how long MPEG video pictures are shown from their headers. ParsePayload feeds loop_,
 * whose Helper passes header fields to the adapter before the base stream handles them. Picture
 * time gathers in accumulated_ and reaches the duration clock only at the next PTS. A picture
 * header must come before its coding extension, which corrects the period the header added.
 */
#include "filter/adapters/DStreamVES.h"

#include "parser/elementary/ves/VESSeqHdr.h"

namespace DMX {

DStreamVES::DStreamVES(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor,
                       PayloadTarget* dispatcher, DemuxerPinOutput* pin, int32_t headerBytesToSkip)
    : DPSPESStream(identifier, std::move(descriptor), dispatcher, pin, headerBytesToSkip) {
    loop_.Get().GetStream().SetNotify(this);
    ResetTiming();
}

void DStreamVES::ParsePayload(int64_t position, const uint8_t* data, int32_t size, bool /*packetStart*/) {
    loop_.Feed(position, data, size);
}

// Time still in accumulated_ is dropped, not moved to the clock. With the anchor at 0, pictures
// count even before the first PTS.
void DStreamVES::ResetTiming() {
    progressiveSequence_ = 0;
    framePeriod_ = kDefaultFramePeriod;
    ptsSeen_ = 0;
    lastTemporalReference_ = 0;
    anchorTemporalReference_ = 0;
    accumulated_ = 0;
}

void DStreamVES::Reset() {
    ResetTiming();
    DPSPESStream::Reset();
    loop_.Reset();
}

void DStreamVES::OnPTS() {
    // Settles the pictures gathered since the last PTS; the next picture header then becomes the
    // new anchor.
    SetDurationClock(GetDurationClock() + accumulated_);
    accumulated_ = 0;
    ptsSeen_ = 1;
}

void DStreamVES::OnSequenceHeader(int64_t framePeriod) {
    // A period of zero or less is ignored, and the last good one stays in use.
    if (framePeriod > 0) {
        framePeriod_ = framePeriod;
    }
}

void DStreamVES::OnSequenceExtension(uint8_t progressiveSequence) { progressiveSequence_ = progressiveSequence; }

void DStreamVES::OnPictureHeader(int32_t temporalReference) {
    if (ptsSeen_ != 0) {
        ptsSeen_ = 0;
        anchorTemporalReference_ = temporalReference;
        // Pictures shown before the anchor are skipped below, so their time is added here at once.
        // At a period of 400000, an anchor with reference 2 moves the clock by 800000, and the
        // pictures 0 and 1 that follow it add nothing.
        if (temporalReference == 1 || temporalReference == 2) {
            SetDurationClock(GetDurationClock() + framePeriod_ * temporalReference);
        }
    }
    lastTemporalReference_ = temporalReference;
    if (temporalReference >= anchorTemporalReference_) {
        accumulated_ += framePeriod_;
    }
}

void DStreamVES::OnPictureCodingExtension(uint8_t progressiveFrame, uint8_t repeatFirstField, uint8_t topFieldFirst) {
    // The same test as in OnPictureHeader: a picture that was given no period must get no
    // correction either.
    if (lastTemporalReference_ < anchorTemporalReference_) {
        return;
    }
    const int32_t period = static_cast<int32_t>(framePeriod_);
    int32_t duration = period;
    if (progressiveFrame != 0 && progressiveSequence_ != 0) {
        if (repeatFirstField != 0) {
            duration = topFieldFirst != 0 ? 3 * period : 2 * period;
        }
    } else if (progressiveFrame != 0 && repeatFirstField != 0) {
        // A repeated field adds half a frame, rounded down: 333333 gives 499999.
        duration = period + period / 2;
    }
    // OnPictureHeader already added one period, so only the excess goes in. At 400000, one and a
    // half periods add 200000 here, three periods add 800000, and a plain picture adds 0.
    accumulated_ += duration - period;
}

bool DStreamVES::Helper::OnSeqHdr(SPL_VES::VESSeqHdrEvent* event, SPL::ConsumeInfo* info) {
    if (notify_ != nullptr && event->GetHeader() != nullptr) {
        const SPL_VES::VESSeqHdr* header = event->GetHeader();
        notify_->OnSequenceHeader(SPL_VES::VESSeqHdr::FramePeriodOf(header->GetFrameRate()));
    }
    return VESStream::OnSeqHdr(event, info);
}

bool DStreamVES::Helper::OnSeqExt(SPL_VES::VESSeqExtEvent* event, SPL::ConsumeInfo* info) {
    if (notify_ != nullptr && event->GetHeader() != nullptr) {
        notify_->OnSequenceExtension(event->GetHeader()->progressive_sequence);
    }
    return VESStream::OnSeqExt(event, info);
}

bool DStreamVES::Helper::OnPictureHdr(SPL_VES::VESPictureHdrEvent* event, SPL::ConsumeInfo* info) {
    if (notify_ != nullptr && event->GetHeader() != nullptr) {
        notify_->OnPictureHeader(event->GetHeader()->temporal_reference);
    }
    return VESStream::OnPictureHdr(event, info);
}

bool DStreamVES::Helper::OnPictureCodingExt(SPL_VES::VESPictureCodingExtEvent* event, SPL::ConsumeInfo* info) {
    if (notify_ != nullptr && event->GetHeader() != nullptr) {
        const auto* header = event->GetHeader();
        notify_->OnPictureCodingExtension(header->progressive_frame, header->repeat_first_field,
                                          header->top_field_first);
    }
    return VESStream::OnPictureCodingExt(event, info);
}

}  // namespace DMX
