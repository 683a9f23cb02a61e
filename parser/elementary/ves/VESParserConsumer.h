#pragma once
// Turns the bytes at an MPEG-1/2 video start code into the header record of
// that kind and returns its event. The records are overwritten by every
// attempt: after OnHeader only the returned event's record is meaningful.

#include "parser/elementary/ves/VESEvents.h"
#include "parser/framework/BaseParserConsumer.h"

namespace SPL_VES {

class VESParserConsumer : public SPL::BaseParserConsumer {
public:
    VESParserConsumer();
    // The events point at this consumer's own records.
    VESParserConsumer(const VESParserConsumer&) = delete;
    VESParserConsumer& operator=(const VESParserConsumer&) = delete;

    // Tries picture header, picture coding extension, sequence header,
    // sequence extension, GOP, sequence display extension and user data, in
    // that order (the strict forms), and returns the event of the first that
    // parses, or null.
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

    const VESSeqHdr& GetSeqHdr() const { return seqHdr_; }
    const VESSeqExt& GetSeqExt() const { return seqExt_; }
    const VESGop& GetGop() const { return gop_; }
    const VESPictureHdr& GetPictureHdr() const { return pictureHdr_; }
    const VESPictureCodingExt& GetPictureCodingExt() const { return pictureCodingExt_; }
    const VESHdrSeqDisplayExt& GetSeqDisplayExt() const { return seqDisplayExt_; }
    const VESHdrUserData& GetUserData() const { return userData_; }

private:
    template <typename Event>
    static SPL::BaseEvent* Fill(Event& event, uint64_t position, const uint8_t* data, int32_t available) {
        event.Set(position, data, static_cast<uint32_t>(available), false, false);
        return &event;
    }

    VESSeqHdr seqHdr_;
    VESSeqExt seqExt_;
    VESGop gop_;
    VESPictureHdr pictureHdr_;
    VESPictureCodingExt pictureCodingExt_;
    VESHdrSeqDisplayExt seqDisplayExt_;
    VESHdrUserData userData_;

    VESSeqHdrEvent seqHdrEvent_;
    VESSeqExtEvent seqExtEvent_;
    VESGopEvent gopEvent_;
    VESPictureHdrEvent pictureHdrEvent_;
    VESPictureCodingExtEvent pictureCodingExtEvent_;
    VESSeqDisplayExtEvent seqDisplayExtEvent_;
    VESUserDataEvent userDataEvent_;
};

}  // namespace SPL_VES
