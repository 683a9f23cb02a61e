/*
 * Hands the record to the pin unchanged, whatever the sync state.
 */
#include "filter/PinDelivererBase.h"

#include "filter/DemuxerPinOutput.h"

namespace DMX {

HRESULT PinDelivererBase::Deliver(const DeliveryRecord& record, bool /*waitingForSync*/) {
    return pin_->DeliverSubSample(record);
}

}  // namespace DMX
