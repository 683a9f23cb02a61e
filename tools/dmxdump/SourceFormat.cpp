/*
 * Decides what a source is from its first bytes and puts the answer into words. The Detect
 * functions ask library detectors in a fixed order and return at the first success, so a format's
 * place in the order settles ambiguous input. Nothing is read here: the caller supplies the probes
 * and chains the stages, going on only while no format or foreign name has been found. The
 * transport packet size and the MPEG-2 flag are copied out as soon as their detector succeeds,
 * because the detector is gone after the return.
 */
#include "tools/dmxdump/SourceFormat.h"

#include "parser/containers/ps/DetectPES.h"
#include "parser/containers/pva/PVAStreamDescriptor.h"
#include "parser/containers/ss/SSSystemStreamDescriptor.h"
#include "parser/containers/ts/TSStreamDescriptor.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/avs/AVSStreamDetector.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/framework/ForeignContainer.h"
#include "parser/elementary/ves/VESStreamDetector.h"

#include <algorithm>
#include <climits>

namespace DmxDump {

namespace {

// Fields that do not belong to the kind keep their defaults, so packetSize is 0 outside transport
// streams and mpeg2 is false outside MPEG video.
SourceFormat Of(SourceKind kind) {
    SourceFormat format;
    format.kind = kind;
    return format;
}

// The cap is the largest signed 32-bit value, although the result is unsigned, because
// DetectElementaryVideo casts it to int32_t and a larger size would not fit.
uint32_t Size32(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
}

}  // namespace

std::string SourceFormat::Describe() const {
    // Every kind has a case and there is no default, so a compiler can warn when a new kind is
    // left out. Unknown breaks out to the final return.
    switch (kind) {
        case SourceKind::TransportStream:
            return "MPEG-2 transport stream, " + std::to_string(packetSize) + "-byte packets";
        case SourceKind::ProgramStream:
            return "MPEG-2 program stream";
        case SourceKind::PESStream:
            return "MPEG-2 PES packets";
        case SourceKind::SystemStream:
            return "MPEG-1 system stream";
        case SourceKind::SystemPacketStream:
            return "MPEG-1 system stream packets";
        case SourceKind::PVA:
            return "PVA stream";
        case SourceKind::AC3:
            return "AC-3 elementary stream";
        case SourceKind::AAC:
            return "AAC elementary stream (ADTS)";
        case SourceKind::MPEGAudio:
            return "MPEG audio elementary stream";
        case SourceKind::MPEGVideo:
            return mpeg2 ? "MPEG-2 video elementary stream" : "MPEG-1 video elementary stream";
        case SourceKind::H264:
            return "H.264 elementary stream";
        case SourceKind::MPEG4Video:
            return "MPEG-4 Part 2 video elementary stream";
        case SourceKind::VC1:
            return "VC-1 elementary stream";
        case SourceKind::H263:
            return "H.263 elementary stream";
        case SourceKind::AVS:
            return "AVS video elementary stream";
        case SourceKind::Foreign:
            return foreignName + " (another container format)";
        case SourceKind::Unknown:
            break;
    }
    return "unknown";
}

bool SourceFormat::IsContainer() const {
    switch (kind) {
        case SourceKind::TransportStream:
        case SourceKind::ProgramStream:
        case SourceKind::PESStream:
        case SourceKind::SystemStream:
        case SourceKind::SystemPacketStream:
        case SourceKind::PVA:
            return true;
        default:
            return false;
    }
}

bool SourceFormat::IsElementary() const {
    // Defined by exclusion: a new container kind missing from IsContainer would count as
    // elementary here.
    return kind != SourceKind::Unknown && kind != SourceKind::Foreign && !IsContainer();
}

SourceFormat DetectContainer(const std::vector<uint8_t>& probe) {
    const uint8_t* data = probe.data();
    const uint32_t size = Size32(probe);
    SPL_TS::TSStreamDescriptor ts;
    if (ts.Detect(data, size)) {
        SourceFormat format = Of(SourceKind::TransportStream);
        // The stride is asked for only after Detect has succeeded; RunDump hands it on to
        // TransportStreamDump as the packet size.
        format.packetSize = ts.GetStride();
        return format;
    }
    if (SPL_PS::DetectPES::DetectProgramStream(data, size)) {
        return Of(SourceKind::ProgramStream);
    }
    if (SPL_PS::DetectPES::DetectPESStream(data, size)) {
        return Of(SourceKind::PESStream);
    }
    SPL_SS::SSSystemStreamDescriptor system;
    if (system.Detect(data, size)) {
        return Of(SourceKind::SystemStream);
    }
    // Tried on the same descriptor only after the pack test has failed, so a stream with packs is
    // reported as a system stream and not as loose packets.
    if (system.DetectPacketChain(data, size)) {
        return Of(SourceKind::SystemPacketStream);
    }
    SPL_PVA::PVAStreamDescriptor pva;
    if (pva.Detect(data, size)) {
        return Of(SourceKind::PVA);
    }
    return Of(SourceKind::Unknown);
}

std::string ForeignContainerName(const std::vector<uint8_t>& probe) {
    const char* name = SPL::ForeignContainerName(probe.data(), probe.size());
    // Building a std::string from a null pointer is undefined, hence the test. The empty result
    // tells Recognise to go on to the audio tests.
    return name != nullptr ? name : std::string();
}

SourceFormat DetectElementaryAudio(const std::vector<uint8_t>& probe) {
    const uint8_t* data = probe.data();
    const uint32_t size = Size32(probe);
    SPL_AC3::AC3StreamDescriptor ac3;
    if (ac3.Detect(data, size, 1)) {
        return Of(SourceKind::AC3);
    }
    SPL_AAC::AACStreamDescriptor aac;
    if (aac.Detect(data, size, 1)) {
        return Of(SourceKind::AAC);
    }
    SPL_AES::AESStreamDescriptor aes;
    if (aes.Detect(data, size, 1)) {
        return Of(SourceKind::MPEGAudio);
    }
    return Of(SourceKind::Unknown);
}

SourceFormat DetectElementaryVideo(const std::vector<uint8_t>& probe) {
    const uint8_t* data = probe.data();
    const auto size = static_cast<int32_t>(Size32(probe));
    SPL_VES::VESStreamDetector ves;
    if (ves.Detect(data, size, true)) {
        SourceFormat format = Of(SourceKind::MPEGVideo);
        // The flag later chooses between the MPEG-1 and MPEG-2 names in both Describe and
        // ElementaryKind.
        format.mpeg2 = ves.GetSeqExt().IsValid();
        return format;
    }
    SPL_H264::H264StreamDescriptor h264;
    if (h264.Detect(data, size, true)) {
        return Of(SourceKind::H264);
    }
    SPL_MPEG4::MPEG4StreamDescriptor mpeg4;
    if (mpeg4.Detect(data, size)) {
        return Of(SourceKind::MPEG4Video);
    }
    SPL_VC1::VC1StreamDescriptor vc1;
    if (vc1.Detect(data, size)) {
        return Of(SourceKind::VC1);
    }
    SPL_H263::H263StreamDescriptor h263;
    if (h263.Detect(data, size, 1)) {
        return Of(SourceKind::H263);
    }
    SPL_AVS::AVSStreamDetector avs;
    if (avs.Detect(data, size, 1)) {
        return Of(SourceKind::AVS);
    }
    return Of(SourceKind::Unknown);
}

}  // namespace DmxDump
