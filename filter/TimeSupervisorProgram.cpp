/*
 * Each record runs through its own stream first, then Sync carries one stream's offset to the
 * others. Sync takes the highest output among the streams that did not just jump as the program's
 * present time, and FindReference picks a stream near it to lead. The time returned for a record
 * is computed before Sync, so an offset handed out there can only affect later records.
 */
#include "filter/TimeSupervisorProgram.h"

#include <new>

namespace DMX {

using namespace TimeArithmetic;

TimeSupervisorProgram::TimeSupervisorProgram(uint32_t programNumber, const int64_t* tolerance)
    : programNumber_(programNumber), tolerance_(tolerance) {}

HRESULT TimeSupervisorProgram::AddStream(const SPL::StreamIdentifier& identifier, const void* key) {
    if (FindByIdentifier(identifier) != nullptr) {
        return S_FALSE;
    }
    // The stream gets a pointer to this program to look through its siblings; the pointer cannot
    // dangle, because streams_ owns the stream.
    std::unique_ptr<TimeSupervisorStream> stream(new (std::nothrow)
                                                     TimeSupervisorStream(identifier, key, this, tolerance_));
    if (!stream) {
        return E_OUTOFMEMORY;
    }
    stream->Reset();
    try {
        streams_.push_back(std::move(stream));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

int64_t TimeSupervisorProgram::Process(const SPL::StreamIdentifier& identifier, int64_t t, int64_t reference,
                                       const void* key) {
    TimeSupervisorStream* stream = FindByKey(key);
    if (stream == nullptr) {
        if (FAILED(AddStream(identifier, key)) || (stream = FindByKey(key)) == nullptr) {
            return kUnset;
        }
    }
    const int64_t out = stream->Process(t, reference);
    Sync();
    return out;
}

const TimeSupervisorStream* TimeSupervisorProgram::FindReference(int64_t latest) const {
    const int64_t tolerance = *tolerance_;
    // A stream that has just jumped cannot lead, as its own offset was only just chosen. A
    // negative tolerance leaves no candidate, so nothing is aligned.
    auto candidate = [&](const TimeSupervisorStream& s) {
        return !s.IsDiscontinuity() && s.HasLastInput() && Within(latest, s.GetLastOutput(), tolerance);
    };
    // Audio leads: its clock is the one a player follows.
    for (const auto& s : streams_) {
        if (candidate(*s) && s->GetIdentifier().IsAnyAudio()) {
            return s.get();
        }
    }
    for (const auto& s : streams_) {
        if (candidate(*s) && s->GetIdentifier().IsVideo()) {
            return s.get();
        }
    }
    for (const auto& s : streams_) {
        if (candidate(*s)) {
            return s.get();
        }
    }
    return nullptr;
}

HRESULT TimeSupervisorProgram::Sync() {
    bool found = false;
    int64_t latest = 0;
    for (const auto& s : streams_) {
        // An output of 0 is also the reset state, so it does not count as a present time. found
        // lets the first stream in even when its output is negative.
        if (!s->IsDiscontinuity() && s->GetLastOutput() != 0 && (!found || s->GetLastOutput() > latest)) {
            latest = s->GetLastOutput();
            found = true;
        }
    }
    const TimeSupervisorStream* reference = found ? FindReference(latest) : nullptr;
    if (reference == nullptr) {
        return S_FALSE;
    }
    const int64_t tolerance = *tolerance_;
    for (const auto& s : streams_) {
        // The receiver may itself have just jumped, which is how it rejoins the others. With a
        // tolerance of 1,000,000 and a reference at input 5,000,000 with offset 2,000,000, a
        // stream at input 5,400,000 takes that offset; if it still holds at input 5,800,000, the
        // output is 3,800,000.
        if (s.get() != reference && s->GetIdentifier().program == reference->GetIdentifier().program &&
            s->HasLastInput() && Within(s->GetLastInput(), reference->GetLastInput(), tolerance)) {
            s->SetOffset(reference->GetOffset());
        }
    }
    return S_OK;
}

void TimeSupervisorProgram::Reset() {
    for (const auto& s : streams_) {
        s->Reset();
    }
}

TimeSupervisorStream* TimeSupervisorProgram::FindByKey(const void* key) const {
    for (const auto& s : streams_) {
        if (s->GetKey() == key) {
            return s.get();
        }
    }
    return nullptr;
}

TimeSupervisorStream* TimeSupervisorProgram::FindByIdentifier(const SPL::StreamIdentifier& identifier) const {
    for (const auto& s : streams_) {
        if (s->GetIdentifier().Equals(identifier)) {
            return s.get();
        }
    }
    return nullptr;
}

}  // namespace DMX
