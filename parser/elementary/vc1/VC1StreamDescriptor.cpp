/*
 * Detects VC-1 by requiring, in order, a sequence layer, then an entry point and a picture layer
 * that parse against it, with other start codes allowed between them. One parser walks forward
 * through all three searches, so none goes back to a start code already passed. The stored data
 * runs from the sequence layer up to the start code after the entry point.
 */
#include "parser/elementary/vc1/VC1StreamDescriptor.h"

#include "parser/elementary/ves/VESParser.h"

namespace SPL_VC1 {

namespace {

constexpr int32_t kResumeDistance = 100;

}  // namespace

VC1StreamDescriptor::VC1StreamDescriptor(const VC1StreamDescriptor& other)
    : SPL::BaseStreamDetector(other),
      sequenceLayer_(other.sequenceLayer_),
      entryPoint_(other.entryPoint_),
      pictureLayer_(other.pictureLayer_) {}

VC1StreamDescriptor& VC1StreamDescriptor::operator=(const VC1StreamDescriptor& other) {
    if (&other != this) {
        SPL::BaseStreamDetector::operator=(other);
        sequenceLayer_ = other.sequenceLayer_;
        entryPoint_ = other.entryPoint_;
        pictureLayer_ = other.pictureLayer_;
    }
    return *this;
}

bool VC1StreamDescriptor::Detect(const uint8_t* data, int32_t size) {
    resume_ = data;
    // Until a sequence layer is found, a later attempt starts in the last 100 bytes: 1000 bytes
    // resume at offset 900, 100 or fewer at 0.
    if (data != nullptr && size > kResumeDistance) {
        resume_ = data + size - kResumeDistance;
    }
    sequenceLayer_.Reset();
    entryPoint_.Reset();
    pictureLayer_.Reset();
    if (data == nullptr || size <= 0) {
        return false;
    }
    return Scan(data, size);
}

bool VC1StreamDescriptor::Scan(const uint8_t* data, int32_t size) {
    SPL_VES::VESParser parser(SPL_VES::VESParser::kScanMinimumRemaining);
    parser.SetBuffer(data, size);
    const uint8_t* p = nullptr;
    while ((p = parser.FindNext()) != nullptr && !sequenceLayer_.Parse(p, parser.GetAvailable())) {
    }
    if (p == nullptr) {
        return false;
    }
    // A retry needs the sequence layer again, as Detect resets all three records.
    resume_ = p;
    const uint8_t* e = nullptr;
    while ((e = parser.FindNext()) != nullptr &&
           !entryPoint_.ParseWithSequenceLayer(e, parser.GetAvailable(), sequenceLayer_)) {
    }
    if (e == nullptr) {
        return false;
    }
    const uint8_t* q = parser.FindNext();
    if (q == nullptr) {
        return false;
    }
    SetData(p, static_cast<uint32_t>(q - p));
    // Starts with q itself, which may already be the picture.
    for (const uint8_t* r = q; r != nullptr; r = parser.FindNext()) {
        if (pictureLayer_.ParseWithSequenceLayer(r, parser.GetAvailable(), sequenceLayer_)) {
            SetDetected(true);
            return true;
        }
    }
    return false;
}

}  // namespace SPL_VC1
