/*
 * Decides the format of one stream from its payload. Feed first tries the kinds that need no
 * buffered bytes, then buffers the piece; RunDetectors works on that buffer when it is full or
 * when Detect asks. Each attempt drops bytes the detectors have finished with, so the next one
 * resumes instead of starting over. detectedKind_ ties the steps together: once it leaves
 * StreamKind_Unknown, the detectors stop running and an ordinary stream takes no more bytes. A
 * private stream 1 goes on, with its pieces also routed to a detector per substream id.
 */
#include "parser/framework/DetectStreams.h"

#include "parser/framework/DetectStreamsSub.h"
#include "parser/framework/DetectionBuffer.h"

#include <algorithm>
#include <new>

namespace SPL {

namespace {

// The PID ranges in which Blu-ray graphics and text subtitles are accepted
// on the container's word alone (bounds inclusive).
constexpr uint32_t kInteractiveGraphicsFirstPid = 0x1400;
constexpr uint32_t kInteractiveGraphicsLastPid = 0x141F;
constexpr uint32_t kPresentationGraphicsFirstPid = 0x1200;
constexpr uint32_t kPresentationGraphicsLastPid = 0x121F;
constexpr uint32_t kTextSubtitlePid = 0x1800;

constexpr uint32_t kMPEGAudioMode = 1;
constexpr uint32_t kADTSMode = 1;

// Caps the size instead of letting it turn negative: 0x80000000 becomes 0x7FFFFFFF.
int32_t AsSigned(uint32_t size) { return static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)); }

// The first matching range decides. SubstreamKind_None covers both unknown codes and known ones
// that get no detector; RouteSubstream tells the two apart.
uint32_t SubstreamKindOf(uint8_t substreamId) {
    if (StreamIdentifier::IsAC3SubstreamCode(substreamId)) {
        return SubstreamKind_AC3;
    }
    if (StreamIdentifier::IsLPCMSubstreamCode(substreamId)) {
        return SubstreamKind_LPCM;
    }
    if (StreamIdentifier::IsSubpictureSubstreamCode(substreamId)) {
        return SubstreamKind_Subpicture;
    }
    if (StreamIdentifier::IsDTSSubstreamCode(substreamId)) {
        return SubstreamKind_DTS;
    }
    return SubstreamKind_None;
}

bool IsHDMVGraphicsPid(uint32_t expectedKind, uint32_t pid) {
    switch (expectedKind) {
        case StreamKind_HDMVInteractiveGraphics:
            return pid >= kInteractiveGraphicsFirstPid && pid <= kInteractiveGraphicsLastPid;
        case StreamKind_HDMVPresentationGraphics:
            return pid >= kPresentationGraphicsFirstPid && pid <= kPresentationGraphicsLastPid;
        case StreamKind_HDMVTextSubtitles:
            return pid == kTextSubtitlePid;
        default:
            return false;
    }
}

}  // namespace

// The buffer starts without a block; Buffer allocates it with the first piece that needs it, so a
// stream settled from its classification alone takes no buffer memory.
DetectStreams::DetectStreams(const StreamIdentifier& identifier, uint32_t expectedKind)
    : identifier_(identifier), buffer_(0), expectedKind_(expectedKind) {}

// Defined here because destroying the map's unique_ptr values needs the complete DetectStreamsSub,
// which the header only declares.
DetectStreams::~DetectStreams() = default;

bool DetectStreams::Detect(bool final) {
    if (detectedKind_ == StreamKind_Unknown) {
        RunDetectors(final);
    }
    // A private stream 1 needs both answers: its own kind and one for each substream. One
    // substream still undecided makes the result false even if detectedKind_ is set.
    if (expectedKind_ == StreamKind_PrivateStream1 && !DetectSubstreams()) {
        return false;
    }
    return detectedKind_ != StreamKind_Unknown;
}

bool DetectStreams::DetectSubstreams() {
    // Stays true for an empty map, so before the first substream Detect depends on detectedKind_
    // alone. The loop has no early exit: a substream without a result must not keep the later ones
    // from their attempt.
    bool allKnown = true;
    for (auto& entry : substreams_) {
        entry.second->Detect();
        allKnown = allKnown && entry.second->GetDetectedKind() != SubstreamKind_None;
    }
    return allKnown;
}

