#pragma once
// The parse loop for H.264 NAL units that are prefixed by a 4-byte
// big-endian length instead of a start code (H.264 in MPEG-4 systems
// sync-layer packets). Each unit's header is parsed from the bytes at hand;
// a unit cut at the end of an input is not accumulated: the rest of it is
// skipped from the following inputs. A length field cut at the end of an
// input waits for the next one.

#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/framework/ConsumeInfo.h"
#include "parser/framework/ParserProcessorInPlace.h"

#include <cstdint>

namespace SPL_H264 {

class H264ParserProcessorNALU : public SPL::ParserProcessorInPlace<H264Parser, H264ParserConsumer, H264Stream> {
public:
    static constexpr int32_t kLengthFieldSize = 4;

    H264ParserProcessorNALU() = default;

    // start: the input begins a packet. A continuation input with nothing
    // owed or waiting is refused (false); otherwise true.
    bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool start) override;

    // Bytes of a cut unit still to drop from the following inputs; kept
    // across Reset and discontinuities.
    uint64_t GetPendingSkip() const { return pendingSkip_; }

private:
    // Walks the length-prefixed units of count bytes; positionOf maps an
    // offset to its stream position. Returns the bytes walked past: all of
    // them when the last unit is cut (pendingSkip_ is then set), else all
    // but a trailing length field of fewer than 4 bytes.
    template <typename PositionOf>
    int64_t WalkUnits(const uint8_t* units, int64_t count, PositionOf positionOf);

    uint32_t unitOffset_ = 0;
    uint64_t pendingSkip_ = 0;
    SPL::ConsumeInfo handlerInfo_;
};

}  // namespace SPL_H264
