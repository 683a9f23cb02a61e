/*
 * Classifies the bytes at a start code by offering them to one header record after another until
 * one parses. Each record is paired with an event that points at it; OnHeader fills that event and
 * returns its address, so the next match of the same kind overwrites it. Start codes of other
 * kinds are sorted out first by their value byte.
 */
#include "parser/elementary/ves/VESParserConsumer.h"

#include "parser/elementary/ves/VESStartCode.h"

namespace SPL_VES {

VESParserConsumer::VESParserConsumer()
    : seqHdrEvent_(&seqHdr_),
      seqExtEvent_(&seqExt_),
      gopEvent_(&gop_),
      pictureHdrEvent_(&pictureHdr_),
      pictureCodingExtEvent_(&pictureCodingExt_),
      seqDisplayExtEvent_(&seqDisplayExt_),
      userDataEvent_(&userData_) {}

namespace {

// The start code values of the headers this consumer reads.
bool IsHeaderCode(uint8_t code) {
    return code == kPictureStartCode || code == kExtensionStartCode || code == kSequenceHeaderCode ||
           code == kGroupStartCode || code == kUserDataStartCode;
}

}  // namespace

SPL::BaseEvent* VESParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (data == nullptr || available < 4) {
        return nullptr;
    }
    if (!IsHeaderCode(data[3])) {
        // Slices, mostly: every header refuses them, each reset as its
        // parse would leave it, without trying all seven.
        pictureHdr_.Reset();
        // Parse sets this next to Reset as well, so a slice leaves no type of an earlier picture
        // standing.
        pictureHdr_.pictureType = VESPictureHdr::kPictureNone;
        pictureCodingExt_.Reset();
        seqHdr_.Reset();
        seqExt_.Reset();
        gop_.Reset();
        seqDisplayExt_.Reset();
        userData_.Reset();
        return nullptr;
    }
    // A failed attempt still resets its record, while a match returns at once and leaves the
    // records behind it untouched. The extensions share the value byte B5 and differ in the
    // identifier: a sequence extension (1) fails the test for 8 here and parses further down.
    if (pictureHdr_.Parse(data, available)) {
        return Fill(pictureHdrEvent_, position, data, available);
    }
    if (pictureCodingExt_.Parse(data, available)) {
        return Fill(pictureCodingExtEvent_, position, data, available);
    }
    if (seqHdr_.Parse(data, available, true)) {
        return Fill(seqHdrEvent_, position, data, available);
    }
    if (seqExt_.Parse(data, available, true)) {
        return Fill(seqExtEvent_, position, data, available);
    }
    if (gop_.Parse(data, available, true)) {
        return Fill(gopEvent_, position, data, available);
    }
    if (seqDisplayExt_.Parse(data, available, true)) {
        return Fill(seqDisplayExtEvent_, position, data, available);
    }
    if (userData_.Parse(data, available)) {
        return Fill(userDataEvent_, position, data, available);
    }
    return nullptr;
}

}  // namespace SPL_VES
