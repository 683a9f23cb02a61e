#pragma once
// Recognises an H.263 video elementary stream: three picture start codes in a
// row, the first and the third with picture headers of the same source
// format. Keeps the first picture's header and a copy of its bytes.

#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>

namespace SPL_H263 {

class H263StreamDescriptor : public SPL::BaseStreamDetector {
public:
    // The mode of a bare-stream detection: the stream may start anywhere in
    // the buffer, and a third picture must confirm the first.
    static constexpr int32_t kModeBareStream = 1;

    H263StreamDescriptor() = default;
    // A copy takes the data, the detected flag and the header, but no resume
    // position (it refers to the source's last buffer).
    H263StreamDescriptor(const H263StreamDescriptor& other);
    H263StreamDescriptor& operator=(const H263StreamDescriptor& other);
    ~H263StreamDescriptor() override = default;

    // True when data holds an H.263 stream; sets the detected flag. In any
    // mode but kModeBareStream the first picture must start the buffer, and
    // one picture header with a start code after it is enough.
    bool Detect(const uint8_t* data, int32_t size, int32_t mode);

    // Null, or where in the last buffer given to Detect a later attempt must
    // start again: the first picture header found, or 100 bytes before the end.
    const uint8_t* GetResumePosition() const { return resume_; }

    const H263HdrPicture& GetPicture() const { return picture_; }

private:
    bool Scan(const uint8_t* data, int32_t size, int32_t mode);
    // The end of a detection that found no further start code.
    bool EndWithoutStartCode(int32_t mode);

    H263HdrPicture picture_;
    const uint8_t* resume_ = nullptr;
};

}  // namespace SPL_H263
