/*
 * Keeps one program's streams, links each back to the program on adding, and derives the program's
 * start time from them.
 */
#include "navigation/SRProgram.h"

#include "navigation/SRStream.h"

namespace DMX {

SRProgram::~SRProgram() {
    for (SRStream* stream : *this) {
        delete stream;
    }
}

void SRProgram::AddStream(SRStream* stream) {
    if (stream == nullptr) {
        return;
    }
    stream->program = this;
    push_back(stream);
}

SRStream* SRProgram::FindStream(const SPL::StreamIdentifier& streamId) const {
    for (SRStream* stream : *this) {
        if (stream->streamId.Equals(streamId)) {
            return stream;
        }
    }
    return nullptr;
}

void SRProgram::UpdateStartTime() {
    startTime = kNone;
    for (const SRStream* stream : *this) {
        // Since kNone is the largest value, it must be skipped or it would win; first times 5,
        // none and 9 give 9.
        if (stream->firstTime != kNone && (startTime == kNone || startTime < stream->firstTime)) {
            startTime = stream->firstTime;
        }
    }
}

}  // namespace DMX
