/*
 * Counts frames by listening to the state changes of an elementary stream. Attach registers the
 * counter with the stream, and each notification then goes through IsFrame, which looks at the
 * stream's concrete type and current state. The total only grows, and streams attached to the same
 * counter add to one sum.
 */
#include "tests/parser/framework/detection/support/FrameCounter.h"

#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/dts/DTSStream.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/lpcm/LPCMStream.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "parser/elementary/vc1/VC1Stream.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/StreamStateHelper.h"

namespace DetectionTest {

namespace {

// Video streams also announce other headers, so their state must be the one that stands for a
// picture. A source of an unlisted type is not counted.
bool IsFrame(SPL::StreamStateHelper* source) {
    if (auto* video = dynamic_cast<SPL_VES::VESStream*>(source)) {
        return video->GetState() == SPL_VES::VESStatePictureHdr;
    }
    if (auto* h264 = dynamic_cast<SPL_H264::H264Stream*>(source)) {
        if (h264->GetState() != SPL_H264::H264State_Slice) {
            return false;
        }
        const auto* event = dynamic_cast<const SPL::BaseEventParser<SPL_H264::H264HdrSlice>*>(h264->GetEvent());
        // A picture can have several slices, and just the one starting at macroblock 0 counts.
        // Slices starting at 0 and 4080 therefore give one frame. Without a slice event nothing is
        // counted.
        return event != nullptr && event->GetHeader()->first_mb_in_slice == 0;
    }
    if (auto* mpeg4 = dynamic_cast<SPL_MPEG4::MPEG4Stream*>(source)) {
        return mpeg4->GetState() == SPL_MPEG4::MPEG4StateVidObjPlane;
    }
    if (auto* vc1 = dynamic_cast<SPL_VC1::VC1Stream*>(source)) {
        return vc1->GetState() == SPL_VC1::VC1StatePictureLayer;
    }
    // The audio streams and DVD LPCM announce nothing but their frames.
    return dynamic_cast<SPL_AC3::AC3Stream*>(source) != nullptr ||
           dynamic_cast<SPL_AES::AESStream*>(source) != nullptr ||
           dynamic_cast<SPL_AAC::AACStream*>(source) != nullptr ||
           dynamic_cast<SPL_DTS::DTSStream*>(source) != nullptr ||
           dynamic_cast<SPL_LPCM::LPCMStream*>(source) != nullptr;
}

}  // namespace

void FrameCounter::OnEvent(SPL::StreamStateHelper* source) {
    if (IsFrame(source)) {
        ++frames;
    }
}

// A null stream also returns false, since the cast of a null pointer gives null. The stream
// receives a pointer to this counter and not a copy, so frames changes while the stream is parsed.
bool FrameCounter::Attach(SPL::BaseStream* stream) {
    auto* helper = dynamic_cast<SPL::StreamStateHelper*>(stream);
    if (helper == nullptr) {
        return false;
    }
    helper->AddListener(this);
    return true;
}

}  // namespace DetectionTest
