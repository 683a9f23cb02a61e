#include "filter/adapters/DPSProgramStream.h"

#include "filter/adapters/ClockSamples.h"
#include "filter/adapters/PayloadTarget.h"

namespace DMX {

bool DPSProgramStream::OnPackHeader(SPL_PS::PackHeaderEvent* event) {
    const SPL_PS::PSPackHeader* header = event != nullptr ? event->GetHeader() : nullptr;
    if (header != nullptr) {
        const auto position = static_cast<int64_t>(event->GetPosition());
        const int64_t time = Time90kTo100ns(header->GetSCRBase());
        UpdateClockSamples(firstClock_, lastClock_, position, time);
    }
    return PSProgramStream::OnPackHeader(event);
}

}  // namespace DMX
