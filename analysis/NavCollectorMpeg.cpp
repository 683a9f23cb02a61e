/*
 * Keeps one MPEG-1/2 picture open while walking the header units, because the coding extension
 * that decides its duration comes after its header. The next picture header or the end of the walk
 * closes it: it gets the current duration, goes to the group, and moves the running time on if the
 * group kept it.
 */
#include "analysis/NavCollectorMpeg.h"

#include "analysis/NavCollectionUnitTemplate.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"

#include <algorithm>
#include <new>

namespace DMX {

namespace {

uint32_t Saturated(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

}  // namespace

// Counts repeated fields or frames. With a period of 333667, a repeated field in an interlaced
// sequence gives 3/2 of it, 500500; in a progressive sequence the whole frame is shown twice,
// 667334, or with top_field_first three times, 1001001.
uint32_t NavCollectorMpeg::DisplayDuration(uint32_t framePeriod, const SPL_VES::VESPictureCodingExt& ext,
                                           uint8_t progressiveSequence) {
    const uint64_t p = framePeriod;
    if (ext.progressive_frame == 0 || ext.repeat_first_field == 0) {
        return framePeriod;
    }
    if (progressiveSequence == 0) {
        return Saturated(p * 3 / 2);
    }
    return Saturated(ext.top_field_first != 0 ? p * 3 : p * 2);
}

void NavCollectorMpeg::Collect(const NavCollection& units) {
    BeginCollect();
    progressiveSequence_ = 0;
    currentDuration_ = framePeriod_;
    gop_->Reset();
    current_.reset();
    VisitAll(units);
    // No header follows the last picture, so it is added here.
    CloseCurrent();
}

void NavCollectorMpeg::VisitVESSeqHdr(int64_t, const NavCollectionUnitTemplate<SPL_VES::VESSeqHdr>& unit) {
    NoteSequenceLevel(unit);
    currentDuration_ = Saturated(static_cast<uint64_t>(std::max<int64_t>(unit.header.framePeriod, 0)));
}

void NavCollectorMpeg::VisitVESSeqExt(int64_t, const NavCollectionUnitTemplate<SPL_VES::VESSeqExt>& unit) {
    progressiveSequence_ = unit.header.progressive_sequence;
}

void NavCollectorMpeg::VisitVESGop(int64_t, const NavCollectionUnitTemplate<SPL_VES::VESGop>& unit) {
    gop_->closedGop = unit.header.closed_gop;
    gop_->brokenLink = unit.header.broken_link;
    gop_->gopTime = unit.header.GetTimeFromTimeCode(framePeriod_);
    gop_->runningTime = gop_->gopTime;
    NoteSequenceLevel(unit);
}

void NavCollectorMpeg::VisitVESPictureHdr(int64_t position,
                                          const NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>& unit) {
    // The open picture must go in before current_ is replaced, or it would be freed without
    // reaching the group.
    CloseCurrent();
    current_.reset(new (std::nothrow) NavPictureMpeg(unit.header));
    if (current_ == nullptr) {
        return;
    }
    current_->startPosition = TakeStart(unit);
    current_->headerPosition = position;
    current_->time = unit.timestamp;
}

void NavCollectorMpeg::VisitVESPictureCodingExt(int64_t,
                                                const NavCollectionUnitTemplate<SPL_VES::VESPictureCodingExt>& unit) {
    currentDuration_ = DisplayDuration(framePeriod_, unit.header, progressiveSequence_);
}

void NavCollectorMpeg::CloseCurrent() {
    if (current_ == nullptr) {
        return;
    }
    current_->duration = currentDuration_;
    // AddPicture does not tell whether it kept the picture, so the count before and after has to.
    // The move leaves current_ null, so a second close adds nothing.
    const int32_t count = gop_->GetPictureCount();
    gop_->AddPicture(std::move(current_));
    // A picture the group did not keep (the second field of a frame) takes
    // no time of its own.
    if (gop_->GetPictureCount() > count) {
        gop_->runningTime = TimeLine::Add(gop_->runningTime, currentDuration_);
    }
}

}  // namespace DMX
