// Feeds arbitrary bytes to the H.264 code the way its callers do: the Annex B
// parse loop and the in-place loop in pieces (with a slice tracker behind
// the stream, as the demultiplexer's adapters keep one), the detector, the
// length-prefixed NAL loop in packets, and the header parsers on a bare NAL
// unit. Every piece is an exact heap copy, so a read past it is reported.
// The last input byte chooses the piece size and the packet flags, so the
// seed streams are read whole.
#include "parser/elementary/h264/H264HdrNU.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264ParserProcessorNALU.h"
#include "parser/elementary/h264/H264StateSlices.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace SPL_H264;

// Follows the stream as the demultiplexer's H.264 adapter does.
class TrackingStream : public H264Stream {
public:
    bool OnSeqParSet(SPL::BaseEventParser<H264HdrSeqParSet>* event, SPL::ConsumeInfo* info) override {
        sps = *event->GetHeader();
        sink += sps.GetAvgTimePerFrame() + sps.GetBitRate() + sps.GetChromaArrayType();
        return H264Stream::OnSeqParSet(event, info);
    }
    bool OnSEI(SPL::BaseEventParser<H264HdrSEI>* event, SPL::ConsumeInfo* info) override {
        const H264HdrSEI copy = *event->GetHeader();
        sink += copy.HasPayloadType(1) ? copy.pictureTiming.pic_struct : copy.payloadTypes.size();
        return H264Stream::OnSEI(event, info);
    }
    bool OnSlice(SPL::BaseEventParser<H264HdrSlice>* event, SPL::ConsumeInfo* info) override {
        state.ProcessSlice(*event->GetHeader(), sps);
        sink += static_cast<uint64_t>(state.GetPicOrderCnt()) + (state.IsNewFrame() ? 1 : 0);
        return H264Stream::OnSlice(event, info);
    }

    H264HdrSeqParSet sps;
    H264StateSlices state;
    uint64_t sink = 0;
};

using Loop = SPL::ParserProcessor<H264Parser, H264ParserConsumer, TrackingStream>;
using InPlaceLoop = SPL::ParserProcessorInPlace<H264Parser, H264ParserConsumer, TrackingStream>;

std::vector<uint8_t> Copy(const uint8_t* data, size_t size) { return std::vector<uint8_t>(data, data + size); }

// The caller's rules: keep what was not finished with, drop what is owed.
void RunAnnexB(const uint8_t* data, size_t size, size_t piece) {
    Loop loop;
    std::vector<uint8_t> buffer;
    uint64_t position = 0;
    size_t next = 0;
    while (next < size) {
        const size_t take = std::min(piece, size - next);
        buffer.insert(buffer.end(), data + next, data + next + take);
        next += take;
        const std::vector<uint8_t> input = buffer;  // exact size
        loop.Process(position, input.data(), static_cast<int32_t>(input.size()), false, false);
        if (loop.GetSkipSize() > 0) {
            next = std::min(size, next + static_cast<size_t>(loop.GetSkipSize()));
            buffer.clear();
            position = next;
        } else {
            const auto processed = std::min(buffer.size(), static_cast<size_t>(loop.GetProcessedSize()));
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(processed));
            position += processed;
        }
    }
    const std::vector<uint8_t> last = buffer;
    loop.ProcessEndOfInput(position, last.data(), static_cast<int32_t>(last.size()), false, false);
}

void RunInPlace(const uint8_t* data, size_t size, size_t piece) {
    InPlaceLoop loop;
    for (size_t offset = 0; offset < size; offset += piece) {
        const std::vector<uint8_t> input = Copy(data + offset, std::min(piece, size - offset));
        loop.Process(offset * 3, input.data(), static_cast<int32_t>(input.size()), offset % 7 == 3, true);
    }
    loop.Close();
}

void RunLengthPrefixed(const uint8_t* data, size_t size, size_t piece, uint8_t control) {
    H264ParserProcessorNALU loop;
    size_t index = 0;
    for (size_t offset = 0; offset < size; offset += piece, ++index) {
        const std::vector<uint8_t> input = Copy(data + offset, std::min(piece, size - offset));
        const bool start = ((control >> (index % 8)) & 1) != 0 || index == 0;
        const bool discontinuity = index % 11 == 5;
        loop.Process(offset, input.data(), static_cast<int32_t>(input.size()), discontinuity, start);
    }
    loop.Reset();
}

void RunDetector(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input = Copy(data, size);
    for (bool strict : {true, false}) {
        H264StreamDescriptor detector;
        if (detector.Detect(input.data(), static_cast<int32_t>(input.size()), strict)) {
            H264StreamDescriptor copy(detector);
            H264ParserConsumer consumer;
            consumer.SetParameterSets(copy);
        }
    }
}

// The input as one bare NAL unit, and the same bytes at a start code.
void RunHeaders(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> nal = Copy(data, size);
    const auto n = static_cast<int32_t>(nal.size());
    H264HdrSeqParSet sps;
    H264HdrPictParSet pps;
    sps.ParseNalUnit(nal.data(), n);
    pps.ParseNalUnit(nal.data(), n);
    H264HdrSlice slice;
    slice.ParseNalUnit(nal.data(), n, sps, pps);
    H264HdrSEI sei;
    sei.ParseWithSPS(nal.data(), n, sps);
    H264HdrNU unit;
    unit.Parse(nal.data(), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t control = input[size - 1];
    const size_t piece = 1 + (static_cast<size_t>(control) * 131) % 3000;
    RunAnnexB(input, size, piece);
    RunInPlace(input, size, piece);
    RunLengthPrefixed(input, size, piece, control);
    RunDetector(input, size);
    RunHeaders(input, size);
    return 0;
}
