/*
 * Holds the codec-independent part of a stream record: the check for backward time jumps and the
 * way up through the program to the root's settings.
 */
#include "navigation/SRStream.h"

#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"

namespace DMX {

SRStream::SRStream(const SPL::StreamIdentifier& streamId, uint32_t kind) : streamId(streamId), kind(kind) {}

SRStream::~SRStream() {
    units.Clear();
}

HRESULT SRStream::CheckTimeDiscontinuity() {
    int64_t previous = kNone;
    for (const auto& entry : units) {
        const int64_t time = entry.second->timestamp;
        if (time == kNone) {
            continue;
        }
        // Only neighbouring known times are compared: 150,000,000 followed by 40,000,000 sets the
        // flag, but a slow drift back in smaller steps does not.
        if (previous != kNone && static_cast<__int128>(previous) - time > kDiscontinuityThreshold) {
            timeDiscontinuity = 1;
            break;
        }
        previous = time;
    }
    return S_OK;
}

SRRoot* SRStream::GetRoot() const {
    return program != nullptr ? program->GetRoot() : nullptr;
}

SRRootSettings* SRStream::GetSettings() const {
    SRRoot* root = GetRoot();
    return root != nullptr ? &root->settings : nullptr;
}

}  // namespace DMX
