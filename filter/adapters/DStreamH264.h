#pragma once
// The H.264 adapter of PES streams: the payloads also run through the H.264
// parse loop; every slice that begins a new frame adds the previous
// picture's duration to the running time, the duration clock. A picture
// lasts one frame duration (from the sequence parameter set), or that times
// the picture-timing SEI's pic_struct factor (1.5, 2 for frame doubling, 3
// for tripling). Slices before a valid sequence parameter set count nothing.

#include <cstdint>
#include <memory>

#include "filter/adapters/DPSPESStream.h"
#include "filter/adapters/PayloadParseLoop.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264StateSlices.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"

namespace DMX {

class DStreamH264 : public DPSPESStream {
public:
    static constexpr int64_t kDefaultFrameDuration = 333333;

    // descriptor: the detector's record; its parameter sets let slices parse
    // from the first payload.
    DStreamH264(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor,
                PayloadTarget* dispatcher, DemuxerPinOutput* pin, int32_t headerBytesToSkip);

    void ParsePayload(int64_t position, const uint8_t* data, int32_t size, bool packetStart) override;
    virtual void ResetTiming();
    void Reset() override;

    void OnSequenceParameterSet(const SPL_H264::H264HdrSeqParSet& sps);
    void OnSlice(const SPL_H264::H264HdrSlice& slice);
    void OnSEI(const SPL_H264::H264HdrSEI& sei);

private:
    class Helper : public SPL_H264::H264Stream {
    public:
        void SetNotify(DStreamH264* notify) { notify_ = notify; }
        bool OnSeqParSet(SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>* event, SPL::ConsumeInfo* info) override;
        bool OnPictParSet(SPL::BaseEventParser<SPL_H264::H264HdrPictParSet>* event, SPL::ConsumeInfo* info) override;
        bool OnSEI(SPL::BaseEventParser<SPL_H264::H264HdrSEI>* event, SPL::ConsumeInfo* info) override;
        bool OnSlice(SPL::BaseEventParser<SPL_H264::H264HdrSlice>* event, SPL::ConsumeInfo* info) override;

    private:
        DStreamH264* notify_ = nullptr;
    };

    PayloadParseLoop<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, Helper> loop_;
    int64_t frameDuration_ = kDefaultFrameDuration;
    int64_t pictureDuration_ = kDefaultFrameDuration;
    SPL_H264::H264StreamDescriptor descriptor_;
    SPL_H264::H264StateSlices slices_;
    int64_t runningTime_ = 0;
};

}  // namespace DMX
