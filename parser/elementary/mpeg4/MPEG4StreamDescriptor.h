#pragma once
// Recognises an MPEG-4 Part 2 video elementary stream: a video object layer
// followed by an intra VOP that parses with it. Keeps the layer and a copy of
// the configuration bytes (from the visual object sequence start, when one
// came first, else from the layer, up to the start code after the layer).

#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjSeqStart.h"
#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4Parser;

class MPEG4StreamDescriptor : public SPL::BaseStreamDetector {
public:
    MPEG4StreamDescriptor() = default;
    // A copy takes the data, the detected flag and the layer; its visual
    // object sequence record is fresh and it has no resume position.
    MPEG4StreamDescriptor(const MPEG4StreamDescriptor& other);
    // Takes the data, the detected flag and the layer; the visual object
    // sequence record and the resume position stay as they were.
    MPEG4StreamDescriptor& operator=(const MPEG4StreamDescriptor& other);
    ~MPEG4StreamDescriptor() override = default;

    // True when data holds an MPEG-4 Part 2 video stream; sets the detected flag.
    bool Detect(const uint8_t* data, int32_t size);

    // Null, or where in the last buffer given to Detect a later attempt must
    // start again: the layer found, or 100 bytes before the end.
    const uint8_t* GetResumePosition() const { return resume_; }

    const MPEG4HdrVidObjLayer& GetVidObjLayer() const { return vidObjLayer_; }
    const MPEG4HdrVisObjSeqStart& GetVisObjSeqStart() const { return visObjSeqStart_; }

private:
    bool Scan(const uint8_t* data, int32_t size);
    // From q on, whether an intra VOP of the kept layer follows.
    bool FindIntraVop(MPEG4Parser& parser, const uint8_t* q, const uint8_t* end);

    MPEG4HdrVidObjLayer vidObjLayer_;
    MPEG4HdrVisObjSeqStart visObjSeqStart_;
    const uint8_t* resume_ = nullptr;
};

}  // namespace SPL_MPEG4
