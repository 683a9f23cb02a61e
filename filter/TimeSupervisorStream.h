#pragma once
// The continuity state of one delivered stream: the offset subtracted from
// its input times (100 ns) and what jump detection, prediction from the
// reference clock and a seek's forced mapping need to choose the next one.
//
// Output time = input time - offset. After Reset the first input is a jump
// onto the last output 0, unless a forced mapping or subpicture borrowing
// applies. All times are in 100 ns; INT64_MAX means unset.

#include <cstdint>

#include "filter/TimeArithmetic.h"
#include "parser/framework/StreamIdentifier.h"

namespace DMX {

class TimeSupervisorProgram;

class TimeSupervisorStream {
public:
    // The input time that forces the next mapping whatever its time.
    static constexpr int64_t kForceAnyInput = 0x3FFFFFFFFFFFFFFF;
    // A forced mapping applies to an input closer than this to its forced input (1 s).
    static constexpr int64_t kForcedWindow = 10000000;

    // tolerance points at the jump threshold setting; its value is read at each use.
    TimeSupervisorStream(const SPL::StreamIdentifier& identifier, const void* key, TimeSupervisorProgram* program,
                         const int64_t* tolerance);
    virtual ~TimeSupervisorStream() = default;

    // The output time of input time t; reference is the adapter's duration
    // clock for this record, or unset.
    int64_t Process(int64_t t, int64_t reference);
    // Back to the state of a new stream (identifier, key and program kept).
    void Reset();

    // The next input near forcedInput (or any input, for kForceAnyInput)
    // gets an offset derived from forcedOutput. Tried once.
    void SetForcedMapping(int64_t forcedInput, int64_t forcedOutput);
    void SetOffset(int64_t offset) { offset_ = offset; }

    const SPL::StreamIdentifier& GetIdentifier() const { return identifier_; }
    const void* GetKey() const { return key_; }
    int64_t GetLastInput() const { return lastInput_; }
    int64_t GetLastOutput() const { return lastOutput_; }
    int64_t GetOffset() const { return offset_; }
    bool IsDiscontinuity() const { return discontinuity_ != 0; }
    bool HasLastInput() const { return lastInput_ != TimeArithmetic::kUnset; }

private:
    int64_t Tolerance() const { return *tolerance_; }
    bool BorrowOffset(int64_t t, int64_t* out) const;
    void ChooseOffset(int64_t t, int64_t reference);
    void ApplyForcedMapping(int64_t t);

    SPL::StreamIdentifier identifier_;
    const void* key_;
    TimeSupervisorProgram* program_;
    int64_t lastInput_ = TimeArithmetic::kUnset;
    int64_t lastReference_ = TimeArithmetic::kUnset;
    int64_t referenceInput_ = TimeArithmetic::kUnset;
    int64_t referenceOutput_ = TimeArithmetic::kUnset;
    int64_t offset_ = 0;
    int64_t lastOutput_ = 0;
    uint8_t discontinuity_ = 1;
    int64_t forcedInput_ = TimeArithmetic::kUnset;
    int64_t forcedOutput_ = TimeArithmetic::kUnset;
    const int64_t* tolerance_;
};

}  // namespace DMX
