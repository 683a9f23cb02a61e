/*
 * Decides whether a buffer holds this kind of video by walking its start codes once with a single
 * parser. The scan first looks for a layer, noting a sequence start on the way, then hands the
 * same parser to the search for an intra plane, which continues from where the scan stopped. The
 * layer found is shared between both steps and stays available afterwards, even when no intra
 * plane follows.
 */
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"

#include "parser/elementary/mpeg4/MPEG4HdrGOV.h"
#include "parser/elementary/mpeg4/MPEG4HdrUD.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/mpeg4/MPEG4Parser.h"

namespace SPL_MPEG4 {

namespace {

constexpr int32_t kResumeDistance = 100;

int32_t Available(const uint8_t* p, const uint8_t* end) { return static_cast<int32_t>(end - p); }

}  // namespace

MPEG4StreamDescriptor::MPEG4StreamDescriptor(const MPEG4StreamDescriptor& other)
    : SPL::BaseStreamDetector(other), vidObjLayer_(other.vidObjLayer_) {}

MPEG4StreamDescriptor& MPEG4StreamDescriptor::operator=(const MPEG4StreamDescriptor& other) {
    if (&other != this) {
        SPL::BaseStreamDetector::operator=(other);
        vidObjLayer_ = other.vidObjLayer_;
    }
    return *this;
}

bool MPEG4StreamDescriptor::Detect(const uint8_t* data, int32_t size) {
    // Set before any scanning so that early failures also leave a position: for 1000 bytes it is
    // offset 900, and for 100 or fewer it is the start.
    resume_ = data;
    if (size > kResumeDistance) {
        resume_ = data + size - kResumeDistance;
    }
    // Cleared so that headers from an earlier buffer cannot pass for results of this one.
    vidObjLayer_.Reset();
    visObjSeqStart_.Reset();
    if (data == nullptr || size <= 0) {
        return false;
    }
    try {
        // An exception during the scan, for instance while the data is copied, counts as not
        // detected.
        return Scan(data, size);
    } catch (...) {
        return false;
    }
}

bool MPEG4StreamDescriptor::Scan(const uint8_t* data, int32_t size) {
    const uint8_t* const end = data + size;
    MPEG4Parser parser(MPEG4Parser::kStep, MPEG4Parser::kScanMinimumRemaining);
    parser.SetBuffer(data, size);
    const uint8_t* keptStart = nullptr;
    while (const uint8_t* p = parser.FindNext()) {
        // Only the first sequence start that parses is kept. It cannot be a layer itself, so the
        // scan moves to the next start code before trying one.
        if (!visObjSeqStart_.IsValid() && visObjSeqStart_.Parse(p, Available(p, end))) {
            keptStart = p;
            p = parser.FindNext();
            if (p == nullptr) {
                return false;
            }
        }
        if (!vidObjLayer_.Parse(p, Available(p, end), nullptr)) {
            continue;
        }
        // From here on a failed attempt resumes at the layer, so that it is parsed again together
        // with the data after it.
        resume_ = p;
        // The next start code marks where the layer ends; without it the length of the
        // configuration is unknown.
        const uint8_t* q = parser.FindNext();
        if (q == nullptr) {
            return false;
        }
        // With a sequence start at 0, the layer at 30 and the next start code at 60, 60 bytes are
        // kept; without the sequence start, the 30 from the layer on.
        const uint8_t* from = keptStart != nullptr ? keptStart : p;
        SetData(from, static_cast<uint32_t>(q - from));
        return FindIntraVop(parser, q, end);
    }
    return false;
}

// The loop tests q before advancing because the parser has already moved onto it. Planes of other
// coding types are passed over, and the search ends with the buffer.
bool MPEG4StreamDescriptor::FindIntraVop(MPEG4Parser& parser, const uint8_t* q, const uint8_t* end) {
    MPEG4HdrVidObjPlane plane;
    for (; q != nullptr; q = parser.FindNext()) {
        const int32_t available = Available(q, end);
        if (MPEG4HdrUD().Parse(q, available) || MPEG4HdrGOV().Parse(q, available)) {
            continue;
        }
        if (plane.Parse(q, available, vidObjLayer_) && plane.vop_coding_type == MPEG4HdrVidObjPlane::kVopI) {
            SetDetected(true);
            return true;
        }
    }
    return false;
}

}  // namespace SPL_MPEG4
