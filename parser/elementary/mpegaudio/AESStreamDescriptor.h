#pragma once
// Detects MPEG audio: a run of frames of one format, each starting where
// the one before ends. Keeps the format found as its reference header.

#include <cstdint>

#include "parser/elementary/mpegaudio/AESHdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_AES {

class AESStreamDescriptor : public SPL::BaseStreamDetector {
public:
    AESStreamDescriptor() = default;
    // Copies the base part and the reference header; the resume position is not copied.
    AESStreamDescriptor(const AESStreamDescriptor& other);
    AESStreamDescriptor& operator=(const AESStreamDescriptor& other);
    ~AESStreamDescriptor() override = default;

    // Mode 1 (what every caller passes): true at the sixth frame that follows
    // the first at exactly its frame size with the same format. False when
    // the data ends first; the resume position then tells from where a
    // later attempt has to look again.
    bool Detect(const uint8_t* data, uint32_t length, uint32_t mode);

    const AESHdr& GetReferenceHeader() const { return reference; }
    // Null, or a pointer into the last data given to Detect: the bytes before
    // it are not needed by a later attempt.
    const uint8_t* GetResumePosition() const { return resume; }

private:
    AESHdr reference;
    const uint8_t* resume = nullptr;
};

}  // namespace SPL_AES
