#pragma once
// Recognises an MPEG-1/2 video elementary stream: a sequence header followed,
// after the headers that may stand between them, by an I or P picture. Keeps
// the headers it found and a copy of the sequence header's bytes (with its
// extension when one follows directly).

#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>

namespace SPL_VES {

class VESParser;

class VESStreamDetector : public SPL::BaseStreamDetector {
public:
    VESStreamDetector() = default;
    // A copy takes the data, the detected flag and the four records, but no
    // resume position (it refers to the source's last buffer).
    VESStreamDetector(const VESStreamDetector& other);
    VESStreamDetector& operator=(const VESStreamDetector& other);
    ~VESStreamDetector() override = default;

    // True when data holds an MPEG-1/2 video stream. strict is handed to the
    // GOP parse only (bare-stream detection passes true, payload detection
    // false). Sets the detected flag on success; the records keep the headers
    // found.
    bool Detect(const uint8_t* data, int32_t size, bool strict);

    // Null, or where in the last buffer given to Detect a later attempt must
    // start again: the last sequence header tried, the picture coding
    // extension after a detected picture, or 100 bytes before the end.
    const uint8_t* GetResumePosition() const { return resume_; }

    const VESSeqHdr& GetSeqHdr() const { return seqHdr_; }
    const VESSeqExt& GetSeqExt() const { return seqExt_; }
    const VESPictureHdr& GetPictureHdr() const { return pictureHdr_; }
    const VESPictureCodingExt& GetPictureCodingExt() const { return pictureCodingExt_; }

private:
    bool Scan(const uint8_t* data, int32_t size, bool strict);
    // Passes over further sequence headers and extensions, GOPs, user data and
    // display extensions from q on; null when the start codes run out.
    const uint8_t* SkipToPicture(VESParser& parser, const uint8_t* q, const uint8_t* end, bool strict);
    // The first start code at which the picture coding extension parses, or null.
    const uint8_t* FindPictureCodingExt(VESParser& parser, const uint8_t* end);

    VESSeqHdr seqHdr_;
    VESSeqExt seqExt_;
    VESPictureHdr pictureHdr_;
    VESPictureCodingExt pictureCodingExt_;
    const uint8_t* resume_ = nullptr;
};

}  // namespace SPL_VES
