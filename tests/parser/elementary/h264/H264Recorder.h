#pragma once
// A stream for the tests that records what the parse loops hand it, follows
// the slices with an SPL_H264::H264StateSlices as the demultiplexer's
// adapters do, and a driver that feeds a parse loop the way its callers do.

#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264StateSlices.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/framework/ParserProcessor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace H264Test {

struct SliceRecord {
    uint64_t position = 0;
    SPL_H264::H264HdrSlice slice;
    bool newFrame = false;
    int64_t picOrderCnt = 0;
};

class RecordingStream : public SPL_H264::H264Stream {
public:
    bool OnSeqParSet(SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>* event, SPL::ConsumeInfo* info) override {
        sps = *event->GetHeader();
        kinds.push_back(7);
        positions.push_back(event->GetPosition());
        return H264Stream::OnSeqParSet(event, info);
    }
    bool OnPictParSet(SPL::BaseEventParser<SPL_H264::H264HdrPictParSet>* event, SPL::ConsumeInfo* info) override {
        kinds.push_back(8);
        positions.push_back(event->GetPosition());
        return H264Stream::OnPictParSet(event, info);
    }
    bool OnSEI(SPL::BaseEventParser<SPL_H264::H264HdrSEI>* event, SPL::ConsumeInfo* info) override {
        kinds.push_back(6);
        positions.push_back(event->GetPosition());
        seis.push_back(*event->GetHeader());
        return H264Stream::OnSEI(event, info);
    }
    bool OnSlice(SPL::BaseEventParser<SPL_H264::H264HdrSlice>* event, SPL::ConsumeInfo* info) override {
        kinds.push_back(event->GetHeader()->nal_unit_type);
        positions.push_back(event->GetPosition());
        state.ProcessSlice(*event->GetHeader(), sps);
        slices.push_back(SliceRecord{event->GetPosition(), *event->GetHeader(), state.IsNewFrame(),
                                     state.GetPicOrderCnt()});
        return H264Stream::OnSlice(event, info);
    }
    bool OnAccessUD(SPL::BaseEventParser<SPL_H264::H264HdrAccessUD>* event, SPL::ConsumeInfo* info) override {
        kinds.push_back(9);
        positions.push_back(event->GetPosition());
        return H264Stream::OnAccessUD(event, info);
    }
    bool OnFiller(SPL::BaseEventParser<SPL_H264::H264HdrFiller>* event, SPL::ConsumeInfo* info) override {
        kinds.push_back(12);
        positions.push_back(event->GetPosition());
        return H264Stream::OnFiller(event, info);
    }

    size_t FrameCount() const {
        return static_cast<size_t>(
            std::count_if(slices.begin(), slices.end(), [](const SliceRecord& r) { return r.newFrame; }));
    }

    SPL_H264::H264HdrSeqParSet sps;
    SPL_H264::H264StateSlices state;
    std::vector<uint8_t> kinds;  // nal_unit_type of every event, in order
    std::vector<uint64_t> positions;
    std::vector<SliceRecord> slices;
    std::vector<SPL_H264::H264HdrSEI> seis;
};

using Loop = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, RecordingStream>;

// Presents source to a parse loop in pieces of chunk bytes, keeping what the
// loop has not finished with in front of the next piece, and presents the
// last bytes as the end of the input.
template <typename L>
void Drive(L& loop, const std::vector<uint8_t>& source, size_t chunk) {
    std::vector<uint8_t> buffer;
    uint64_t bufferPosition = 0;
    size_t next = 0;
    while (next < source.size()) {
        const size_t take = std::min(chunk, source.size() - next);
        buffer.insert(buffer.end(), source.begin() + static_cast<long>(next),
                      source.begin() + static_cast<long>(next + take));
        next += take;
        loop.Process(bufferPosition, buffer.data(), static_cast<int32_t>(buffer.size()), false, false);
        if (loop.GetSkipSize() > 0) {
            next = std::min(source.size(), next + static_cast<size_t>(loop.GetSkipSize()));
            buffer.clear();
            bufferPosition = next;
        } else {
            const auto processed = static_cast<size_t>(loop.GetProcessedSize());
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(processed));
            bufferPosition += processed;
        }
    }
    loop.ProcessEndOfInput(bufferPosition, buffer.data(), static_cast<int32_t>(buffer.size()), false, false);
}

}  // namespace H264Test
