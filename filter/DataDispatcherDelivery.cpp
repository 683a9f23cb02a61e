// The data dispatcher's side of delivery: payloads to the output pins,
// the supervision's lifecycle across flushes, seeks and disconnection.

#include "filter/DataDispatcher.h"

namespace DMX {

void DataDispatcher::Deliver(DemuxerPinOutput* pin, const DeliveryRecord& record, int64_t reference) {
    delivery_.Deliver(pin, record, reference);
}

void DataDispatcher::Close() {
    delivery_.Clear();
    parser_.Close();
}

void DataDispatcher::OnSeek() {
    Flush();
    // Each registry stream's forced mapping comes with the registry's seek results.
}

}  // namespace DMX
