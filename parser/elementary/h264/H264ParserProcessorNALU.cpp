#include "parser/elementary/h264/H264ParserProcessorNALU.h"

#include <algorithm>

namespace SPL_H264 {

namespace {

uint64_t ReadLength(const uint8_t* p) {
    return (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | uint64_t{p[3]};
}

}  // namespace

template <typename PositionOf>
int64_t H264ParserProcessorNALU::WalkUnits(const uint8_t* units, int64_t count, PositionOf positionOf) {
    int64_t offset = 0;
    while (count - offset >= kLengthFieldSize) {
        const uint8_t* unit = units + offset;
        const uint64_t length = ReadLength(unit);
        const uint64_t afterLength = static_cast<uint64_t>(count - offset - kLengthFieldSize);
        // The header parse sees no more than the unit's own bytes.
        const auto nalBytes = static_cast<int32_t>(std::min(length, afterLength));
        SPL::BaseEvent* event = consumer_.OnNalUnit(positionOf(offset), unit + kLengthFieldSize, nalBytes);
        if (event != nullptr) {
            handlerInfo_.Clear();
            stream_.OnEvent(event, &handlerInfo_);
        }
        const uint64_t unitSize = length + kLengthFieldSize;
        const auto left = static_cast<uint64_t>(count - offset);
        if (unitSize > left) {
            pendingSkip_ = unitSize - left;
            return count;
        }
        offset += static_cast<int64_t>(unitSize);
        unitOffset_ = static_cast<uint32_t>(offset);
    }
    return offset;
}

bool H264ParserProcessorNALU::Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                                      bool start) {
    buffer_.Allocate(kBufferCapacity);
    if (data == nullptr || size < 1) {
        return true;
    }
    if (discontinuity) {
        buffer_.Clear();
    }
    unitOffset_ = 0;
    if (!start && pendingSkip_ == 0 && buffer_.GetDataSize() == 0) {
        return false;
    }
    if (pendingSkip_ >= static_cast<uint64_t>(size)) {
        pendingSkip_ -= static_cast<uint64_t>(size);
        return true;
    }
    const auto skipped = static_cast<int32_t>(pendingSkip_);
    pendingSkip_ = 0;
    position += static_cast<uint64_t>(skipped);
    data += skipped;
    size -= skipped;

    // A length field cut at the end of the last input is joined to this one
    // in the block buffer.
    if (buffer_.GetDataSize() > 0) {
        if (buffer_.Append(position, data, size)) {
            const int64_t walked = WalkUnits(buffer_.GetReadPtr(), buffer_.GetDataSize(),
                                             [this](int64_t offset) { return buffer_.OffsetToPosition(offset); });
            if (pendingSkip_ != 0) {
                buffer_.Clear();
            } else {
                buffer_.Consume(static_cast<int32_t>(walked));
            }
            return true;
        }
        buffer_.Clear();  // does not fit: the cut length field is lost
    }
    // Otherwise the units are walked where they are, and only a cut length
    // field is kept.
    const int64_t walked =
        WalkUnits(data, size, [position](int64_t offset) { return position + static_cast<uint64_t>(offset); });
    if (pendingSkip_ == 0 && walked < size) {
        buffer_.Append(position + static_cast<uint64_t>(walked), data + walked, static_cast<int32_t>(size - walked));
    }
    return true;
}

}  // namespace SPL_H264