void DetectStreams::Feed(const uint8_t* data, uint32_t size, bool payloadStart) {
    if (data == nullptr || size == 0) {
        return;
    }
    // Padding is settled by its first non-empty piece, with no callback and nothing buffered.
    if (expectedKind_ == StreamKind_Padding) {
        detectedKind_ = StreamKind_Padding;
        return;
    }
    if (detectedKind_ == StreamKind_Unknown) {
        SettleWithoutBuffer(data, size, payloadStart);
    }
    // The piece that settles an ordinary stream is not buffered either. A private stream 1 must
    // pass this point even with a kind set, because further substreams may still appear.
    if (expectedKind_ != StreamKind_PrivateStream1 && detectedKind_ != StreamKind_Unknown) {
        return;
    }
    Buffer(data, size);
    // StreamKind_Unhandled ends the routing for all substreams, including those that already have
    // a detector; the bytes are still buffered.
    if (expectedKind_ == StreamKind_PrivateStream1 && detectedKind_ != StreamKind_Unhandled) {
        RouteSubstream(data, size, payloadStart);
    }
}

void DetectStreams::SettleWithoutBuffer(const uint8_t* data, uint32_t size, bool payloadStart) {
    switch (expectedKind_) {
        case StreamKind_DVBSubtitles:
            detectedKind_ = StreamKind_DVBSubtitles;
            OnDetectedSubpicture(subp_, identifier_);
            break;
        case StreamKind_Kind16:
            detectedKind_ = StreamKind_Kind16;
            OnDetectedKind16();
            break;
        case StreamKind_HDMVInteractiveGraphics:
        case StreamKind_HDMVPresentationGraphics:
        case StreamKind_HDMVTextSubtitles:
            // Outside its range the kind stays unknown: presentation graphics on PID 0x121F are
            // accepted, on 0x1220 they are not, and no detector in DetectSingle takes them up
            // later.
            if (IsHDMVGraphicsPid(expectedKind_, identifier_.pid)) {
                detectedKind_ = expectedKind_;
                OnDetectedHDMVGraphics(hdmv_, identifier_);
            }
            break;
        case StreamKind_BluRayLPCM:
            if (payloadStart) {
                SettleBluRayLPCM(data, size);
            }
            break;
        case StreamKind_AES3:
            // Only a packet's first piece begins with the header; continuation bytes would be
            // misread as one.
            if (payloadStart) {
                aes3_.Detect(data, AsSigned(size));
                if (aes3_.IsConfirmed()) {
                    detectedKind_ = StreamKind_AES3;
                    OnDetectedAES3(aes3_);
                }
            }
            break;
        default:
            break;
    }
}

// Needs two agreeing packet headers. The first that parses becomes the reference and is not
// replaced by a differing one, so formats A, B, A settle on the third packet, while A, B, B leave
// the kind unknown.
void DetectStreams::SettleBluRayLPCM(const uint8_t* data, uint32_t size) {
    SPL_AVCHDLPCM::AVCHDLPCMHdr header;
    if (!header.Parse(data, AsSigned(size))) {
        return;
    }
    const SPL_AVCHDLPCM::AVCHDLPCMHdr& reference = avchdLpcm_.GetReferenceHeader();
    if (!reference.IsValid()) {
        avchdLpcm_.SetReferenceHeader(header);
    } else if (header.IsSameFormat(reference)) {
        detectedKind_ = StreamKind_BluRayLPCM;
        OnDetectedAVCHDLPCM(avchdLpcm_, identifier_);
    }
}

uint32_t DetectStreams::BufferTarget() const {
    switch (expectedKind_) {
        case StreamKind_MPEGAudio:
        case StreamKind_AC3:
        case StreamKind_AACADTS:
            return kAudioBufferSize;
        default:
            return kBufferSize;
    }
}

void DetectStreams::Buffer(const uint8_t* data, uint32_t size) {
    const uint32_t target = BufferTarget();
    // Tests for less than the target, not for inequality: Allocate discards the contents, so it
    // must not run on a buffer that has already grown.
    if (buffer_.GetCapacity() < target) {
        buffer_.Allocate(target);
    }
    // The limit is 16 times the start: 524272 bytes for the audio kinds, 2097136 for the others.
    DetectionBuffer room(buffer_, target, target * kBufferGrowth);
    // The detectors run before room is made, as making room may cost the oldest bytes. The new
    // piece is appended afterwards and is not part of this attempt.
    if (room.IsFullFor(size)) {
        RunDetectors(false);
        room.MakeRoom(size);
    }
    room.Append(data, size);
}

