/*
 * Routes each record to the program that holds its key, and creates program and stream when none
 * does. Records are looked up by key but seeks by identifier, so a seek can name a stream that has
 * not delivered yet; its mapping then waits in kept_ until Process has added that stream.
 * programs_ owns the programs and, through them, the streams with their offsets.
 */
#include "filter/TimeSupervisorCommon.h"

#include <new>

namespace DMX {

TimeSupervisorCommon::TimeSupervisorCommon(const int64_t* tolerance) : tolerance_(tolerance) {}

int64_t TimeSupervisorCommon::Process(const SPL::StreamIdentifier& identifier, int64_t t, int64_t reference,
                                      const void* key) {
    TimeSupervisorProgram* program = FindProgramByKey(key);
    if (program == nullptr) {
        AddStream(identifier, key);
        program = FindProgramByKey(key);
        if (program == nullptr) {
            return TimeArithmetic::kUnset;
        }
    }
    // Done once the stream exists and before its Process, so the very record that created the
    // stream already gets the mapped offset.
    if (!kept_.empty()) {
        ApplyKept(identifier);
    }
    return program->Process(identifier, t, reference, key);
}

void TimeSupervisorCommon::ApplyKept(const SPL::StreamIdentifier& identifier) {
    // The kept list is short: match it first, so the other streams' records
    // cost no stream lookup while a mapping waits.
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (!it->identifier.Equals(identifier)) {
            continue;
        }
        if (TimeSupervisorStream* stream = FindStream(identifier)) {
            stream->SetForcedMapping(it->input, it->output);
            // ForceMapping keeps one entry per identifier, so no further entry can match, and the
            // return below avoids stepping an iterator that erase has made invalid.
            kept_.erase(it);
        }
        return;
    }
}

HRESULT TimeSupervisorCommon::AddStream(const SPL::StreamIdentifier& identifier, const void* key) {
    TimeSupervisorProgram* program = FindProgram(identifier.program);
    if (program == nullptr) {
        std::unique_ptr<TimeSupervisorProgram> created(new (std::nothrow)
                                                           TimeSupervisorProgram(identifier.program, tolerance_));
        if (!created) {
            return E_FAIL;
        }
        // The raw pointer is taken before the move empties created; it stays valid because the
        // list holds the program through its unique_ptr.
        program = created.get();
        try {
            programs_.push_back(std::move(created));
        } catch (const std::bad_alloc&) {
            return E_FAIL;
        }
    }
    const HRESULT hr = program->AddStream(identifier, key);
    // S_FALSE, the program's answer for an identifier it already has, becomes S_OK here.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT TimeSupervisorCommon::ForceMapping(const SPL::StreamIdentifier& identifier, int64_t forcedInput,
                                           int64_t forcedOutput) {
    TimeSupervisorStream* stream = FindStream(identifier);
    if (stream != nullptr) {
        stream->SetForcedMapping(forcedInput, forcedOutput);
        return S_OK;
    }
    for (KeptMapping& kept : kept_) {
        if (kept.identifier.Equals(identifier)) {
            kept.input = forcedInput;
            kept.output = forcedOutput;
            return S_FALSE;
        }
    }
    try {
        kept_.push_back({identifier, forcedInput, forcedOutput});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_FALSE;
}

// A seek's mappings must be forced after this call, not before: it drops the waiting ones and,
// through the programs, those already set in a stream.
void TimeSupervisorCommon::Reset() {
    kept_.clear();
    for (const auto& program : programs_) {
        program->Reset();
    }
}

// Destroys the streams too, so a pointer obtained from FindStream must not be used afterwards.
void TimeSupervisorCommon::Clear() {
    kept_.clear();
    programs_.clear();
}

TimeSupervisorStream* TimeSupervisorCommon::FindStream(const SPL::StreamIdentifier& identifier) const {
    TimeSupervisorProgram* program = FindProgram(identifier.program);
    return program != nullptr ? program->FindByIdentifier(identifier) : nullptr;
}

TimeSupervisorProgram* TimeSupervisorCommon::FindProgramByKey(const void* key) const {
    for (const auto& program : programs_) {
        if (program->FindByKey(key) != nullptr) {
            return program.get();
        }
    }
    return nullptr;
}

TimeSupervisorProgram* TimeSupervisorCommon::FindProgram(uint32_t programNumber) const {
    for (const auto& program : programs_) {
        if (program->GetProgramNumber() == programNumber) {
            return program.get();
        }
    }
    return nullptr;
}

}  // namespace DMX
