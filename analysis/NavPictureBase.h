#pragma once
// One picture of a group of pictures that a seek rebuilds from recorded
// header units: its display time and duration, the time the stream's own
// timing gives it, and the byte positions from which it can be decoded.
//
// Each codec's kind is also a copy of that codec's parsed picture header and
// tells the picture's display-order key. The header collectors make the
// pictures and hand them to a group (NavGopBase), which owns them; every
// time and position starts as none (TimeLine::kNone), flag and duration as 0.

#include "navigation/TimeLine.h"
#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/ves/VESPictureHdr.h"

#include <cstdint>
#include <memory>

namespace DMX {

class NavPictureBase {
public:
    virtual ~NavPictureBase() = default;

    // The key that orders the group's pictures for display (smallest first).
    virtual int32_t GetKey() const = 0;
    // A picture of the same kind with the same header copy, key and fields.
    virtual std::unique_ptr<NavPictureBase> Clone() const = 0;

    // Display time in 100 ns: the timestamp of the picture's packet when
    // made, rewritten by NavGopBase::ComputeTimes.
    int64_t time = TimeLine::kNone;
    // Set: NavGopBase::ComputeTimes never anchors its time line here.
    uint8_t noReference = 0;
    // The time the stream's own timing gives (plane time stamps, picture
    // timing), written by NavGopBase::SetCodedTimes.
    int64_t codedTime = TimeLine::kNone;
    // Display duration in 100 ns.
    uint32_t duration = 0;
    // Where decoding this picture can start: the packet of the first
    // sequence-level header since the previous picture, else its own packet.
    int64_t startPosition = TimeLine::kNone;
    // The picture header's own position (MPEG-1/2 video only).
    int64_t headerPosition = TimeLine::kNone;

protected:
    NavPictureBase() = default;
    NavPictureBase(const NavPictureBase&) = default;
    NavPictureBase& operator=(const NavPictureBase&) = default;
};

// Implements Clone for a kind K that is copy-constructible.
template <typename K>
class NavPictureCloneable : public NavPictureBase {
public:
    std::unique_ptr<NavPictureBase> Clone() const override {
        return std::make_unique<K>(static_cast<const K&>(*this));
    }
};

// MPEG-1/2 video: keyed by the header's temporal_reference.
class NavPictureMpeg : public NavPictureCloneable<NavPictureMpeg>, public SPL_VES::VESPictureHdr {
public:
    explicit NavPictureMpeg(const SPL_VES::VESPictureHdr& header) : SPL_VES::VESPictureHdr(header) {}
    int32_t GetKey() const override { return temporal_reference; }
};

// H.264: the picture's first slice, keyed by the picture order count.
class NavPictureH264 : public NavPictureCloneable<NavPictureH264>, public SPL_H264::H264HdrSlice {
public:
    NavPictureH264(const SPL_H264::H264HdrSlice& header, int32_t key)
        : SPL_H264::H264HdrSlice(header), key_(key) {}
    int32_t GetKey() const override { return key_; }

private:
    int32_t key_;
};

// MPEG-4 Part 2 video: keyed by the plane's time in time-increment ticks
// (the collector adds 1 for a plane that is not coded).
class NavPictureMPEG4 : public NavPictureCloneable<NavPictureMPEG4>, public SPL_MPEG4::MPEG4HdrVidObjPlane {
public:
    NavPictureMPEG4(const SPL_MPEG4::MPEG4HdrVidObjPlane& header, uint32_t key)
        : SPL_MPEG4::MPEG4HdrVidObjPlane(header), key_(key) {}
    int32_t GetKey() const override { return static_cast<int32_t>(key_); }

private:
    uint32_t key_;
};

// VC-1: keyed by a counter in decode order, which the collector rewrites
// into display order once the group is complete.
class NavPictureVC1 : public NavPictureCloneable<NavPictureVC1>, public SPL_VC1::VC1HdrPictureLayer {
public:
    NavPictureVC1(const SPL_VC1::VC1HdrPictureLayer& header, uint32_t key)
        : SPL_VC1::VC1HdrPictureLayer(header), key_(key) {}
    int32_t GetKey() const override { return static_cast<int32_t>(key_); }
    // A picture already in a group stays mapped under its old key: rebuild
    // the group (NavGopBase::Assign) after rewriting keys.
    void SetKey(uint32_t key) { key_ = key; }

private:
    uint32_t key_;
};

// H.263: keyed by the temporal reference as the collector gives it (the
// 8-bit field wraps, so the collector passes it unwrapped).
class NavPictureH263 : public NavPictureCloneable<NavPictureH263>, public SPL_H263::H263HdrPicture {
public:
    NavPictureH263(const SPL_H263::H263HdrPicture& header, uint32_t key)
        : SPL_H263::H263HdrPicture(header), key_(key) {}
    int32_t GetKey() const override { return static_cast<int32_t>(key_); }

private:
    uint32_t key_;
};

}  // namespace DMX
