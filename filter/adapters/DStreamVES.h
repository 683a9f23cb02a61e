#pragma once
// The MPEG-1/2 video adapter of PES streams: the payloads also run through
// the video parse loop, whose headers move the duration clock by each
// picture's display duration: one frame period, or (with
// repeat_first_field) one and a half in an interlaced sequence, two or
// three in a progressive one. Pictures before the packet's anchor (the
// first picture after a PTS) do not count; an anchor with
// temporal_reference 1 or 2 first moves the clock by that many periods.

#include <cstdint>
#include <memory>

#include "filter/adapters/DPSPESStream.h"
#include "filter/adapters/PayloadParseLoop.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/elementary/ves/VESStream.h"

namespace DMX {

class DStreamVES : public DPSPESStream {
public:
    static constexpr int64_t kDefaultFramePeriod = 333333;

    DStreamVES(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor,
               PayloadTarget* dispatcher, DemuxerPinOutput* pin, int32_t headerBytesToSkip);

    void ParsePayload(int64_t position, const uint8_t* data, int32_t size, bool packetStart) override;
    void OnPTS() override;
    virtual void ResetTiming();
    void Reset() override;

    // The header steps of the clock, as the parse loop reports them.
    void OnSequenceHeader(int64_t framePeriod);
    void OnSequenceExtension(uint8_t progressiveSequence);
    void OnPictureHeader(int32_t temporalReference);
    void OnPictureCodingExtension(uint8_t progressiveFrame, uint8_t repeatFirstField, uint8_t topFieldFirst);

private:
    class Helper : public SPL_VES::VESStream {
    public:
        void SetNotify(DStreamVES* notify) { notify_ = notify; }
        bool OnSeqHdr(SPL_VES::VESSeqHdrEvent* event, SPL::ConsumeInfo* info) override;
        bool OnSeqExt(SPL_VES::VESSeqExtEvent* event, SPL::ConsumeInfo* info) override;
        bool OnPictureHdr(SPL_VES::VESPictureHdrEvent* event, SPL::ConsumeInfo* info) override;
        bool OnPictureCodingExt(SPL_VES::VESPictureCodingExtEvent* event, SPL::ConsumeInfo* info) override;

    private:
        DStreamVES* notify_ = nullptr;
    };

    PayloadParseLoop<SPL_VES::VESParser, SPL_VES::VESParserConsumer, Helper> loop_;
    uint8_t progressiveSequence_ = 0;
    int64_t framePeriod_ = kDefaultFramePeriod;
    uint8_t ptsSeen_ = 0;
    int32_t lastTemporalReference_ = 0;
    int32_t anchorTemporalReference_ = 0;
    int64_t accumulated_ = 0;
};

}  // namespace DMX
