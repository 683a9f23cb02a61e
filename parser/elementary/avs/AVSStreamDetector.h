#pragma once
// Recognises an AVS video elementary stream: a sequence header whose next
// start code begins a picture. Keeps the sequence header and a copy of the
// bytes from it to the picture.

#include "parser/elementary/avs/AVSSeqHdr.h"
#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>

namespace SPL_AVS {

class AVSStreamDetector : public SPL::BaseStreamDetector {
public:
    AVSStreamDetector() = default;
    // A copy takes the data, the detected flag and the sequence header, but no
    // resume position (it refers to the source's last buffer).
    AVSStreamDetector(const AVSStreamDetector& other);
    AVSStreamDetector& operator=(const AVSStreamDetector& other);
    ~AVSStreamDetector() override = default;

    // True when data holds an AVS stream; sets the detected flag. mode is
    // not used.
    bool Detect(const uint8_t* data, int32_t size, int32_t mode);

    // Null, or where in the last buffer given to Detect a later attempt must
    // start again: the sequence header found, or 100 bytes before the end.
    const uint8_t* GetResumePosition() const { return resume_; }

    const AVSSeqHdr& GetSeqHdr() const { return seqHdr_; }

private:
    bool Scan(const uint8_t* data, int32_t size);

    AVSSeqHdr seqHdr_;
    const uint8_t* resume_ = nullptr;
};

}  // namespace SPL_AVS
