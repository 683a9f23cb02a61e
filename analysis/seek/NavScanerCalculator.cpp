/*
 * Gives the seek calculators access to their owner's settings, seek result and program start time.
 */
#include "analysis/seek/NavScanerCalculator.h"

#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"

namespace DMX {

SRRootSettings& NavScanerCalculator::Settings() {
    // Looked up on each call, so once the owner has a root, its settings replace the detached
    // record.
    SRRoot* root = owner_ != nullptr ? owner_->GetRoot() : nullptr;
    return root != nullptr ? root->settings : detachedSettings_;
}

SRSeekResult& NavScanerCalculator::Result() {
    // Needs an owner, unlike the two other accessors.
    return owner_->seekResult;
}

int64_t NavScanerCalculator::ProgramStartTime() const {
    return owner_ != nullptr && owner_->program != nullptr ? owner_->program->startTime : kNone;
}

}  // namespace DMX
