/*
 * The stream is accepted when a sequence header that parses is followed, at the very next start
 * code, by a picture that parses against it. Detect clears the stored header and sets a fallback
 * resume position, then Scan does the search and moves that position once a header is found.
 */
#include "parser/elementary/avs/AVSStreamDetector.h"

#include "parser/elementary/avs/AVSHdrSlice.h"
#include "parser/elementary/avs/AVSParser.h"

namespace SPL_AVS {

namespace {

constexpr int32_t kResumeDistance = 100;

}  // namespace

AVSStreamDetector::AVSStreamDetector(const AVSStreamDetector& other)
    : SPL::BaseStreamDetector(other), seqHdr_(other.seqHdr_) {}

AVSStreamDetector& AVSStreamDetector::operator=(const AVSStreamDetector& other) {
    if (&other != this) {
        SPL::BaseStreamDetector::operator=(other);
        seqHdr_ = other.seqHdr_;
    }
    return *this;
}

bool AVSStreamDetector::Detect(const uint8_t* data, int32_t size, int32_t /*mode*/) {
    resume_ = data;
    // The fallback covers a header cut by the buffer's end: 1000 bytes resume at offset 900, while
    // 100 or fewer are retried whole.
    if (data != nullptr && size > kResumeDistance) {
        resume_ = data + size - kResumeDistance;
    }
    seqHdr_.Reset();
    if (data == nullptr || size <= 0) {
        return false;
    }
    return Scan(data, size);
}

bool AVSStreamDetector::Scan(const uint8_t* data, int32_t size) {
    AVSParser parser;
    parser.SetBuffer(data, size);
    const uint8_t* p = nullptr;
    while ((p = parser.FindNext()) != nullptr) {
        if (seqHdr_.Parse(p, parser.GetAvailable())) {
            break;
        }
    }
    if (p == nullptr) {
        return false;
    }
    // If the picture is missing or cut, the retry needs the sequence header again.
    resume_ = p;
    const uint8_t* q = parser.FindNext();
    AVSHdrSlice picture;
    if (q == nullptr || !picture.ParseWithSequenceHeader(q, parser.GetAvailable(), seqHdr_)) {
        return false;
    }
    SetData(p, static_cast<uint32_t>(q - p));
    SetDetected(true);
    return true;
}

}  // namespace SPL_AVS
