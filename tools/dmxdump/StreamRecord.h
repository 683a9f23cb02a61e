#pragma once
// What dmxdump learns of one elementary stream: its summary line and, with
// an output folder, its elementary-stream bytes (<name>.es) and one row per
// packet (<name>.csv: position,size,pts,dts).
//
// The payload of each packet loses its first header-skip bytes first: the
// private-stream-1 substream header that the demultiplexer does not deliver.

#include "parser/framework/StreamIdentifier.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace DmxDump {

struct StreamSummary {
    std::string name;
    SPL::StreamIdentifier id;
    // The columns that do not apply to the source are shown empty.
    bool showProgram = true;
    bool showStreamId = true;
    bool showSubstream = false;
    bool showPid = false;
    std::string kind = "unknown";
    uint64_t packets = 0;
    uint64_t bytes = 0;
    std::optional<uint64_t> firstPts;
    std::optional<uint64_t> lastPts;
};

// "sid-0xE0", "sid-0xBD-0x80" (a substream), "pid-256" (PID mode).
std::string StreamName(const SPL::StreamIdentifier& id);

// Bytes at the start of each payload of a private-stream-1 substream that
// belong to its substream header: 4 for AC-3 and DTS, 7 for DVD LPCM, 1
// for subpictures; 0 for every other stream.
uint32_t HeaderSkipOf(const SPL::StreamIdentifier& id);

class StreamRecord {
public:
    // Without an output folder nothing is written.
    StreamRecord(StreamSummary summary, uint32_t headerSkip, const std::filesystem::path* folder);
    StreamRecord(const StreamRecord&) = delete;
    StreamRecord& operator=(const StreamRecord&) = delete;

    // A packet begins at position (of its start code or sync).
    void BeginPacket(uint64_t position, std::optional<uint64_t> pts, std::optional<uint64_t> dts);
    // Payload bytes of the current packet, in order.
    void AddPayload(const uint8_t* data, uint32_t size);
    // Writes the last row and closes the files. False when a file could not
    // be written.
    bool Finish(std::string* error);

    StreamSummary& Summary() { return summary_; }
    const StreamSummary& Summary() const { return summary_; }

private:
    void WriteRow();

    StreamSummary summary_;
    uint32_t headerSkip_;
    uint32_t owedSkip_ = 0;
    bool inPacket_ = false;
    uint64_t rowPosition_ = 0;
    uint64_t rowSize_ = 0;
    std::optional<uint64_t> rowPts_;
    std::optional<uint64_t> rowDts_;
    std::filesystem::path esPath_;
    std::filesystem::path csvPath_;
    std::ofstream es_;
    std::ofstream csv_;
    bool writing_ = false;
};

}  // namespace DmxDump
