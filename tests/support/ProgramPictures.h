#pragma once
// A small walker of the committed program and system streams (ffmpeg's
// -f vob, -f mpeg): their packets, and where each MPEG-1/2 video picture
// header of a stream lies among them. A pack of these files can hold the
// last pictures of one group and the first of the next, which ffprobe's
// frame list does not show (it gives a position only to the picture whose
// time the packet carries). The walker trusts the well-formed test files
// and stays inside the buffer on any other.

#include <cstdint>
#include <string>
#include <vector>

namespace TestData {

// One packet that carries a payload, in file order.
struct ContainerPacket {
    int64_t header = 0;   // the packet header's first byte
    int64_t payload = 0;  // its payload's first byte (a substream's id byte included)
    int64_t size = 0;     // payload bytes
    int64_t end = 0;      // one past the packet
    uint8_t streamId = 0;
    uint8_t substreamId = 0;  // private stream 1: the payload's first byte
};

// Every packet of a program or system stream that carries a payload.
std::vector<ContainerPacket> ProgramPackets(const std::vector<uint8_t>& file);

// One picture header of a video stream, in decode order.
struct CodedPicture {
    int64_t header = 0;  // the picture start code's first byte
    int64_t packet = 0;  // the header of the packet that start code begins in
    // Where decoding the picture can start: the packet of the first
    // sequence or group header since the picture before, else packet.
    int64_t start = 0;
    int temporalReference = 0;  // MPEG-1/2 video
    char type = '?';            // 'I', 'P', 'B', 'D' (MPEG-1/2), 'S' (MPEG-4 sprite)
};

enum class PictureCoding { Mpeg, Mpeg4 };

// The picture headers of the video stream streamId (0xE0..0xEF): MPEG-1/2
// picture headers, or MPEG-4 video object planes. Two MPEG-1/2 field
// pictures of one frame (one temporal reference) count once: the first
// field stands for the frame.
std::vector<CodedPicture> VideoPictures(const std::vector<uint8_t>& file, uint8_t streamId, PictureCoding coding);

// Whether a committed file is a program or system stream (a pack header
// first).
bool IsProgramStream(const std::vector<uint8_t>& file);

}  // namespace TestData
