#pragma once
// Turns the NAL unit at an H.264 start code (OnHeader), or a NAL unit given
// without one (OnNalUnit), into one of six events. It keeps the last valid
// sequence and picture parameter sets, whatever their ids, and parses slices
// and SEI units with them.

#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrFiller.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseParserConsumer.h"

#include <cstdint>

namespace SPL_H264 {

class H264StreamDescriptor;

class H264ParserConsumer : public SPL::BaseParserConsumer {
public:
    // Parameter sets, SEI units and slice headers can be far longer than the
    // parser's 21 bytes: the longest the syntax allows is a picture parameter
    // set with an explicit slice-group map of the largest picture (139264 map
    // units of 3 bits, 52 KiB); a sequence parameter set stays below 5 KiB,
    // an SEI unit is read for its first 512 bytes.
    static constexpr int32_t kLongestHeader = 0x10000;

    H264ParserConsumer();

    // Tries, in order: a slice (with both kept parameter sets), an SEI (with
    // the kept SPS), an access unit delimiter, a sequence parameter set, a
    // picture parameter set, filler data. Null when none parses.
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;
    int32_t GetLongestHeader() const override { return kLongestHeader; }
    // As OnHeader, but a slice, SEI or parameter set that runs past the
    // available bytes is cut (null, *cut set) unless the unit ends within
    // them; the kept parameter sets change only when a set is accepted.
    SPL::BaseEvent* OnHeaderUnlessCut(uint64_t position, const uint8_t* data, int32_t available,
                                      bool* cut) override;
    // Keeps the parameter sets across the parse loop's resets.
    void Reset() override {}

    // nal points at the NAL header byte: a slice when both parameter sets are
    // kept, else a sequence or a picture parameter set; other kinds give null.
    virtual SPL::BaseEvent* OnNalUnit(uint64_t position, const uint8_t* nal, int32_t size);

    // Takes the parameter sets a detector found, so that slices parse from
    // the first NAL unit of the stream.
    void SetParameterSets(const H264StreamDescriptor& descriptor);

    const H264HdrSeqParSet& GetSeqParSet() const { return seqParSet_; }
    const H264HdrPictParSet& GetPictParSet() const { return pictParSet_; }
    H264HdrSeqParSet& GetSeqParSet() { return seqParSet_; }
    H264HdrPictParSet& GetPictParSet() { return pictParSet_; }

private:
    // The event at a start code; cut null decides for good, else a header
    // that ran out of bytes sets *cut and gives null.
    SPL::BaseEvent* Find(uint64_t position, const uint8_t* data, int32_t available, bool* cut);
    SPL::BaseEvent* ParseParameterSet(uint64_t position, const uint8_t* data, int32_t size, bool annexB,
                                      bool* cut = nullptr);

    H264HdrSeqParSet seqParSet_;
    H264HdrPictParSet pictParSet_;
    H264HdrSEI sei_;
    H264HdrSlice slice_;
    H264HdrAccessUD accessUD_;
    H264HdrFiller filler_;
    SPL::BaseEventParser<H264HdrSeqParSet> seqParSetEvent_;
    SPL::BaseEventParser<H264HdrPictParSet> pictParSetEvent_;
    SPL::BaseEventParser<H264HdrSEI> seiEvent_;
    SPL::BaseEventParser<H264HdrSlice> sliceEvent_;
    SPL::BaseEventParser<H264HdrAccessUD> accessUDEvent_;
    SPL::BaseEventParser<H264HdrFiller> fillerEvent_;
};

}  // namespace SPL_H264
