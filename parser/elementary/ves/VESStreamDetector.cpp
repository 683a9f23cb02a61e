/*
 * Detect sets a fallback resume position, clears the sequence records and runs Scan, which walks
 * the start codes with one VESParser. That parser is shared with SkipToPicture and
 * FindPictureCodingExt, so each FindNext moves the scan on for all of them and no start code is
 * visited twice.
 */
#include "parser/elementary/ves/VESStreamDetector.h"

#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESHdrSeqDisplayExt.h"
#include "parser/elementary/ves/VESHdrUserData.h"
#include "parser/elementary/ves/VESParser.h"

namespace SPL_VES {

namespace {

constexpr int32_t kResumeDistance = 100;

int32_t Available(const uint8_t* p, const uint8_t* end) { return static_cast<int32_t>(end - p); }

// The headers that may stand between a sequence header and its first picture,
// in the order one pass tries them, each in a record of its own.
constexpr int kInterveningKinds = 5;

// Parses into temporaries, so a repeated sequence header or extension doesn't overwrite the
// members that describe the first one.
bool ParsesAsIntervening(int kind, const uint8_t* q, int32_t available, bool strict) {
    switch (kind) {
        case 0: return VESSeqHdr().Parse(q, available, true);
        case 1: return VESSeqExt().Parse(q, available, true);
        case 2: return VESGop().Parse(q, available, strict);
        case 3: return VESHdrUserData().Parse(q, available);
        default: return VESHdrSeqDisplayExt().Parse(q, available, true);
    }
}

}  // namespace

VESStreamDetector::VESStreamDetector(const VESStreamDetector& other)
    : SPL::BaseStreamDetector(other),
      seqHdr_(other.seqHdr_),
      seqExt_(other.seqExt_),
      pictureHdr_(other.pictureHdr_),
      pictureCodingExt_(other.pictureCodingExt_) {}

// The target keeps its own resume_, which still refers to the last buffer it was given itself.
VESStreamDetector& VESStreamDetector::operator=(const VESStreamDetector& other) {
    if (&other != this) {
        SPL::BaseStreamDetector::operator=(other);
        seqHdr_ = other.seqHdr_;
        seqExt_ = other.seqExt_;
        pictureHdr_ = other.pictureHdr_;
        pictureCodingExt_ = other.pictureCodingExt_;
    }
    return *this;
}

bool VESStreamDetector::Detect(const uint8_t* data, int32_t size, bool strict) {
    // Fallback for when no sequence header parses: with 1000 bytes a later attempt starts at
    // offset 900, with 100 or fewer at the start.
    resume_ = data;
    if (size > kResumeDistance) {
        resume_ = data + size - kResumeDistance;
    }
    seqHdr_.Reset();
    seqExt_.Reset();
    if (data == nullptr || size <= 0) {
        return false;
    }
    try {
        return Scan(data, size, strict);
    } catch (...) {
        return false;
    }
}

bool VESStreamDetector::Scan(const uint8_t* data, int32_t size, bool strict) {
    const uint8_t* const end = data + size;
    VESParser parser(VESParser::kScanMinimumRemaining);
    parser.SetBuffer(data, size);
    while (const uint8_t* p = parser.FindNext()) {
        if (!seqHdr_.Parse(p, Available(p, end), true)) {
            continue;
        }
        // Set before anything else is read, so that running out of start codes below leaves the
        // retry at this header.
        resume_ = p;
        const uint8_t* q = parser.FindNext();
        if (q == nullptr) {
            return false;
        }
        if (seqExt_.Parse(q, Available(q, end), true)) {
            q = parser.FindNext();
            if (q == nullptr) {
                return false;
            }
        }
        // q is now the first start code after the header and its optional extension: with a
        // 12-byte header and a 10-byte extension, 22 bytes are kept. This happens before a picture
        // is confirmed.
        SetData(p, static_cast<uint32_t>(q - p));
        q = SkipToPicture(parser, q, end, strict);
        if (q == nullptr) {
            return false;
        }
        if (!pictureHdr_.Parse(q, Available(q, end))) {
            continue;
        }
        // Any other picture type sends the loop on to look for another sequence header.
        if (pictureHdr_.pictureType == VESPictureHdr::kPictureI || pictureHdr_.pictureType == VESPictureHdr::kPictureP) {
            SetDetected(true);
            // Null when no such extension follows; the detection still stands.
            resume_ = FindPictureCodingExt(parser, end);
            return true;
        }
    }
    return false;
}

const uint8_t* VESStreamDetector::SkipToPicture(VESParser& parser, const uint8_t* q, const uint8_t* end,
                                                bool strict) {
    // q moves on within a pass, so GOP then user data takes one pass, while user data then GOP
    // takes two. A last pass that matches nothing ends the loop.
    for (;;) {
        bool passedAny = false;
        for (int kind = 0; kind < kInterveningKinds; ++kind) {
            if (!ParsesAsIntervening(kind, q, Available(q, end), strict)) {
                continue;
            }
            passedAny = true;
            q = parser.FindNext();
            if (q == nullptr) {
                return nullptr;
            }
        }
        if (!passedAny) {
            return q;
        }
    }
}

const uint8_t* VESStreamDetector::FindPictureCodingExt(VESParser& parser, const uint8_t* end) {
    while (const uint8_t* p = parser.FindNext()) {
        if (pictureCodingExt_.Parse(p, Available(p, end))) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace SPL_VES
