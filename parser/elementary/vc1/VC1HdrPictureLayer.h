#pragma once
// The picture layer of VC-1 video (frame start code 00 00 01 0D): the
// picture header fields that tell the picture's type and timing. Its syntax
// depends on the sequence layer, so it parses only with one.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL {
class BitstreamReader;
}

namespace SPL_VC1 {

class VC1HdrSequenceLayer;

class VC1HdrPictureLayer : public SPL::BaseHeaderSimple {
public:
    // FCM values.
    static constexpr uint32_t kProgressive = 0;
    static constexpr uint32_t kFrameInterlace = 2;
    static constexpr uint32_t kFieldInterlace = 3;
    // pictureType values.
    enum PictureType : uint32_t {
        kPictureNone = 0,
        kPictureI = 1,
        kPictureP = 2,
        kPictureB = 3,
        kPictureBI = 4,
        kPictureSkipped = 5,
    };

    // Without its sequence layer a picture cannot be read: always false.
    virtual bool Parse(const uint8_t* data, int32_t size);
    // data points at the 00 00 01 0D; fails unless sequence is valid or when
    // the fields read run past size. pictureType, RPTFRM, TFF and RFF start
    // at 0; the other fields keep their earlier values unless read.
    virtual bool ParseWithSequenceLayer(const uint8_t* data, int32_t size, const VC1HdrSequenceLayer& sequence);

    // I, P and skipped pictures are references; B and BI pictures are not.
    bool IsReferencePicture() const;

    uint8_t INTERPFRM = 0;
    uint8_t FRMCNT = 0;
    uint32_t FCM = kProgressive;
    uint8_t RANGEREDFRM = 0;
    uint32_t pictureType = kPictureNone;
    uint8_t TFCNTR = 0;
    uint8_t RPTFRM = 0;
    uint8_t TFF = 0;
    uint8_t RFF = 0;

private:
    void ParseSimpleMain(SPL::BitstreamReader& reader, const VC1HdrSequenceLayer& sequence);
    void ParseAdvanced(SPL::BitstreamReader& reader, const VC1HdrSequenceLayer& sequence);
};

}  // namespace SPL_VC1
