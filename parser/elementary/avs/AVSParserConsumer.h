#pragma once
// Turns the bytes at an AVS start code into a sequence header or a picture
// start and returns its event. Pictures are recognised only against the last
// sequence header that parsed, which the consumer keeps.

#include "parser/elementary/avs/AVSEvents.h"
#include "parser/framework/BaseParserConsumer.h"

namespace SPL_AVS {

class AVSParserConsumer : public SPL::BaseParserConsumer {
public:
    AVSParserConsumer();
    // The events point at this consumer's own records.
    AVSParserConsumer(const AVSParserConsumer&) = delete;
    AVSParserConsumer& operator=(const AVSParserConsumer&) = delete;

    // A sequence header that parses replaces the kept one and gives the
    // sequence event; else a picture start against the kept sequence header
    // gives the slice event; else null (the kept header is unchanged).
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

    const AVSSeqHdr& GetSeqHdr() const { return seqHdr_; }
    const AVSHdrSlice& GetSlice() const { return slice_; }

private:
    AVSSeqHdr seqHdr_;
    AVSHdrSlice slice_;
    AVSSeqHdrEvent seqHdrEvent_;
    AVSSliceEvent sliceEvent_;
};

}  // namespace SPL_AVS
