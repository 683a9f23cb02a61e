#pragma once
// Recognises a VC-1 video elementary stream carried with start codes: a
// sequence layer, an entry point read against it, and after them a picture
// layer. Keeps the three records and a copy of the bytes from the sequence
// layer to the start code after the entry point.

#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>

namespace SPL_VC1 {

class VC1StreamDescriptor : public SPL::BaseStreamDetector {
public:
    VC1StreamDescriptor() = default;
    // A copy takes the data, the detected flag and the three records, but no
    // resume position (it refers to the source's last buffer).
    VC1StreamDescriptor(const VC1StreamDescriptor& other);
    VC1StreamDescriptor& operator=(const VC1StreamDescriptor& other);
    ~VC1StreamDescriptor() override = default;

    // True when data holds a VC-1 stream; sets the detected flag. The data
    // copy is taken as soon as an entry point and the start code after it are
    // found, even when no picture follows.
    bool Detect(const uint8_t* data, int32_t size);

    // Null, or where in the last buffer given to Detect a later attempt must
    // start again: the sequence layer found, or 100 bytes before the end.
    const uint8_t* GetResumePosition() const { return resume_; }

    const VC1HdrSequenceLayer& GetSequenceLayer() const { return sequenceLayer_; }
    const VC1HdrEntryPoint& GetEntryPoint() const { return entryPoint_; }
    const VC1HdrPictureLayer& GetPictureLayer() const { return pictureLayer_; }

private:
    bool Scan(const uint8_t* data, int32_t size);

    VC1HdrSequenceLayer sequenceLayer_;
    VC1HdrEntryPoint entryPoint_;
    VC1HdrPictureLayer pictureLayer_;
    const uint8_t* resume_ = nullptr;
};

}  // namespace SPL_VC1