void DetectStreams::RouteSubstream(const uint8_t* data, uint32_t size, bool payloadStart) {
    // A packet's first payload byte is its substream id. It is remembered because continuation
    // pieces do not carry it. A first byte of 0xFF equals kNoSubstream, so that packet is ignored
    // to its end.
    if (payloadStart) {
        currentSubstreamId_ = data[0];
    }
    if (currentSubstreamId_ == kNoSubstream) {
        return;
    }
    const auto found = substreams_.find(currentSubstreamId_);
    if (found != substreams_.end()) {
        found->second->Feed(data, size, payloadStart);
        return;
    }
    if (!payloadStart) {
        // Continuation bytes of a substream without a detector: its packet
        // start was not seen, or its detector could not be made.
        return;
    }
    const uint32_t substreamKind = SubstreamKindOf(currentSubstreamId_);
    if (substreamKind == SubstreamKind_None) {
        // A known code without a detector is merely skipped. An unknown one marks the whole stream
        // unhandled, which stops Feed from routing later pieces.
        if (!StreamIdentifier::IsKnownSubstreamCode(currentSubstreamId_)) {
            detectedKind_ = StreamKind_Unhandled;
        }
        return;
    }
    // The piece that led to the new detector is fed at once, so the packet start is not lost.
    if (DetectStreamsSub* substream = CreateSubstreamDetector(currentSubstreamId_, substreamKind)) {
        substream->Feed(data, size, payloadStart);
    }
}

DetectStreamsSub* DetectStreams::CreateSubstreamDetector(uint8_t substreamId, uint32_t substreamKind) {
    // The substream shares the parent's identifier except for the substream id.
    StreamIdentifier identifier = identifier_;
    identifier.substreamId = substreamId;
    std::unique_ptr<DetectStreamsSub> substream(new (std::nothrow) DetectStreamsSub(*this, identifier, substreamKind));
    if (!substream) {
        return nullptr;
    }
    try {
        // The caller has found no entry for this id, so this inserts. The map owns the detector,
        // and the returned pointer stays valid while other substreams are added.
        return substreams_.emplace(substreamId, std::move(substream)).first->second.get();
    } catch (const std::bad_alloc&) {
        // Left unrouted; the substream's next packet start tries again.
        return nullptr;
    }
}

void DetectStreams::RunDetectors(bool /*final*/) {
    // Leaving once a kind is known keeps Report to a single callback for the stream.
    if (detectedKind_ != StreamKind_Unknown || buffer_.GetDataSize() <= 0) {
        return;
    }
    const uint8_t* const data = buffer_.GetReadPtr();
    const auto size = static_cast<uint32_t>(buffer_.GetDataSize());
    const bool open = expectedKind_ == StreamKind_Unknown;
    uint32_t found = StreamKind_Unknown;
    switch (expectedKind_) {
        case StreamKind_Padding:
            buffer_.Clear();
            detectedKind_ = StreamKind_Padding;
            return;
        case StreamKind_PrivateStream2:
            // No detector is needed: a non-empty buffer is enough to accept the expected kind.
            found = StreamKind_PrivateStream2;
            break;
        case StreamKind_MPEGAudio:
            found = DetectAudio(data, size);
            break;
        case StreamKind_AC3:
        case StreamKind_DTS:
            found = DetectAC3OrDTS(data, size);
            break;
        case StreamKind_MPEGVideo:
            found = DetectVideo(data, size);
            break;
        default:
            // Without an expected kind, the stream identifier picks the detector group. An open
            // stream that is neither audio, private stream 1 nor video ends in DetectSingle, which
            // finds nothing for it.
            if (open && identifier_.IsAudio()) {
                found = DetectAudio(data, size);
            } else if (open && identifier_.IsPrivateStream1()) {
                found = DetectAC3OrDTS(data, size);
            } else if (open && identifier_.IsVideo()) {
                found = DetectVideo(data, size);
            } else {
                found = DetectSingle(data, size);
            }
            break;
    }
    if (found != StreamKind_Unknown) {
        // Set before the callback, so an override that asks for the detected kind gets the new
        // one.
        detectedKind_ = found;
        Report(found);
    }
}

uint32_t DetectStreams::DetectAudio(const uint8_t* data, uint32_t size) {
    uint32_t found = StreamKind_Unknown;
    // ADTS is tried only when MPEG audio was not found, so MPEG audio wins if both would accept
    // the bytes.
    if (aes_.Detect(data, size, kMPEGAudioMode)) {
        found = StreamKind_MPEGAudio;
    } else if (aac_.Detect(data, size, kADTSMode)) {
        found = StreamKind_AACADTS;
    }
    // Bytes are dropped only for an expected MPEG audio stream; an open one keeps them for the
    // next attempt.
    if (expectedKind_ == StreamKind_MPEGAudio) {
        DetectionBuffer(buffer_, 0, 0).DropBefore({aes_.GetResumePosition()});
    }
    return found;
}

