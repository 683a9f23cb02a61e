/*
 * Reads the start of a VC-1 picture header, up to the fields that give its type and repeat timing.
 * The sequence layer's profile picks one of two layouts and its flags decide which bits are
 * present, so reading against another sequence layer can shift every later field. Overrun is
 * checked once, after the layout is read, and the valid flag is set last.
 */
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"

#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/vc1/VC1StartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_VC1 {

namespace {

uint8_t Bits(SPL::BitstreamReader& reader, uint32_t n) { return static_cast<uint8_t>(reader.ReadBits(n)); }

// The type of the first field of a field pair, by FPTYPE.
constexpr uint32_t kFieldPairTypes[] = {
    VC1HdrPictureLayer::kPictureI,  VC1HdrPictureLayer::kPictureI,  VC1HdrPictureLayer::kPictureP,
    VC1HdrPictureLayer::kPictureP,  VC1HdrPictureLayer::kPictureB,  VC1HdrPictureLayer::kPictureB,
    VC1HdrPictureLayer::kPictureBI, VC1HdrPictureLayer::kPictureBI,
};

// PTYPE of a progressive or frame-interlaced advanced-profile picture: the
// codes 0 P, 10 B, 110 I, 1110 BI, 1111 skipped.
uint32_t ReadAdvancedPictureType(SPL::BitstreamReader& reader) {
    // Indexed by the number of 1 bits before the first 0: 110 has two, giving I. Four 1 bits end
    // the code without a 0.
    constexpr uint32_t kTypes[] = {VC1HdrPictureLayer::kPictureP, VC1HdrPictureLayer::kPictureB,
                                   VC1HdrPictureLayer::kPictureI, VC1HdrPictureLayer::kPictureBI};
    for (uint32_t ones = 0; ones < 4; ++ones) {
        if (reader.ReadBit() == 0) {
            return kTypes[ones];
        }
    }
    return VC1HdrPictureLayer::kPictureSkipped;
}

}  // namespace

bool VC1HdrPictureLayer::Parse(const uint8_t*, int32_t) {
    Reset();
    return false;
}

bool VC1HdrPictureLayer::ParseWithSequenceLayer(const uint8_t* data, int32_t size,
                                                const VC1HdrSequenceLayer& sequence) {
    Reset();
    if (!IsStartCodeOf(data, size, kFrameStartCode) || !sequence.IsValid()) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + kStartCodeSize, size - kStartCodeSize);
    // Cleared by hand, as a value left from the picture before would be taken as this one's.
    pictureType = kPictureNone;
    RPTFRM = 0;
    TFF = 0;
    RFF = 0;
    if (sequence.IsAdvancedProfile()) {
        ParseAdvanced(reader, sequence);
    } else {
        ParseSimpleMain(reader, sequence);
    }
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

void VC1HdrPictureLayer::ParseSimpleMain(SPL::BitstreamReader& reader, const VC1HdrSequenceLayer& sequence) {
    if (sequence.FINTERPFLAG != 0) {
        INTERPFRM = Bits(reader, 1);
    }
    FRMCNT = Bits(reader, 2);
    if (sequence.RANGERED != 0) {
        RANGEREDFRM = Bits(reader, 1);
    }
    if (sequence.MAXBFRAMES == 0) {
        pictureType = reader.ReadBit() == 0 ? kPictureI : kPictureP;
    } else if (reader.ReadBit() == 1) {
        pictureType = kPictureP;
    } else {
        pictureType = reader.ReadBit() == 1 ? kPictureI : kPictureB;
    }
}

void VC1HdrPictureLayer::ParseAdvanced(SPL::BitstreamReader& reader, const VC1HdrSequenceLayer& sequence) {
    FCM = kProgressive;
    // The first bit is present only in interlaced sequences, the second only after a 1: 10 gives 0
    // + 2, frame interlace, and 11 gives 1 + 2, field interlace.
    if (sequence.INTERLACE != 0 && reader.ReadBit() == 1) {
        FCM = reader.ReadBit() + kFrameInterlace;
    }
    if (FCM == kFieldInterlace) {
        pictureType = kFieldPairTypes[reader.ReadBits(3) & 7];
    } else {
        pictureType = ReadAdvancedPictureType(reader);
    }
    if (sequence.TFCNTRFLAG != 0) {
        TFCNTR = Bits(reader, 8);
    }
    if (sequence.PULLDOWN != 0) {
        // Progressive content repeats whole frames, 0 to 3 times; otherwise the header gives the
        // field order and one repeated field.
        if (sequence.INTERLACE == 0 || sequence.PSF != 0) {
            RPTFRM = Bits(reader, 2);
        } else {
            TFF = Bits(reader, 1);
            RFF = Bits(reader, 1);
        }
    }
}

bool VC1HdrPictureLayer::IsReferencePicture() const {
    return pictureType == kPictureI || pictureType == kPictureP || pictureType == kPictureSkipped;
}

}  // namespace SPL_VC1
