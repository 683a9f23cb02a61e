#pragma once
// The adapter of a bare H.264 stream and its pin "AVC". After a reset it
// waits for any NAL unit the parse loop reports: a parameter set, SEI,
// access unit delimiter or filler first starts at 0, timed. A slice first
// that begins a new frame starts one frame duration later: timed for an I
// or P slice, untimed and without a start for a B slice (its picture is
// not the first in display order). See DElementaryStream for what follows.

#include <cstdint>

#include "filter/adapters/DElementaryStream.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264StateSlices.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"

namespace DMX {

class DH264Stream : public DElementaryStream<SPL_H264::H264Stream> {
public:
    // The detector's sequence parameter set and its frame duration; pin,
    // registry record.
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_H264::H264StreamDescriptor& detector);

    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

    bool OnSeqParSet(SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>* event, SPL::ConsumeInfo* info) override;
    bool OnPictParSet(SPL::BaseEventParser<SPL_H264::H264HdrPictParSet>* event, SPL::ConsumeInfo* info) override;
    bool OnSEI(SPL::BaseEventParser<SPL_H264::H264HdrSEI>* event, SPL::ConsumeInfo* info) override;
    bool OnSlice(SPL::BaseEventParser<SPL_H264::H264HdrSlice>* event, SPL::ConsumeInfo* info) override;
    bool OnAccessUD(SPL::BaseEventParser<SPL_H264::H264HdrAccessUD>* event, SPL::ConsumeInfo* info) override;
    bool OnFiller(SPL::BaseEventParser<SPL_H264::H264HdrFiller>* event, SPL::ConsumeInfo* info) override;

    // The sequence parameter set slices are read with, and its frame duration.
    void SetSequenceParameterSet(const SPL_H264::H264HdrSeqParSet& sps);
    int64_t GetFrameDuration() const { return frameDuration_; }

private:
    int64_t baseTime_ = 0;
    uint8_t timed_ = 1;
    int64_t runningTime_ = 0;
    uint8_t bSliceSeen_ = 0;
    int64_t frameDuration_ = 0;
    SPL_H264::H264StateSlices slices_;
    SPL_H264::H264HdrSeqParSet sps_;
};

}  // namespace DMX
