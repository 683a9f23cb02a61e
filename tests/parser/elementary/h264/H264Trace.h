#pragma once
// Reads NAME.trace.txt, the log of ffmpeg's trace_headers bitstream filter:
// per packet, the NAL units it holds, each with its syntax elements in order
// (and, for an SEI, the names of the messages inside). Also walks an Annex B
// stream NAL unit by NAL unit for comparison with it.

#include <cstdint>
#include <string>
#include <vector>

namespace H264Trace {

struct Field {
    std::string name;
    int64_t value = 0;
};

struct Nal {
    std::string kind;                   // "Sequence Parameter Set", "Slice Header", ...
    std::vector<std::string> messages;  // SEI messages: "Picture Timing", ...
    std::vector<Field> fields;

    bool Has(const std::string& name) const;
    // The occurrence-th value of the named field; fails the test when absent.
    int64_t Get(const std::string& name, int occurrence = 0) const;
    // The value, or fallback when the field is absent.
    int64_t GetOr(const std::string& name, int64_t fallback) const;
};

struct Packet {
    uint64_t bytes = 0;
    bool keyFrame = false;
    std::vector<Nal> nals;
};

struct Trace {
    std::vector<Nal> extradata;
    std::vector<Packet> packets;
};

Trace Read(const std::string& streamName);

// One NAL unit of an Annex B stream: where its start code begins and its
// bytes from the start code to the next start code.
struct AnnexBUnit {
    uint64_t offset = 0;
    const uint8_t* data = nullptr;
    int32_t size = 0;  // from the start code on
    uint8_t nalUnitType = 0;
};
std::vector<AnnexBUnit> SplitAnnexB(const std::vector<uint8_t>& stream);

// The rows of NAME.frames.csv (ffprobe -show_frames, in presentation order).
struct Frame {
    std::string pictType;
    uint64_t pktPos = 0;
    int64_t codedPictureNumber = 0;
    bool keyFrame = false;
};
std::vector<Frame> ReadFrames(const std::string& streamName);

}  // namespace H264Trace
