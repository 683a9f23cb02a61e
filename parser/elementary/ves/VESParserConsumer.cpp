#include "parser/elementary/ves/VESParserConsumer.h"

namespace SPL_VES {

VESParserConsumer::VESParserConsumer()
    : seqHdrEvent_(&seqHdr_),
      seqExtEvent_(&seqExt_),
      gopEvent_(&gop_),
      pictureHdrEvent_(&pictureHdr_),
      pictureCodingExtEvent_(&pictureCodingExt_),
      seqDisplayExtEvent_(&seqDisplayExt_),
      userDataEvent_(&userData_) {}

SPL::BaseEvent* VESParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (data == nullptr || available < 4) {
        return nullptr;
    }
    if (pictureHdr_.Parse(data, available)) {
        return Fill(pictureHdrEvent_, position, data, available);
    }
    if (pictureCodingExt_.Parse(data, available)) {
        return Fill(pictureCodingExtEvent_, position, data, available);
    }
    if (seqHdr_.Parse(data, available, true)) {
        return Fill(seqHdrEvent_, position, data, available);
    }
    if (seqExt_.Parse(data, available, true)) {
        return Fill(seqExtEvent_, position, data, available);
    }
    if (gop_.Parse(data, available, true)) {
        return Fill(gopEvent_, position, data, available);
    }
    if (seqDisplayExt_.Parse(data, available, true)) {
        return Fill(seqDisplayExtEvent_, position, data, available);
    }
    if (userData_.Parse(data, available)) {
        return Fill(userDataEvent_, position, data, available);
    }
    return nullptr;
}

}  // namespace SPL_VES
