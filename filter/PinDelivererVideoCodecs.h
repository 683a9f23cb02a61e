#pragma once
// The four video gates: what starts a picture, and which picture is new
// (and so takes the next seek time), per codec.
//   MPEG-1/2: a picture header that parses; new when its temporal_reference
//     differs from the last one; a search ending in a sequence end code
//     holds nothing back.
//   H.264: a slice that parses with the current parameter sets; new when
//     the slice state reports a new frame.
//   MPEG-4 Part 2: a VOP that parses with the current video object layer;
//     every VOP is new.
//   VC-1: a picture layer that parses with the current sequence layer;
//     every picture is new.
// Headers that define the codec context (parameter sets, video object
// layers, sequence layers) found on the way replace the ones kept. Each
// search starts from the context of the stream's registry record, when the
// pin was given one (SetContextRecord) and it holds a valid one.

#include <cstdint>

#include "filter/PinDelivererVideo.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264StateSlices.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

namespace DMX {

class SRStream;
class SRStreamH264;
class SRStreamMPEG4;
class SRStreamVC1;

class PinDelivererVideoMPEG : public PinDelivererVideo {
public:
    using PinDelivererVideo::PinDelivererVideo;
    // MPEG-1/2 pictures parse without a context.
    void SetContextRecord(const SRStream* /*record*/) {}

protected:
    bool IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) override;
    bool EndsStream(const uint8_t* data, int32_t size) override;
    void ResetCodec() override { lastTemporalReference_ = -1; }

private:
    int32_t lastTemporalReference_ = -1;
};

class PinDelivererVideoH264 : public PinDelivererVideo {
public:
    using PinDelivererVideo::PinDelivererVideo;
    // record: the stream's SRStreamH264 record, kept by the registry for the
    // gate's life; another kind is ignored.
    void SetContextRecord(const SRStream* record);

protected:
    bool IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) override;
    void LoadContext() override;
    void ResetCodec() override { slices_.Reset(); }
    int32_t StartCodeLead() const override { return 1; }

private:
    SPL_H264::H264HdrSeqParSet sps_;
    SPL_H264::H264HdrPictParSet pps_;
    SPL_H264::H264StateSlices slices_;
    const SRStreamH264* record_ = nullptr;
};

class PinDelivererVideoMPEG4 : public PinDelivererVideo {
public:
    using PinDelivererVideo::PinDelivererVideo;
    // record: the stream's SRStreamMPEG4 record, kept by the registry for the
    // gate's life; another kind is ignored.
    void SetContextRecord(const SRStream* record);

protected:
    bool IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) override;
    void LoadContext() override;
    void ResetCodec() override {}

private:
    SPL_MPEG4::MPEG4HdrVidObjLayer layer_;
    const SRStreamMPEG4* record_ = nullptr;
};

class PinDelivererVideoVC1 : public PinDelivererVideo {
public:
    using PinDelivererVideo::PinDelivererVideo;
    // record: the stream's SRStreamVC1 record, kept by the registry for the
    // gate's life; another kind is ignored.
    void SetContextRecord(const SRStream* record);

protected:
    bool IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) override;
    void LoadContext() override;
    void ResetCodec() override {}

private:
    SPL_VC1::VC1HdrSequenceLayer sequence_;
    const SRStreamVC1* record_ = nullptr;
};

}  // namespace DMX
