/*
 * Feed is the entry point: a piece that starts a packet may settle LPCM or subpicture at once, and
 * every usable piece is then buffered for Detect to search. Feed calls Detect only when the buffer
 * is about to fill, and Detect can also be called directly. Both paths share detectedKind_, which
 * Recognised sets and which stops any further report.
 */
#include "parser/framework/DetectStreamsSub.h"

#include "parser/elementary/subp/SUBPStreamDescriptor.h"
#include "parser/framework/DetectStreams.h"
#include "parser/framework/DetectionBuffer.h"

#include <algorithm>

namespace SPL {

namespace {

constexpr uint32_t kSubstreamIdBytes = 1;

}  // namespace

DetectStreamsSub::DetectStreamsSub(DetectStreams& parent, const StreamIdentifier& identifier, uint32_t expectedKind)
    : parent_(parent), identifier_(identifier), expectedKind_(expectedKind), buffer_(kBufferSize) {}

void DetectStreamsSub::Feed(const uint8_t* data, uint32_t size, bool payloadStart) {
    if (data == nullptr || size == 0) {
        return;
    }
    if (buffer_.GetCapacity() == 0) {
        buffer_.Allocate(kBufferSize);
    }
    DetectionBuffer room(buffer_, kBufferSize, kBufferLimit);
    // Detection goes first because MakeRoom may discard the oldest bytes, which would then be lost
    // unsearched.
    if (room.IsFullFor(size)) {
        Detect();
        room.MakeRoom(size);
    }
    // Reported once: later packet starts of a recognised substream are
    // only buffered.
    if (payloadStart && detectedKind_ == SubstreamKind_None) {
        if (expectedKind_ == SubstreamKind_LPCM) {
            TakeLPCMHeader(data, size);
        } else if (expectedKind_ == SubstreamKind_Subpicture) {
            const SPL_SUBP::SUBPStreamDescriptor descriptor;
            Recognised(SubstreamKind_Subpicture);
            parent_.OnDetectedSubpicture(descriptor, identifier_);
        }
    }
    room.Append(data, size);
}

void DetectStreamsSub::TakeLPCMHeader(const uint8_t* data, uint32_t size) {
    if (size <= kSubstreamIdBytes) {
        return;
    }
    SPL_LPCM::LPCMHdr header;
    const auto headerBytes = static_cast<int32_t>(std::min<uint32_t>(size - kSubstreamIdBytes, INT32_MAX));
    if (!header.Parse(data + kSubstreamIdBytes, headerBytes) || !header.IsPlausible()) {
        return;
    }
    const SPL_LPCM::LPCMHdr& reference = lpcm_.GetReferenceHeader();
    // Two agreeing headers are needed: the first plausible one becomes the reference, and a later
    // packet start of the same format confirms it. A differing header leaves the reference as it
    // was.
    if (!reference.IsValid()) {
        lpcm_.SetReferenceHeader(header);
    } else if (header.IsSameFormat(reference)) {
        Recognised(SubstreamKind_LPCM);
        parent_.OnDetectedSubstreamLPCM(lpcm_, identifier_);
    }
}

void DetectStreamsSub::Detect() {
    if (detectedKind_ != SubstreamKind_None || buffer_.GetDataSize() <= 0) {
        return;
    }
    const uint8_t* const data = buffer_.GetReadPtr();
    const int32_t size = buffer_.GetDataSize();
    DetectionBuffer drop(buffer_, kBufferSize, kBufferLimit);
    if (expectedKind_ == SubstreamKind_AC3) {
        const bool found = ac3_.Detect(data, static_cast<uint32_t>(size), false);
        // The resume pointer lies in the present block, so it is used before a later MakeRoom can
        // move those bytes. If it is null, DropBefore discards everything unread.
        drop.DropBefore({ac3_.GetResumePosition()});
        if (found) {
            Recognised(SubstreamKind_AC3);
            parent_.OnDetectedSubstreamAC3(ac3_, identifier_);
        }
    } else if (expectedKind_ == SubstreamKind_DTS) {
        const bool found = dts_.Detect(data, size, false);
        drop.DropBefore({dts_.GetResumePosition()});
        if (found) {
            Recognised(SubstreamKind_DTS);
            parent_.OnDetectedSubstreamDTS(dts_, identifier_);
        }
    }
}

void DetectStreamsSub::Recognised(uint32_t kind) {
    // Set before the parent is told, so GetDetectedKind already gives the kind inside the parent's
    // callbacks.
    detectedKind_ = kind;
    parent_.SetDetectedKind(StreamKind_PrivateStream1);
}

}  // namespace SPL
