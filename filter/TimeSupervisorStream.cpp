/*
 * Turns input times into output times by one subtraction; the rest of the work is choosing the
 * offset. Process tries borrowing first. Otherwise ChooseOffset checks the input against the last
 * one and the reference clock, a forced mapping may override its choice, and the result becomes
 * the state for the next record. Between records the owning program may replace the offset through
 * SetOffset.
 */
#include "filter/TimeSupervisorStream.h"

#include "filter/TimeSupervisorProgram.h"

namespace DMX {

using namespace TimeArithmetic;

namespace {
// Half the tolerance; a negative tolerance stays negative, so nothing lies within it.
int64_t Half(int64_t tolerance) { return tolerance < 0 ? tolerance : tolerance / 2; }
}  // namespace

TimeSupervisorStream::TimeSupervisorStream(const SPL::StreamIdentifier& identifier, const void* key,
                                           TimeSupervisorProgram* program, const int64_t* tolerance)
    : identifier_(identifier), key_(key), program_(program), tolerance_(tolerance) {}

void TimeSupervisorStream::Reset() {
    // referenceInput_ and referenceOutput_ are left alone: ChooseOffset uses them only while
    // lastReference_ is set, and Process sets the three together.
    lastInput_ = kUnset;
    lastReference_ = kUnset;
    offset_ = 0;
    lastOutput_ = 0;
    discontinuity_ = 1;
    forcedInput_ = kUnset;
    forcedOutput_ = kUnset;
}

void TimeSupervisorStream::SetForcedMapping(int64_t forcedInput, int64_t forcedOutput) {
    forcedInput_ = forcedInput;
    forcedOutput_ = forcedOutput;
}

int64_t TimeSupervisorStream::Process(int64_t t, int64_t reference) {
    int64_t borrowed = 0;
    // A borrowed time leaves this stream's state untouched, so a forced mapping keeps waiting.
    if (BorrowOffset(t, &borrowed)) {
        return borrowed;
    }
    discontinuity_ = 0;
    ChooseOffset(t, reference);
    ApplyForcedMapping(t);
    lastInput_ = t;
    const int64_t out = SaturatingSub(t, offset_);
    lastOutput_ = out;
    if (reference != kUnset) {
        lastReference_ = reference;
        referenceOutput_ = out;
        referenceInput_ = t;
    }
    return out;
}

// A subpicture stream has too few times of its own to keep an offset: it
// takes the offset of the first stream of its program that is close in time.
bool TimeSupervisorStream::BorrowOffset(int64_t t, int64_t* out) const {
    if (!identifier_.IsSubpicture() || program_ == nullptr) {
        return false;
    }
    const int64_t half = Half(Tolerance());
    for (const auto& stream : program_->Streams()) {
        if (stream->HasLastInput() && Within(t, stream->GetLastInput(), half)) {
            *out = SaturatingSub(t, stream->GetOffset());
            return true;
        }
    }
    return false;
}

void TimeSupervisorStream::ChooseOffset(int64_t t, int64_t reference) {
    const int64_t tolerance = Tolerance();
    // No last input (a new or reset stream) is always a jump.
    const bool jump = !HasLastInput() || !Within(t, lastInput_, tolerance);
    const bool predicted = lastReference_ != kUnset && HasLastInput() && reference != kUnset;
    if (!predicted) {
        if (jump) {
            // The output carries on from the last one: after an output of 4,000,000, an input of
            // 90,000,000 gets offset 86,000,000 and comes out at 4,000,000 again.
            offset_ = SaturatingSub(t, lastOutput_);
            discontinuity_ = 1;
        }
        return;
    }
    const int64_t advance = SaturatingSub(reference, lastReference_);
    // If the last reference 10,000,000 went with input 50,000,000 and output 20,000,000, a
    // reference of 10,400,000 predicts 50,400,000 and 20,400,000. An input of 90,000,000 then gets
    // offset 69,600,000, so the output advances by the same 400,000 as the clock.
    const int64_t predictedInput = SaturatingAdd(referenceInput_, advance);
    const int64_t predictedOutput = SaturatingAdd(referenceOutput_, advance);
    if (jump || !Within(t, predictedInput, Half(tolerance))) {
        offset_ = SaturatingSub(t, predictedOutput);
        discontinuity_ = 1;
    }
}

void TimeSupervisorStream::ApplyForcedMapping(int64_t t) {
    if (forcedInput_ == kUnset || forcedOutput_ == kUnset) {
        return;
    }
    // The input keeps its distance from the forced one: with 600,000,000 forced onto 0, an input
    // of 602,000,000 comes out at 2,000,000.
    if (Distance(forcedInput_, t) < static_cast<uint64_t>(kForcedWindow)) {
        offset_ = SaturatingSub(forcedInput_, forcedOutput_);
    }
    if (forcedInput_ == kForceAnyInput) {
        offset_ = SaturatingAdd(forcedOutput_, t);
    }
    forcedInput_ = kUnset;
}

}  // namespace DMX
