/*
 * Maps three sources of knowledge about a stream to short names: the library's stream-kind code,
 * its code for a private-stream-1 substream, and the descriptor object of a detected stream. The
 * first two are plain lookups. The third goes by the descriptor's class and can be more exact,
 * because it can also ask the object what was detected. Formats such as ac3 and dts are spelt
 * alike in all three.
 */
#include "tools/dmxdump/KindNames.h"

#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMStreamDescriptor.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/hdmv/HDMV_GSStreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/subp/SUBPStreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/StreamKind.h"

namespace DmxDump {

std::string KindName(uint32_t streamKind) {
    switch (streamKind) {
        // No case here separates MPEG-1 from MPEG-2 video, so the name stays general;
        // DescriptorKindName can tell the two apart.
        case SPL::StreamKind_MPEGVideo:
            return "mpeg-video";
        case SPL::StreamKind_MPEGAudio:
            return "mpeg-audio";
        case SPL::StreamKind_AC3:
            return "ac3";
        case SPL::StreamKind_AACADTS:
            return "aac-adts";
        case SPL::StreamKind_AACLATM:
            return "aac-latm";
        case SPL::StreamKind_PrivateStream1:
            return "private-1";
        case SPL::StreamKind_PrivateStream2:
            return "private-2";
        case SPL::StreamKind_Padding:
            return "padding";
        case SPL::StreamKind_MPEG4Video:
            return "mpeg4-video";
        case SPL::StreamKind_H264:
            return "h264";
        case SPL::StreamKind_AES3:
            return "aes3";
        case SPL::StreamKind_DVBSubtitles:
            return "dvb-subtitles";
        case SPL::StreamKind_MPEG4AudioSL:
            return "mpeg4-audio-sl";
        case SPL::StreamKind_VC1:
            return "vc1";
        case SPL::StreamKind_HDMVPresentationGraphics:
            return "hdmv-pg";
        case SPL::StreamKind_HDMVInteractiveGraphics:
            return "hdmv-ig";
        case SPL::StreamKind_HDMVTextSubtitles:
            return "hdmv-text";
        case SPL::StreamKind_BluRayLPCM:
            return "bluray-lpcm";
        case SPL::StreamKind_DTS:
            return "dts";
        case SPL::StreamKind_DTSHD:
            return "dts-hd";
        case SPL::StreamKind_MPEG4SLSections:
            return "mpeg4-sl-sections";
        case SPL::StreamKind_MPEG4SLPES:
            return "mpeg4-sl-pes";
        default:
            return "unknown";
    }
}

// Substream codes are a set of their own, so they must not be passed to KindName even where the
// resulting name, such as ac3, is the same.
std::string SubstreamKindName(uint32_t substreamKind) {
    switch (substreamKind) {
        case SPL::SubstreamKind_AC3:
            return "ac3";
        case SPL::SubstreamKind_LPCM:
            return "dvd-lpcm";
        case SPL::SubstreamKind_Subpicture:
            return "subpicture";
        case SPL::SubstreamKind_DTS:
            return "dts";
        default:
            return "unknown";
    }
}

namespace {

// Null in gives null out, so DescriptorKindName needs no check of its own for a missing
// descriptor. A class derived from Descriptor matches as well.
template <typename Descriptor>
const Descriptor* As(const SPL::BaseStreamDetector* descriptor) {
    return dynamic_cast<const Descriptor*>(descriptor);
}

}  // namespace

std::string DescriptorKindName(const SPL::BaseStreamDetector* d) {
    if (const auto* ves = As<SPL_VES::VESStreamDetector>(d)) {
        // MPEG-1 video has no sequence extension, so a valid one settles the version.
        return ves->GetSeqExt().IsValid() ? "mpeg2-video" : "mpeg1-video";
    }
    if (const auto* aac = As<SPL_AAC::AACStreamDescriptor>(d)) {
        // LOAS is the framing that carries LATM, hence the name; without it the stream is named as
        // ADTS.
        return aac->IsLOAS() ? "aac-latm" : "aac-adts";
    }
    struct Entry {
        bool matches;
        const char* name;
    };
    // All casts run before the loop, and the first match in list order wins. A class added here
    // that derives from a listed one has to stand above it, or the name of its base would be
    // returned.
    const Entry entries[] = {
        {As<SPL_AES::AESStreamDescriptor>(d) != nullptr, "mpeg-audio"},
        {As<SPL_AC3::AC3StreamDescriptor>(d) != nullptr, "ac3"},
        {As<SPL_DTS::DTSStreamDescriptor>(d) != nullptr, "dts"},
        {As<SPL_DTS::DTSHDStreamDescriptor>(d) != nullptr, "dts-hd"},
        {As<SPL_H264::H264StreamDescriptor>(d) != nullptr, "h264"},
        {As<SPL_MPEG4::MPEG4StreamDescriptor>(d) != nullptr, "mpeg4-video"},
        {As<SPL_VC1::VC1StreamDescriptor>(d) != nullptr, "vc1"},
        {As<SPL_LPCM::LPCMStreamDescriptor>(d) != nullptr, "dvd-lpcm"},
        {As<SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor>(d) != nullptr, "bluray-lpcm"},
        {As<SPL_SUBP::SUBPStreamDescriptor>(d) != nullptr, "subpicture"},
        {As<SPL_AES3::AES3StreamDescriptor>(d) != nullptr, "aes3"},
        {As<SPL_HDMV::HDMV_GSStreamDescriptor>(d) != nullptr, "hdmv-graphics"},
    };
    for (const Entry& e : entries) {
        if (e.matches) {
            return e.name;
        }
    }
    // Empty rather than unknown, so a caller can tell that the descriptor gave no answer and take
    // a name from elsewhere.
    return {};
}

}  // namespace DmxDump