uint32_t DetectStreams::DetectAC3OrDTS(const uint8_t* data, uint32_t size) {
    const bool open = expectedKind_ == StreamKind_Unknown;
    uint32_t found = StreamKind_Unknown;
    // Stays null for a detector that the expected kind rules out.
    const uint8_t* ac3Resume = nullptr;
    const uint8_t* dtsResume = nullptr;
    if (open || expectedKind_ == StreamKind_AC3) {
        if (ac3_.Detect(data, size, false)) {
            found = StreamKind_AC3;
        }
        ac3Resume = ac3_.GetResumePosition();
    }
    // Tried after AC-3 and preferred to it.
    if (open || expectedKind_ == StreamKind_DTS) {
        if (dts_.Detect(data, AsSigned(size), false)) {
            found = StreamKind_DTS;
        }
        dtsResume = dts_.GetResumePosition();
    }
    // Dropping waits until both detectors are done, because they read the same buffered bytes and
    // their resume positions point into them.
    DetectionBuffer(buffer_, 0, 0).DropBefore({ac3Resume, dtsResume});
    return found;
}

uint32_t DetectStreams::DetectVideo(const uint8_t* data, uint32_t size) {
    // All three are tried; the later one wins when several accept the bytes.
    uint32_t found = StreamKind_Unknown;
    // No detector is skipped after a success, so each has seen these bytes before its resume
    // position is used below.
    if (h264_.Detect(data, AsSigned(size), true)) {
        found = StreamKind_H264;
    }
    if (mpeg4_.Detect(data, AsSigned(size))) {
        found = StreamKind_MPEG4Video;
    }
    if (ves_.Detect(data, AsSigned(size), false)) {
        found = StreamKind_MPEGVideo;
    }
    if (expectedKind_ == StreamKind_MPEGVideo) {
        DetectionBuffer(buffer_, 0, 0)
            .DropBefore({h264_.GetResumePosition(), mpeg4_.GetResumePosition(), ves_.GetResumePosition()});
    }
    return found;
}

// Runs the one detector the expected kind names. The order in each case matters: detect, then drop
// up to the resume position, which points into the buffer that data came from.
uint32_t DetectStreams::DetectSingle(const uint8_t* data, uint32_t size) {
    DetectionBuffer drop(buffer_, 0, 0);
    switch (expectedKind_) {
        case StreamKind_AACADTS: {
            const bool found = aac_.Detect(data, size, kADTSMode);
            drop.DropBefore({aac_.GetResumePosition()});
            return found ? StreamKind_AACADTS : StreamKind_Unknown;
        }
        case StreamKind_AACLATM: {
            // LOAS uses the same descriptor as ADTS through another entry point, so Report passes
            // both kinds to OnDetectedAAC.
            const bool found = aac_.DetectLOAS(data, size);
            drop.DropBefore({aac_.GetResumePosition()});
            return found ? StreamKind_AACLATM : StreamKind_Unknown;
        }
        case StreamKind_DTSHD: {
            const bool found = dtsHd_.Detect(data, AsSigned(size), false);
            drop.DropBefore({dtsHd_.GetResumePosition()});
            return found ? StreamKind_DTSHD : StreamKind_Unknown;
        }
        case StreamKind_H264: {
            const bool found = h264_.Detect(data, AsSigned(size), true);
            drop.DropBefore({h264_.GetResumePosition()});
            return found ? StreamKind_H264 : StreamKind_Unknown;
        }
        case StreamKind_MPEG4Video: {
            const bool found = mpeg4_.Detect(data, AsSigned(size));
            drop.DropBefore({mpeg4_.GetResumePosition()});
            return found ? StreamKind_MPEG4Video : StreamKind_Unknown;
        }
        case StreamKind_VC1: {
            const bool found = vc1_.Detect(data, AsSigned(size));
            drop.DropBefore({vc1_.GetResumePosition()});
            return found ? StreamKind_VC1 : StreamKind_Unknown;
        }
        default:
            // Kinds settled in Feed, by the substreams, or by nothing.
            return StreamKind_Unknown;
    }
}

// Covers the kinds RunDetectors can find. Those settled in SettleWithoutBuffer raise their
// callbacks there and have no case here.
void DetectStreams::Report(uint32_t kind) {
    switch (kind) {
        case StreamKind_MPEGVideo:
            OnDetectedMPEGVideo(ves_);
            break;
        case StreamKind_MPEGAudio:
            OnDetectedMPEGAudio(aes_);
            break;
        case StreamKind_AC3:
            OnDetectedAC3(ac3_);
            break;
        case StreamKind_AACADTS:
        case StreamKind_AACLATM:
            OnDetectedAAC(aac_);
            break;
        case StreamKind_PrivateStream2:
            OnDetectedPlainPES();
            break;
        case StreamKind_MPEG4Video:
            OnDetectedMPEG4Video(mpeg4_);
            break;
        case StreamKind_H264:
            OnDetectedH264(h264_);
            break;
        case StreamKind_VC1:
            OnDetectedVC1(vc1_);
            break;
        case StreamKind_DTS:
            OnDetectedDTS(dts_);
            break;
        case StreamKind_DTSHD:
            OnDetectedDTSHD(dtsHd_);
            break;
        default:
            break;
    }
}

}  // namespace SPL
