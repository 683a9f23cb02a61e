/*
 * Parses the header at a sync position and, on success, returns the member event spanning all
 * bytes available from there.
 */
#include "parser/containers/pva/PVAParserConsumer.h"

namespace SPL_PVA {

SPL::BaseEvent* PVAParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (data == nullptr || available <= 0 || !header_.Parse(data, static_cast<uint32_t>(available))) {
        return nullptr;
    }
    event_.Set(position, data, static_cast<uint32_t>(available), false, false);
    return &event_;
}

}  // namespace SPL_PVA
