/*
 * Gives a stream key its order, equality and text form, and sorts out which substream codes are
 * known. The pidMode set through Set picks the fields that count: pid alone, or program, streamId
 * and substreamId together.
 */
#include "parser/framework/StreamIdentifier.h"

#include <cstdio>

namespace SPL {

void StreamIdentifier::Set(uint32_t newProgram, uint8_t newStreamId, uint8_t newSubstreamId, uint32_t newPid,
                           uint8_t newPidMode) {
    program = newProgram;
    streamId = newStreamId;
    substreamId = newSubstreamId;
    pid = newPid;
    pidMode = newPidMode;
}

// Only this object's pidMode is looked at, so keys compared with each other must share one mode
// for the order to hold.
bool StreamIdentifier::Less(const StreamIdentifier& other) const {
    if (pidMode) {
        return pid < other.pid;
    }
    // The first differing field decides: program 1, stream 0xE0 sorts before program 2, stream
    // 0xC0.
    if (program != other.program) {
        return program < other.program;
    }
    if (streamId != other.streamId) {
        return streamId < other.streamId;
    }
    return substreamId < other.substreamId;
}

bool StreamIdentifier::Equals(const StreamIdentifier& other) const {
    if (pidMode) {
        return pid == other.pid;
    }
    return program == other.program && streamId == other.streamId && substreamId == other.substreamId;
}

void StreamIdentifier::Format(char* buffer, size_t bufferSize) const {
    if (buffer == nullptr || bufferSize == 0) {
        return;
    }
    // The text form shows the numbers as signed values, as it always has.
    const int prog = static_cast<int>(program);
    // Program is printed here although comparisons ignore it in this mode, so equal keys can
    // differ in text.
    if (pidMode) {
        std::snprintf(buffer, bufferSize, "Prog %d, PID %d", prog, static_cast<int>(pid));
    } else if (substreamId == 0) {
        std::snprintf(buffer, bufferSize, "Prog %d, SID %d", prog, static_cast<int>(streamId));
    } else {
        std::snprintf(buffer, bufferSize, "Prog %d, SID %d, SubSID %d", prog, static_cast<int>(streamId),
                      static_cast<int>(substreamId));
    }
}

bool StreamIdentifier::IsKnownSubstreamCode(uint8_t code) {
    // The last two ranges adjoin: everything from 0xB0 to 0xC7 is accepted.
    return IsSubpictureSubstreamCode(code) || (code >= 0x60 && code <= 0x7F) || IsAC3SubstreamCode(code) ||
           IsDTSSubstreamCode(code) || IsLPCMSubstreamCode(code) || (code >= 0xB0 && code <= 0xBF) ||
           (code >= 0xC0 && code <= 0xC7);
}

}  // namespace SPL
