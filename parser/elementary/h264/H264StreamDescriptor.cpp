/*
 * Searches a buffer for a sequence parameter set, then a picture parameter set, then a slice that
 * parses with both. Detect resets the three records and sets a default resume position, and Search
 * walks the NAL units strictly forward with one parser, filling the records as it goes. The bytes
 * holding the parameter sets are stored once their end is known, before a slice is looked for, so
 * they can be present even when detection fails.
 */
#include "parser/elementary/h264/H264StreamDescriptor.h"

#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrNU.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264Parser.h"

#include <new>

namespace SPL_H264 {

namespace {

// Payload type of the SEI message that may come before the first SPS and
// then starts the kept bytes.
constexpr uint32_t kSeiBeforeSps = 24;

}  // namespace

// resumePosition_ is not copied because it points into the input buffer given to other, which the
// copy does not own.
H264StreamDescriptor::H264StreamDescriptor(const H264StreamDescriptor& other)
    : SPL::BaseStreamDetector(other),
      seqParSet_(other.seqParSet_),
      pictParSet_(other.pictParSet_),
      slice_(other.slice_),
      nalLengthSize_(other.nalLengthSize_) {}

H264StreamDescriptor& H264StreamDescriptor::operator=(const H264StreamDescriptor& other) {
    // Without this check a self-assignment would clear resumePosition_.
    if (this != &other) {
        Assign(other);
        seqParSet_ = other.seqParSet_;
        pictParSet_ = other.pictParSet_;
        slice_ = other.slice_;
        nalLengthSize_ = other.nalLengthSize_;
        resumePosition_ = nullptr;
    }
    return *this;
}

bool H264StreamDescriptor::Detect(const uint8_t* data, int32_t size, bool strict) {
    // The default until Search finds a better place: for 1000 bytes it is offset 900, for 100
    // bytes or fewer the start of data.
    resumePosition_ = size > kResumeTail ? data + size - kResumeTail : data;
    seqParSet_.Reset();
    pictParSet_.Reset();
    slice_.Reset();
    if (data == nullptr || size < 1) {
        return false;
    }
    try {
        return Search(data, size, strict);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool H264StreamDescriptor::Search(const uint8_t* data, int32_t size, bool strict) {
    H264Parser parser;
    parser.SetBuffer(data, size);
    const uint8_t* const end = data + size;
    auto available = [end](const uint8_t* p) { return static_cast<int32_t>(end - p); };

    // Up to the sequence parameter set: delimiters and other units are
    // passed over; an SEI with payload type 24 starts the kept bytes.
    const uint8_t* keptStart = nullptr;
    for (;;) {
        const uint8_t* p = parser.FindNext();
        if (p == nullptr) {
            return false;
        }
        H264HdrAccessUD delimiter;
        if (delimiter.Parse(p, available(p))) {
            continue;
        }
        H264HdrSEI sei;
        // At this point seqParSet_ is still in its reset state. A further matching SEI replaces
        // keptStart, so the kept bytes start at the last one before the SPS.
        if (sei.ParseWithSPS(p, available(p), seqParSet_) && sei.HasPayloadType(kSeiBeforeSps)) {
            keptStart = p;
            resumePosition_ = p;
            continue;
        }
        if (seqParSet_.Parse(p, available(p))) {
            resumePosition_ = p;
            if (keptStart == nullptr) {
                keptStart = p;
            }
            break;
        }
    }
    // The picture parameter set.
    for (;;) {
        // Units between the SPS and the PPS are passed over here but still end up in the kept
        // bytes.
        const uint8_t* p = parser.FindNext();
        if (p == nullptr) {
            return false;
        }
        if (pictParSet_.Parse(p, available(p))) {
            break;
        }
    }
    // The first unit after the picture parameter sets.
    const uint8_t* r = nullptr;
    // Further picture parameter sets are skipped by type alone, so pictParSet_ holds the first one
    // that parsed. The loop leaves r on the unit that ends the kept range.
    for (;;) {
        r = parser.FindNext();
        if (r == nullptr) {
            return false;
        }
        H264HdrNU unit;
        if (!unit.Parse(r, available(r))) {
            return false;
        }
        if (unit.nal_unit_type != kNalPPS) {
            break;
        }
    }
    // The unit at r is not included: with the SPS at offset 0, PPS units at 30 and 40 and the next
    // unit at 50, 50 bytes are kept.
    SetData(keptStart, static_cast<uint32_t>(r - keptStart));
    H264HdrSEI sei;
    if (sei.ParseWithSPS(r, available(r), seqParSet_)) {
        r = parser.FindNext();
        if (r == nullptr) {
            return false;
        }
    }
    // A slice that parses with both sets.
    for (;;) {
        if (slice_.ParseWithParSets(r, available(r), seqParSet_, pictParSet_)) {
            SetDetected(true);
            return true;
        }
        // A unit that is no usable slice is passed over as long as its NAL header parses;
        // otherwise detection fails, strict or not.
        H264HdrNU unit;
        if (!unit.Parse(r, available(r))) {
            return false;
        }
        r = parser.FindNext();
        if (r == nullptr) {
            if (strict) {
                return false;
            }
            SetDetected(true);
            return true;
        }
    }
}

}  // namespace SPL_H264
