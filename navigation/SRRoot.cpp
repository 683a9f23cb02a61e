/*
 * Files streams under programs and answers questions about the source by walking that two-level
 * tree. AddStream builds the tree, creating a program when its number first appears; Clear takes
 * it down and resets the settings. The bit rate and the index duration are computed from the
 * streams and stored in the shared settings, while seek positions are gathered from the streams'
 * results on request. Lookups return borrowed pointers, which the tree still owns.
 */
#include "navigation/SRRoot.h"

#include "config/EConfig.h"
#include "navigation/SRBitrate.h"
#include "navigation/SRProgram.h"
#include "navigation/SRStream.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/NavIDXIndexStream.h"

#include <limits>
#include <new>

namespace DMX {

namespace {

constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

// The span of an index's entry times plus one average entry: the smallest
// time among the first 102 entries to the largest among the last 100. Unknown
// without an index, or with fewer than two entries or times; saturates, since
// a loaded index may hold any times.
int64_t IndexDuration(const IDXStreamBase* index) {
    return index != nullptr ? NavIDXIndexStream(index).GetDuration() : kNone;
}

}  // namespace

SRRoot::SRRoot(NavOutsideSeeking* outside) : outside_(outside) {
    settings.Reset();
    settings.h264SliceTest = 1;
}

SRRoot::~SRRoot() {
    Clear();
}

// Stream pointers obtained earlier from GetStreams or FindStream dangle after this call, because
// deleting a program deletes its streams.
void SRRoot::Clear() {
    for (SRProgram* program : *this) {
        delete program;
    }
    // The base list holds plain pointers, so clearing it frees nothing; the programs have to be
    // deleted first.
    std::list<SRProgram*>::clear();
    settings.Reset();
}

void SRRoot::AddStream(SRStream* stream) {
    if (stream == nullptr) {
        return;
    }
    SRProgram* program = FindProgram(stream->streamId.program);
    if (program == nullptr) {
        program = new (std::nothrow) SRProgram(stream->streamId.program, this);
        if (program == nullptr) {
            // Ownership passed in with the call, so the stream is freed here when no program can
            // hold it.
            delete stream;
            return;
        }
        push_back(program);
    }
    // Identifiers are not compared, so a second stream with an equal one is kept too, and
    // FindStream goes on returning the earlier.
    program->AddStream(stream);
}

size_t SRRoot::StreamCount() const {
    size_t count = 0;
    for (const SRProgram* program : *this) {
        count += program->size();
    }
    return count;
}

SRProgram* SRRoot::FindProgram(uint32_t number) const {
    for (SRProgram* program : *this) {
        if (program->number == number) {
            return program;
        }
    }
    return nullptr;
}

void SRRoot::GetStreams(std::list<SRStream*>& out) const {
    out.clear();
    for (const SRProgram* program : *this) {
        out.insert(out.end(), program->begin(), program->end());
    }
}

SRStream* SRRoot::FindStream(const SPL::StreamIdentifier& streamId) const {
    for (const SRProgram* program : *this) {
        if (SRStream* stream = program->FindStream(streamId)) {
            return stream;
        }
    }
    return nullptr;
}

void SRRoot::UpdateProgramStartTimes() {
    for (SRProgram* program : *this) {
        program->UpdateStartTime();
    }
}

void SRRoot::UpdateBitrate(int64_t length, const EConfig& config) {
    std::list<SRStream*> streams;
    GetStreams(streams);
    for (SRStream* stream : streams) {
        stream->EstimateBitrate(length, config.initMode);
    }
    // This test comes after the estimates because they may set the source rate themselves. Such a
    // rate, or one left from before, stands unless the init scan is disabled.
    if (!config.disableNavigationInitScan && settings.bitRate != 0) {
        return;
    }
    // A 64-bit sum lets several 32-bit rates and the later factor of 11 fit; saturation to 32 bits
    // comes last.
    uint64_t sum = 0;
    for (const SRStream* stream : streams) {
        sum += SRBitrate::CountedRate(stream->bitRate, stream->measuredBitRate);
    }
    if (settings.streamType == ZM_COMMON::ST_PROGRAM || settings.streamType == ZM_COMMON::ST_TRANSPORT) {
        sum = sum * 11 / 10;  // x 1.1, truncated
    }
    uint32_t rate = SRBitrate::SaturateRate(sum);
    for (const SRProgram* program : *this) {
        if (!program->firstClockSample.IsSet()) {
            continue;
        }
        if (program->lastClockSample.IsSet()) {
            const uint32_t measured = SRBitrate::ClockSampleRate(program->firstClockSample, program->lastClockSample);
            // The clock rate replaces the sum only when the two nearly agree. Streams of 4,000,000
            // and 400,000 in a transport stream give 4,840,000; a measured 5,000,000 is 3.2% away
            // and is taken, while a measured 6,000,000 is about 19% away and leaves 4,840,000.
            if (measured != 0 && SRBitrate::Within(rate, measured, 0.1)) {
                rate = measured;
            }
        }
        // The first program with a first clock sample settles the matter, even if its last sample
        // is missing or its rate was turned down.
        break;
    }
    settings.bitRate = rate;
}

uint32_t SRRoot::GetFrameDuration() const {
    for (const SRProgram* program : *this) {
        for (const SRStream* stream : *program) {
            if (const uint32_t duration = stream->GetFrameDuration(); duration != 0) {
                return duration;
            }
        }
    }
    return SRStream::kDefaultFrameDuration;
}

HRESULT SRRoot::GetSeekStartPosition(int64_t* out) const {
    int64_t best = kNone;
    for (const SRProgram* program : *this) {
        for (const SRStream* stream : *program) {
            const int64_t position = stream->seekResult.startPosition;
            // Unknown positions are passed over, so one stream with a result is enough for
            // success.
            if (position != kNone && (best == kNone || position < best)) {
                best = position;
            }
        }
    }
    if (out != nullptr) {
        *out = best;
    }
    return best != kNone ? S_OK : E_FAIL;
}

HRESULT SRRoot::GetSeekEndPosition(int64_t* out) const {
    int64_t best = kNone;
    for (const SRProgram* program : *this) {
        for (const SRStream* stream : *program) {
            const int64_t position = stream->seekResult.endPosition;
            // Here the kNone test is essential: as the largest value it would win the maximum. End
            // positions 4,000, none and 9,000 give 9,000.
            if (position != kNone && (best == kNone || position > best)) {
                best = position;
            }
        }
    }
    if (out != nullptr) {
        *out = best;
    }
    return best != kNone ? S_OK : E_FAIL;
}

void SRRoot::ResetSeekResults() {
    for (SRProgram* program : *this) {
        for (SRStream* stream : *program) {
            stream->ResetSeekResult();
        }
    }
}

void SRRoot::UpdateDurationFromIndex() {
    int64_t longest = kNone;
    for (const SRProgram* program : *this) {
        for (SRStream* stream : *program) {
            const int64_t duration = IndexDuration(stream->GetIndexStream());
            if (duration != kNone && (longest == kNone || duration > longest)) {
                longest = duration;
            }
        }
    }
    // Stored even when no index gave a duration, so an earlier value does not outlive its index.
    settings.duration = longest;
}

}  // namespace DMX
