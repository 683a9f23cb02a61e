// The data dispatcher's side of delivery: payloads to the output pins,
// the supervision's lifecycle across flushes, seeks and disconnection.

#include "filter/DataDispatcher.h"

#include <list>

#include "filter/DemuxerFilter.h"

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
    if (filter_ == nullptr) {
        return;
    }
    std::list<SRStream*> streams;
    filter_->GetSRRoot()->GetStreams(streams);
    for (const SRStream* stream : streams) {
        // A stream not yet supervised has nothing to map (E_FAIL, ignored).
        delivery_.Supervisor().ForceMapping(stream->streamId, stream->seekResult.referenceTime,
                                            stream->seekResult.referenceOffset);
    }
}

}  // namespace DMX
