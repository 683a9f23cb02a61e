/*
 * Answers, for each start code the base gate finds, whether a picture begins there and whether it
 * takes the next seek time. The byte after the three-byte start code picks the branch: a context
 * header is stored and answered with false, while a picture header must parse, for three of the
 * codecs against the stored context. A search thus runs LoadContext first, then IsPictureStart
 * code by code in stream order, so a header found on the way already governs the pictures behind
 * it. newPicture is written only when the answer is true.
 */
#include "filter/PinDelivererVideoCodecs.h"

#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamMPEG4.h"
#include "navigation/SRStreamVC1.h"

#include "parser/elementary/h264/H264HdrNU.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/mpeg4/MPEG4StartCode.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/vc1/VC1StartCode.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESStartCode.h"

namespace DMX {

namespace {

// Parses a context header into a copy, so a damaged one keeps the last good.
template <class Header, class... Extra>
void TakeIfParses(Header& kept, const uint8_t* data, int32_t size, Extra... extra) {
    Header parsed;
    if (parsed.Parse(data, size, extra...)) {
        kept = parsed;
    }
}

}  // namespace

bool PinDelivererVideoMPEG::IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) {
    if (data[3] != SPL_VES::kPictureStartCode) {
        return false;
    }
    SPL_VES::VESPictureHdr picture;
    if (!picture.Parse(data, size)) {
        return false;
    }
    *newPicture = picture.temporal_reference != lastTemporalReference_;
    // Two field pictures of one frame carry the same value, so after 4 a second 4 is not new and a
    // 5 is. ResetCodec's -1 matches no parsed value, which makes the first picture after a reset
    // new.
    lastTemporalReference_ = picture.temporal_reference;
    return true;
}

bool PinDelivererVideoMPEG::EndsStream(const uint8_t* data, int32_t size) {
    // The size test comes first because a shorter buffer would be indexed before its start.
    return size >= 4 && data[size - 4] == 0 && data[size - 3] == 0 && data[size - 2] == 1 &&
           data[size - 1] == SPL_VES::kSequenceEndCode;
}

bool PinDelivererVideoH264::IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) {
    // The low five bits are the NAL unit type: 0x65 gives 5, an IDR slice, whatever its reference
    // bits say.
    const uint8_t type = data[3] & 0x1F;
    if (type == SPL_H264::kNalSPS) {
        TakeIfParses(sps_, data, size);
        return false;
    }
    if (type == SPL_H264::kNalPPS) {
        TakeIfParses(pps_, data, size);
        return false;
    }
    if (type != SPL_H264::kNalSliceNonIdr && type != SPL_H264::kNalSliceIdr) {
        return false;
    }
    SPL_H264::H264HdrSlice slice;
    if (!slice.ParseWithParSets(data, size, sps_, pps_)) {
        return false;
    }
    // Runs before IsNewFrame, which reports on the slice just processed. A later slice of the same
    // frame still answers true here, but takes no seek time.
    slices_.ProcessSlice(slice, sps_);
    *newPicture = slices_.IsNewFrame();
    return true;
}

bool PinDelivererVideoMPEG4::IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) {
    const uint8_t code = data[3];
    if (code >= SPL_MPEG4::kVideoObjectLayerFirst && code <= SPL_MPEG4::kVideoObjectLayerLast) {
        TakeIfParses(layer_, data, size, static_cast<const SPL_MPEG4::MPEG4HdrVisObjStart*>(nullptr));
        return false;
    }
    // Without a valid layer a VOP cannot be parsed, so the search moves on.
    if (code != SPL_MPEG4::kVopStart || !layer_.IsValid()) {
        return false;
    }
    SPL_MPEG4::MPEG4HdrVidObjPlane plane;
    if (!plane.Parse(data, size, layer_)) {
        return false;
    }
    *newPicture = true;
    return true;
}

bool PinDelivererVideoVC1::IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) {
    const uint8_t code = data[3];
    if (code == SPL_VC1::kSequenceStartCode) {
        TakeIfParses(sequence_, data, size);
        return false;
    }
    if (code != SPL_VC1::kFrameStartCode || !sequence_.IsValid()) {
        return false;
    }
    SPL_VC1::VC1HdrPictureLayer picture;
    if (!picture.ParseWithSequenceLayer(data, size, sequence_)) {
        return false;
    }
    *newPicture = true;
    return true;
}

// The record's kind is checked once, when the pin is bound.
void PinDelivererVideoH264::SetContextRecord(const SRStream* record) {
    // The cast yields null for another kind as well as for a null record, and LoadContext then
    // leaves the kept sets alone.
    record_ = dynamic_cast<const SRStreamH264*>(record);
}

void PinDelivererVideoH264::LoadContext() {
    if (record_ == nullptr) return;
    const SPL_H264::H264StreamDescriptor& sets = record_->detector;
    // Each set is judged by itself, and copied, so sets found later in the data never alter the
    // record.
    if (sets.GetSeqParSet().IsValid()) sps_ = sets.GetSeqParSet();
    if (sets.GetPictParSet().IsValid()) pps_ = sets.GetPictParSet();
}

void PinDelivererVideoMPEG4::SetContextRecord(const SRStream* record) {
    record_ = dynamic_cast<const SRStreamMPEG4*>(record);
}

void PinDelivererVideoMPEG4::LoadContext() {
    if (record_ != nullptr && record_->vidObjLayer.IsValid()) layer_ = record_->vidObjLayer;
}

void PinDelivererVideoVC1::SetContextRecord(const SRStream* record) {
    record_ = dynamic_cast<const SRStreamVC1*>(record);
}

void PinDelivererVideoVC1::LoadContext() {
    if (record_ != nullptr && record_->sequenceLayer.IsValid()) sequence_ = record_->sequenceLayer;
}

}  // namespace DMX
