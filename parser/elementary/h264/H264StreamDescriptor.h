#pragma once
// Detects a bare H.264 stream: a sequence parameter set, a picture parameter
// set and a slice that parses with them. Keeps the three records and a copy
// of the bytes from the sequence parameter set (or an SEI with payload type
// 24 before it) up to the first NAL unit after the picture parameter sets.

#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>

namespace SPL_H264 {

class H264StreamDescriptor : public SPL::BaseStreamDetector {
public:
    // Resume position for an input longer than this: this many bytes before its end.
    static constexpr int32_t kResumeTail = 100;

    H264StreamDescriptor() = default;
    // Copies the data copy and detected flag, the three records and the NAL
    // length size; the resume position of a copy is null.
    H264StreamDescriptor(const H264StreamDescriptor& other);
    H264StreamDescriptor& operator=(const H264StreamDescriptor& other);

    // Searches data for SPS, PPS and a slice. Without a slice after the
    // parameter sets, strict false still accepts the stream.
    bool Detect(const uint8_t* data, int32_t size, bool strict);
    // For a descriptor filled from a decoder configuration rather than Detect.
    using SPL::BaseStreamDetector::SetDetected;
    void SetDetected() { SPL::BaseStreamDetector::SetDetected(true); }

    // Null, or where in the last input to Detect a later attempt starts again.
    const uint8_t* GetResumePosition() const { return resumePosition_; }

    const H264HdrSeqParSet& GetSeqParSet() const { return seqParSet_; }
    const H264HdrPictParSet& GetPictParSet() const { return pictParSet_; }
    const H264HdrSlice& GetSlice() const { return slice_; }
    H264HdrSeqParSet& GetSeqParSet() { return seqParSet_; }
    H264HdrPictParSet& GetPictParSet() { return pictParSet_; }
    H264HdrSlice& GetSlice() { return slice_; }

    // Size of the length field of an AVC decoder configuration; 0 when the
    // descriptor did not come from one.
    uint32_t GetNalLengthSize() const { return nalLengthSize_; }
    void SetNalLengthSize(uint32_t size) { nalLengthSize_ = size; }

private:
    bool Search(const uint8_t* data, int32_t size, bool strict);

    H264HdrSeqParSet seqParSet_;
    H264HdrPictParSet pictParSet_;
    H264HdrSlice slice_;
    uint32_t nalLengthSize_ = 0;
    const uint8_t* resumePosition_ = nullptr;
};

}  // namespace SPL_H264
