/*
 * Decides whether a buffer holds H.263 video by walking its start codes with a local parser. The
 * first header that parses is kept in picture_, the second start code only ends that picture's
 * data, and a third header has to agree on the source format.
 */
#include "parser/elementary/h263/H263StreamDescriptor.h"

#include "parser/elementary/h263/H263Parser.h"

namespace SPL_H263 {

namespace {

constexpr int32_t kResumeDistance = 100;

}  // namespace

H263StreamDescriptor::H263StreamDescriptor(const H263StreamDescriptor& other)
    : SPL::BaseStreamDetector(other), picture_(other.picture_) {}

H263StreamDescriptor& H263StreamDescriptor::operator=(const H263StreamDescriptor& other) {
    if (&other != this) {
        SPL::BaseStreamDetector::operator=(other);
        picture_ = other.picture_;
    }
    return *this;
}

bool H263StreamDescriptor::Detect(const uint8_t* data, int32_t size, int32_t mode) {
    resume_ = data;
    // With 1000 bytes the default resume position is data + 900; with 100 or fewer it is data
    // itself.
    if (data != nullptr && size > kResumeDistance) {
        resume_ = data + size - kResumeDistance;
    }
    picture_.Reset();
    if (data == nullptr || size <= 0) {
        return false;
    }
    return Scan(data, size, mode);
}

bool H263StreamDescriptor::Scan(const uint8_t* data, int32_t size, int32_t mode) {
    H263Parser parser(H263Parser::kScanMinimumRemaining);
    parser.SetBuffer(data, size);
    const uint8_t* p = nullptr;
    // Start codes whose header fails to parse are passed over.
    while ((p = parser.FindNext()) != nullptr) {
        if (picture_.Parse(p, parser.GetAvailable())) {
            break;
        }
    }
    if (p == nullptr) {
        return false;
    }
    resume_ = p;
    // resume_ is already set here, so a refused offset still tells the caller where the header
    // lies.
    if (mode != kModeBareStream && p != data) {
        return false;
    }
    const uint8_t* q = parser.FindNext();
    if (q == nullptr) {
        return EndWithoutStartCode(mode);
    }
    SetData(p, static_cast<uint32_t>(q - p));
    const uint8_t* r = parser.FindNext();
    if (r == nullptr) {
        return EndWithoutStartCode(mode);
    }
    H263HdrPicture third;
    if (!third.Parse(r, parser.GetAvailable()) || third.source_format != picture_.source_format) {
        return false;
    }
    SetDetected(true);
    return true;
}

bool H263StreamDescriptor::EndWithoutStartCode(int32_t mode) {
    if (mode == kModeBareStream) {
        return false;
    }
    SetDetected(true);
    return true;
}

}  // namespace SPL_H263
