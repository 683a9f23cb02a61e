#pragma once
// One picture of a group of pictures while an index is built or searched:
// its time, display time, duration, the byte position where reading for it
// starts, its rank in display order and the key that orders it for display.
//
// A group (GOPBase) owns its pictures. PictureTemplate adds a copy of the
// codec's parsed picture header; an index seek uses plain PictureBase.

#include "navigation/TimeLine.h"

#include <cstdint>
#include <memory>

namespace DMX {

class PictureBase {
public:
    static constexpr uint32_t kDefaultDuration = 333333;

    explicit PictureBase(uint32_t displayKey) : displayKey_(displayKey) {}
    PictureBase(const PictureBase&) = delete;
    virtual ~PictureBase() = default;

    // Copies every field but the display key, which a picture keeps for life.
    PictureBase& operator=(const PictureBase& other);

    // Temporal reference, picture order count or a running number, by codec;
    // ordered as a signed 32-bit value.
    virtual uint32_t GetDisplayKey() const { return displayKey_; }
    // A picture of the same class with the same key and fields.
    virtual std::unique_ptr<PictureBase> Clone() const;

    // 100 ns: the timestamp of the picture's packet while indexing, the
    // entry's time during a seek; GOPBase::ComputeTimes rewrites it.
    int64_t time = TimeLine::kNone;
    // Set: GOPBase::ComputeTimes never anchors its time line here.
    uint8_t anchorExcluded = 0;
    // 100 ns, from GOPBase::SetDisplayTimes.
    int64_t displayTime = TimeLine::kNone;
    // Display duration, 100 ns.
    uint32_t duration = kDefaultDuration;
    // Where reading must start to get this picture.
    int64_t position = TimeLine::kNone;
    // Rank in display order from 0, from GOPBase::NumberInDisplayOrder.
    uint32_t displayIndex = 0;

private:
    uint32_t displayKey_;
};

// A picture with a copy of the parsed picture header H of its codec (its
// fields, not its parsing state).
template <typename H>
class PictureTemplate : public PictureBase {
public:
    PictureTemplate(const H& header, uint32_t displayKey) : PictureBase(displayKey), header_(header) {}

    const H& GetHeader() const { return header_; }

    std::unique_ptr<PictureBase> Clone() const override {
        auto copy = std::make_unique<PictureTemplate>(header_, GetDisplayKey());
        static_cast<PictureBase&>(*copy) = *this;
        return copy;
    }

private:
    H header_;
};

}  // namespace DMX
