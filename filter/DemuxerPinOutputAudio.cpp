/*
 * Remembers the start of the latest timed record, so that a wait for sync can end on an untimed
 * one, sent to the gate as a stamped copy.
 */
#include "filter/DemuxerPinOutputAudio.h"

namespace DMX {

HRESULT DemuxerPinOutputAudio::DeliverRecord(const DeliveryRecord& record) {
    if (record.timed != 0) {
        lastSyncStart_ = record.start;
    }
    if (!IsWaitingForSync() || record.timed != 0) {
        return gate_.Deliver(record, IsWaitingForSync());
    }
    if (lastSyncStart_ == DeliveryRecord::kNone) {
        return S_FALSE;
    }
    DeliveryRecord stamped = record;
    stamped.start = lastSyncStart_;
    stamped.timed = 1;
    return gate_.Deliver(stamped, true);
}

void DemuxerPinOutputAudio::ResetForRun() {
    DemuxerPinOutput::ResetForRun();
    // A time from before a flush must not stamp data after it.
    lastSyncStart_ = DeliveryRecord::kNone;
}

}  // namespace DMX
