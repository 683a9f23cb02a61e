/*
 * Maps stream types, stream ids and descriptors to a stream kind through ordered rules, where the
 * order decides the result. StreamKindFromPMT returns at the first rule that applies: plain types,
 * then descriptor-defined types, then program registrations, then the stream's own registration,
 * and last a fallback for 0x81. StreamKindFromStreamId instead starts from a guess by id and lets
 * later rules overwrite it. Both are stateless and only read the lists passed in.
 */
#include "parser/containers/StreamClassification.h"

#include <cstring>

#include "parser/containers/TSDescriptorsList.h"
#include "parser/framework/StreamIdentifier.h"
#include "parser/framework/StreamKind.h"

namespace SPL {

namespace {

constexpr uint8_t kStreamTypePrivatePES = 0x06;
constexpr uint8_t kStreamTypeLATM = 0x11;
constexpr uint8_t kStreamTypeHDMVLPCM = 0x80;
constexpr uint8_t kStreamTypeAC3 = 0x81;
constexpr uint8_t kStreamTypeVC1 = 0xEA;

const TSDescriptorBase* FirstRegistration(const TSDescriptorsList* list) {
    return list != nullptr ? list->FindFirst(TSDescriptorBase::kTagRegistration) : nullptr;
}

// The 8-byte registration of a Blu-ray LPCM stream: "HDMV", stuffing 0xFF,
// stream_coding_type 0x80.
bool IsHDMVLPCMRegistration(const TSDescriptorBase* reg) {
    static const uint8_t kLPCM[] = {'H', 'D', 'M', 'V', 0xFF, 0x80};
    // The declared length must be exactly 8, while the body size counts bytes really present, so
    // the comparison cannot run past a truncated descriptor. Only the first six body bytes are
    // compared; the last two may hold anything.
    return reg != nullptr && reg->GetLength() == 8 && reg->GetBodySize() >= sizeof kLPCM &&
           std::memcmp(reg->GetBody(), kLPCM, sizeof kLPCM) == 0;
}

// Stream types whose kind needs no descriptor.
uint32_t KindOfPlainStreamType(uint8_t st) {
    switch (st) {
        case 0x01:
        case 0x02:
            return StreamKind_MPEGVideo;
        case 0x03:
        case 0x04:
            return StreamKind_MPEGAudio;
        case 0x0F:
            return StreamKind_AACADTS;
        case 0x10:
            return StreamKind_MPEG4Video;
        case 0x11:
            return StreamKind_AACLATM;
        case 0x12:
            return StreamKind_MPEG4SLPES;
        case 0x13:
            return StreamKind_MPEG4SLSections;
        case 0x1B:
            return StreamKind_H264;
        default:
            return StreamKind_Unknown;
    }
}

// Blu-ray stream types under a program-level "HDMV" registration.
uint32_t KindUnderHDMV(uint8_t st, const TSDescriptorsList* es) {
    switch (st) {
        case 0x81:
        case 0xA1:
            return StreamKind_AC3;
        case 0x90:
            return StreamKind_HDMVPresentationGraphics;
        case 0x91:
            return StreamKind_HDMVInteractiveGraphics;
        case 0x92:
            return StreamKind_HDMVTextSubtitles;
        case kStreamTypeHDMVLPCM:
            // 0x80 is accepted only if the stream's own registration confirms it; a null list
            // yields a null registration and so an unknown kind.
            return IsHDMVLPCMRegistration(FirstRegistration(es)) ? StreamKind_BluRayLPCM : StreamKind_Unknown;
        default:
            return StreamKind_Unknown;
    }
}

}  // namespace

uint32_t StreamKindFromPMT(uint8_t st, const TSDescriptorsList* es, const TSDescriptorsList* prog) {
    if (const uint32_t kind = KindOfPlainStreamType(st); kind != StreamKind_Unknown) {
        return kind;
    }
    // The descriptors alone decide these two types, even when they yield unknown. With a null list
    // the code falls through, but no later rule accepts 0x06 or 0xEA, so the result is still
    // unknown.
    if (es != nullptr && (st == kStreamTypePrivatePES || st == kStreamTypeVC1)) {
        return es->GetStreamKind();
    }

    const TSDescriptorBase* progReg = FirstRegistration(prog);
    if (progReg != nullptr && progReg->GetLength() >= 4) {
        // An HDMV program registration is final: its result is returned even when unknown, so the
        // fallback for 0x81 below is not reached.
        if (progReg->HasFormatIdentifier("HDMV")) {
            return KindUnderHDMV(st, es);
        }
        if (progReg->HasFormatIdentifier("GA94") && st == kStreamTypeAC3) {
            return StreamKind_AC3;
        }
    }

    if (es != nullptr && st >= kStreamTypeHDMVLPCM) {
        const TSDescriptorBase* esReg = FirstRegistration(es);
        if (esReg != nullptr) {
            if (st == kStreamTypeHDMVLPCM && IsHDMVLPCMRegistration(esReg)) {
                return StreamKind_BluRayLPCM;
            }
            return es->GetStreamKind();
        }
    }

    // A program registration that no rule above has used blocks the fallback, except CUEI. For
    // example, 0x81 with a null stream list gives AC3 under CUEI or no registration, but unknown
    // under any other.
    if (progReg != nullptr && !HasCUEIRegistration(prog)) {
        return StreamKind_Unknown;
    }
    if (es != nullptr && es->GetStreamKind() != StreamKind_Unknown) {
        return StreamKind_Unknown;
    }
    return st == kStreamTypeAC3 ? StreamKind_AC3 : StreamKind_Unknown;
}

uint32_t StreamKindFromStreamId(const StreamIdentifier& id, uint8_t st, const TSDescriptorsList& desc) {
    // In PID mode the private stream and padding tests are skipped, while the video and audio
    // tests run in both modes.
    const bool byStreamId = id.pidMode == 0;
    uint32_t kind = StreamKind_Unknown;
    if (id.IsVideo()) {
        kind = StreamKind_MPEGVideo;
    }
    if (id.IsAudio()) {
        kind = StreamKind_MPEGAudio;
    }
    if (byStreamId && id.IsPrivateStream1()) {
        kind = StreamKind_PrivateStream1;
    }
    if (byStreamId && id.IsPrivateStream2()) {
        kind = StreamKind_PrivateStream2;
    }
    if (byStreamId && id.IsPadding()) {
        kind = StreamKind_Padding;
    }
    // Must come after the video test, because this more specific id has to overwrite whatever that
    // test chose.
    if (!byStreamId && id.streamId == 0xEA) {
        kind = StreamKind_VC1;
    }

    // The MPEG-4 audio descriptor decides between ADTS and LATM by itself;
    // only without it does another descriptor's kind count.
    if (desc.Contains(TSDescriptorBase::kTagMPEG4Audio)) {
        kind = st == kStreamTypeLATM ? StreamKind_AACLATM : StreamKind_AACADTS;
    } else if (const uint32_t descKind = desc.GetStreamKind(); descKind != StreamKind_Unknown) {
        kind = descKind;
    }

    // Private streams keep only the ADTS kind; everything else collapses to private stream 1. With
    // stream type 0x06, descriptors that say AC3 first set that kind and it is replaced here,
    // whereas an MPEG-4 audio descriptor gives ADTS, which stays.
    if ((st == kStreamTypePrivatePES || (byStreamId && id.IsPrivateStream1())) && kind != StreamKind_AACADTS) {
        kind = StreamKind_PrivateStream1;
    }
    return kind;
}

bool IsValidStreamKind(uint32_t kind) { return kind >= 1 && kind <= 26; }

bool HasCUEIRegistration(const TSDescriptorsList* descriptors) {
    // Only the first registration counts, so a CUEI behind another registration is missed; a null
    // list gives false.
    const TSDescriptorBase* reg = FirstRegistration(descriptors);
    return reg != nullptr && reg->HasFormatIdentifier("CUEI");
}

}  // namespace SPL
