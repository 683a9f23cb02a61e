/*
 * Samples the system clock from pack headers and supplies the detectors for new stream ids.
 * OnPackHeader updates the two samples before it passes the event to the library, whose result it
 * returns.
 */
#include "filter/adapters/DPSProgramStream.h"

#include <new>

#include "filter/adapters/DCommonStreamDetector.h"
#include "filter/adapters/PayloadTarget.h"

namespace DMX {

bool DPSProgramStream::OnPackHeader(SPL_PS::PackHeaderEvent* event) {
    const SPL_PS::PSPackHeader* header = event != nullptr ? event->GetHeader() : nullptr;
    if (header != nullptr) {
        const auto position = static_cast<int64_t>(event->GetPosition());
        const int64_t time = Time90kTo100ns(header->GetSCRBase());
        // Both tests run for each header, so the first one seen sets both samples. Headers read at
        // 5000, 0 and 9000 leave the first sample at 0 and the last at 9000.
        if (!firstClock_.IsSet() || position < firstClock_.position) {
            firstClock_.position = position;
            firstClock_.time = time;
        }
        if (!lastClock_.IsSet() || position > lastClock_.position) {
            lastClock_.position = position;
            lastClock_.time = time;
        }
    }
    return PSProgramStream::OnPackHeader(event);
}

SPL_PS::PSStreamDetector* DPSProgramStream::CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) {
    if (handler_ == nullptr) return nullptr;
    try {
        return new DCommonStreamDetector<SPL_PS::PSProgramStream, SPL_PS::PSPESStream, DPSPESStream>(
            identifier, kind, this, handler_, true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace DMX
