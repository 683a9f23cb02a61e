#pragma once
// The adapter of a bare MPEG-1/2 video stream and its pin "VES". After a
// reset it waits for a sequence header or a picture header: the sequence
// header starts at 0, timed; a picture header first starts one picture
// duration later, timed only for an I picture, whose temporal_reference 1
// or 2 moves it that many frame periods further (the pictures before it in
// display order). Extensions, GOP headers and user data before it only set
// the state. See DElementaryStream for what follows the first header.

#include <cstdint>

#include "filter/adapters/DElementaryStream.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/elementary/ves/VESStreamDetector.h"

namespace DMX {

class DVESStream : public DElementaryStream<SPL_VES::VESStream> {
public:
    // Frame period from the detector's sequence header; pin, registry record.
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_VES::VESStreamDetector& detector);

    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

    bool OnSeqHdr(SPL_VES::VESSeqHdrEvent* event, SPL::ConsumeInfo* info) override;
    bool OnSeqExt(SPL_VES::VESSeqExtEvent* event, SPL::ConsumeInfo* info) override;
    bool OnPictureHdr(SPL_VES::VESPictureHdrEvent* event, SPL::ConsumeInfo* info) override;
    bool OnPictureCodingExt(SPL_VES::VESPictureCodingExtEvent* event, SPL::ConsumeInfo* info) override;

    void SetFramePeriod(int64_t period) { framePeriod_ = static_cast<int32_t>(period); }
    uint8_t IsTimed() const { return timed_; }

private:
    int64_t baseTime_ = 0;
    uint8_t timed_ = 1;
    int64_t runningTime_ = 0;
    int32_t pictureDuration_ = 0;
    int32_t framePeriod_ = 0;
    uint8_t progressiveSequence_ = 0;
};

}  // namespace DMX
