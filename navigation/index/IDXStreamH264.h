#pragma once
// The index builder of an H.264 stream: pictures keyed by picture order
// count, one group from each IDR picture to the next (I pictures do not
// start one), durations from the frame period and the pictures' pic_struct.

#include "navigation/index/GOPBase.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/PictureBase.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/h264/H264StateSlices.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"

namespace DMX {

class IDXStreamH264 : public IDXStreamBase {
public:
    using Picture = PictureTemplate<SPL_H264::H264HdrSlice>;

    // The frame period and the parameter sets start from the detector's.
    IDXStreamH264(const SPL::StreamIdentifier& streamId, const SPL_H264::H264StreamDescriptor& detector);

    void OnH264SeqParSet(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSeqParSet* header) override;
    void OnH264PictParSet(int64_t position, int64_t packetPosition,
                          const SPL_H264::H264HdrPictParSet* header) override;
    void OnH264SEI(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSEI* header) override;
    void OnH264AccessUD(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrAccessUD* header) override;
    void OnH264Slice(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSlice* header,
                     int64_t time) override;
    void Reset() override;
    void EndOfData() override { Finish(); }

private:
    void Finish();

    uint32_t framePeriod_ = 0;
    uint32_t currentDuration_ = 0;
    GOPBase gop_;
    SPL_H264::H264StateSlices state_;
    SPL_H264::H264StreamDescriptor detector_;
};

}  // namespace DMX
