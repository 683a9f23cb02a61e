#pragma once
// What a source is, decided by the parser library's detectors in the order
// the demultiplexer tries them: transport stream, program stream (or plain
// PES packets), MPEG-1 system stream (by its packs, or as a chain of
// packets), PVA; then, unless the source starts like another container
// format, bare AC-3, AAC and MPEG audio; then, over a longer probe, bare
// MPEG-1/2 video, H.264, MPEG-4 Part 2 video, VC-1, H.263 and AVS.

#include <cstdint>
#include <string>
#include <vector>

namespace DmxDump {

enum class SourceKind {
    Unknown,
    Foreign,
    TransportStream,
    ProgramStream,
    PESStream,
    SystemStream,
    SystemPacketStream,
    PVA,
    AC3,
    AAC,
    MPEGAudio,
    MPEGVideo,
    H264,
    MPEG4Video,
    VC1,
    H263,
    AVS,
};

struct SourceFormat {
    SourceKind kind = SourceKind::Unknown;
    // Transport streams: 188, 192 or 204.
    uint32_t packetSize = 0;
    // MPEG video: whether its first sequence header has a sequence extension.
    bool mpeg2 = false;
    // Foreign sources: the container format they start like.
    std::string foreignName;

    // "MPEG-2 program stream", "MPEG-2 transport stream, 188-byte packets", ...
    std::string Describe() const;
    bool IsContainer() const;
    bool IsElementary() const;
};

// The demultiplexer's first probe, and the further bytes it reads before it
// tries the video detectors.
constexpr size_t kProbeSize = 0x40000;
constexpr size_t kVideoProbeExtra = 0x200000;

// The container tests over the probe; Unknown when none succeeds.
SourceFormat DetectContainer(const std::vector<uint8_t>& probe);
// The container format a source starts like (RIFF, Matroska, ASF, ISO base
// media, Ogg, MXF, FLV), or empty.
std::string ForeignContainerName(const std::vector<uint8_t>& probe);
// The bare audio tests over the probe; Unknown when none succeeds.
SourceFormat DetectElementaryAudio(const std::vector<uint8_t>& probe);
// The bare video tests over the longer probe; Unknown when none succeeds.
SourceFormat DetectElementaryVideo(const std::vector<uint8_t>& probe);

}  // namespace DmxDump
