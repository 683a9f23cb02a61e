#pragma once
// Detects AAC, in ADTS frames (Detect) or in LOAS/LATM frames (DetectLOAS).
// Its reference header carries the sampling frequency and channel count
// found; its data copy holds one ADTS frame, or the first bytes of the LOAS
// frame that carried the configuration.

#include <cstdint>

#include "parser/elementary/aac/AACHdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_AAC {

class AACStreamDescriptor : public SPL::BaseStreamDetector {
public:
    AACStreamDescriptor() = default;
    // Copies the base part, the header and the LOAS flag; the resume position is not copied.
    AACStreamDescriptor(const AACStreamDescriptor& other);
    AACStreamDescriptor& operator=(const AACStreamDescriptor& other);
    ~AACStreamDescriptor() override = default;

    // ADTS. Mode 1 (what every caller passes): frames must follow each other
    // without a gap; true at the sixth agreeing successor of the first frame,
    // or earlier at an agreeing frame when less than two of its lengths
    // follow it; a copy of that frame is kept.
    bool Detect(const uint8_t* data, uint32_t length, uint32_t mode);

    // LOAS/LATM: finds the first LOAS frame that carries a StreamMuxConfig
    // (frames that reuse an earlier one are passed over), reads it with its
    // AudioSpecificConfigs and keeps configuration 0's sampling frequency and
    // channel count and a copy of the frame's first bytes.
    bool DetectLOAS(const uint8_t* data, uint32_t length);

    bool IsLOAS() const { return loas != 0; }
    const AACHdr& GetReferenceHeader() const { return reference; }
    const uint8_t* GetResumePosition() const { return resume; }

private:
    AACHdr reference;
    uint8_t loas = 0;
    const uint8_t* resume = nullptr;
};

}  // namespace SPL_AAC
