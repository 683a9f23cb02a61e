/*
 * Turns the packet and payload calls for one stream into a running summary and, when a folder is
 * given, into a byte file and a CSV file. A packet's size is known only when the next one begins,
 * so BeginPacket first writes the row of the packet before it and Finish writes the last. Payload
 * that comes before the first packet or after Finish is dropped.
 */
#include "tools/dmxdump/StreamRecord.h"

#include <algorithm>
#include <cstdio>

namespace DmxDump {

namespace {

constexpr uint32_t kAC3OrDTSHeader = 4;
constexpr uint32_t kLPCMHeader = 7;
constexpr uint32_t kSubpictureHeader = 1;

std::string Optional(const std::optional<uint64_t>& value) { return value ? std::to_string(*value) : std::string(); }

}  // namespace

std::string StreamName(const SPL::StreamIdentifier& id) {
    char name[32];
    if (id.pidMode != 0) {
        std::snprintf(name, sizeof name, "pid-%u", static_cast<unsigned>(id.pid));
    } else if (id.substreamId != 0) {
        std::snprintf(name, sizeof name, "sid-0x%02X-0x%02X", id.streamId, id.substreamId);
    } else {
        std::snprintf(name, sizeof name, "sid-0x%02X", id.streamId);
    }
    return name;
}

uint32_t HeaderSkipOf(const SPL::StreamIdentifier& id) {
    if (id.IsAC3() || id.IsDTS()) {
        return kAC3OrDTSHeader;
    }
    if (id.IsLPCM()) {
        return kLPCMHeader;
    }
    if (id.IsSubpicture()) {
        return kSubpictureHeader;
    }
    return 0;
}

StreamRecord::StreamRecord(StreamSummary summary, uint32_t headerSkip, const std::filesystem::path* folder)
    : summary_(std::move(summary)), headerSkip_(headerSkip) {
    if (folder == nullptr) {
        return;
    }
    esPath_ = *folder / (summary_.name + ".es");
    csvPath_ = *folder / (summary_.name + ".csv");
    // A failed open raises nothing here; the stream keeps its fail state until Finish tests it.
    es_.open(esPath_, std::ios::binary | std::ios::trunc);
    csv_.open(csvPath_, std::ios::trunc);
    csv_ << "position,size,pts,dts\n";
    writing_ = true;
}

void StreamRecord::BeginPacket(uint64_t position, std::optional<uint64_t> pts, std::optional<uint64_t> dts) {
    WriteRow();
    ++summary_.packets;
    if (pts) {
        if (!summary_.firstPts) {
            summary_.firstPts = pts;
        }
        summary_.lastPts = pts;
    }
    inPacket_ = true;
    rowPosition_ = position;
    rowSize_ = 0;
    rowPts_ = pts;
    rowDts_ = dts;
    // What the previous packet still owed is forgotten, so a short packet never eats into the next
    // one's payload.
    owedSkip_ = headerSkip_;
}

void StreamRecord::AddPayload(const uint8_t* data, uint32_t size) {
    if (!inPacket_ || data == nullptr || size == 0) {
        return;
    }
    // The header may be split over pieces: with 4 bytes owed, pieces of 3 and 10 bytes keep 0 and
    // then 9.
    const uint32_t skipped = std::min(owedSkip_, size);
    owedSkip_ -= skipped;
    const uint32_t kept = size - skipped;
    summary_.bytes += kept;
    rowSize_ += kept;
    if (writing_ && kept > 0) {
        es_.write(reinterpret_cast<const char*>(data + skipped), static_cast<std::streamsize>(kept));
    }
}

void StreamRecord::WriteRow() {
    if (!inPacket_ || !writing_) {
        return;
    }
    csv_ << rowPosition_ << ',' << rowSize_ << ',' << Optional(rowPts_) << ',' << Optional(rowDts_) << '\n';
}

bool StreamRecord::Finish(std::string* error) {
    WriteRow();
    inPacket_ = false;
    if (!writing_) {
        return true;
    }
    writing_ = false;
    // Closing flushes buffered output, so the state is tested only afterwards; it also covers an
    // earlier open or write that failed.
    es_.close();
    csv_.close();
    if (es_.fail() || csv_.fail()) {
        *error = "cannot write " + esPath_.string() + " or " + csvPath_.string();
        return false;
    }
    return true;
}

}  // namespace DmxDump
