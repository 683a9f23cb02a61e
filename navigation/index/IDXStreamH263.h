#pragma once
// The index builder of an H.263 stream: a group runs from one intra picture
// to the next; pictures are keyed by their unwrapped temporal reference plus
// their rank in the group.

#include "navigation/index/GOPBase.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/PictureBase.h"
#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"

namespace DMX {

class IDXStreamH263 : public IDXStreamBase {
public:
    using Picture = PictureTemplate<SPL_H263::H263HdrPicture>;

    IDXStreamH263(const SPL::StreamIdentifier& streamId, const SPL_H263::H263StreamDescriptor& detector)
        : IDXStreamBase(streamId), detector_(detector) {}

    void OnH263Picture(int64_t position, int64_t packetPosition, const SPL_H263::H263HdrPicture* header,
                       int64_t time) override;
    void Reset() override;
    void EndOfData() override { Finish(); }

private:
    void Finish();

    GOPBase gop_;
    SPL_H263::H263StreamDescriptor detector_;
    int32_t counter_ = 0;
    // The 8-bit temporal reference continued across its wraps.
    int64_t unwrapped_ = -1;
};

}  // namespace DMX
