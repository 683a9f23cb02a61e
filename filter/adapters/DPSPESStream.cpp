/*
 * Turns the bytes of PES packets into delivery records and decides which record carries a time
 * stamp. OnPacket handles a packet's first piece and OnData the pieces after it; both run
 * ParsePayload before they deliver. They share pendingPts_, a time stamp no record has carried
 * yet, and owedSkip_, the private header bytes still to be dropped. For a header cut in two,
 * DeliverHeaderPiece sends the pieces first, and ExpectCompletedHeader has to be called before the
 * completed header reaches OnPacket.
 */
#include "filter/adapters/DPSPESStream.h"

#include <algorithm>
#include <climits>

#include "filter/DemuxerPinOutput.h"

namespace DMX {

DPSPESStream::DPSPESStream(const SPL::StreamIdentifier& identifier,
                           std::unique_ptr<SPL::BaseStreamDetector> descriptor, PayloadTarget* dispatcher,
                           DemuxerPinOutput* pin, int32_t headerBytesToSkip)
    : PSPESStream(identifier, std::move(descriptor)),
      dispatcher_(dispatcher),
      pin_(pin),
      headerBytesToSkip_(std::max(headerBytesToSkip, 0)) {}

bool DPSPESStream::DeliversPES() const { return pin_ != nullptr && pin_->DeliversPES(); }

bool DPSPESStream::OnPacket(SPL_PS::PESHeaderEvent* event, SPL::ConsumeInfo* info) {
    if (!PSPESStream::OnPacket(event, info)) {
        return false;
    }
    const SPL_PS::PSPesPacket* header = event->GetHeader();
    // A packet without a PTS leaves an earlier undelivered one in place, so that one goes out with
    // the next bytes sent.
    if (header != nullptr && header->HasPTS()) {
        pendingPts_ = Time90kTo100ns(header->GetPTS());
    }
    int64_t position = 0;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    owedSkip_ = 0;
    // The flag counts for one header event. Returning early keeps pendingPts_ set, so OnData puts
    // this packet's PTS on the first continuation bytes.
    if (completedHeader_) {
        completedHeader_ = false;
        if (DeliversPES()) {
            return true;  // the header's bytes went out where they lay
        }
    }
    if (DeliversPES()) {
        position = static_cast<int64_t>(event->GetPosition());
        data = event->GetData();
        size = info->consumed;
    } else {
        const SPL::BaseEvent& payload = GetPayloadEvent();
        const int32_t available = static_cast<int32_t>(payload.GetSize());
        // With 4 private bytes and a 3-byte piece, skip is 3, owedSkip_ becomes 1 and nothing is
        // sent; OnData then drops its first byte.
        const int32_t skip = std::min(headerBytesToSkip_, available);
        // A piece shorter than the private header leaves the rest of it to
        // the continuation bytes.
        owedSkip_ = headerBytesToSkip_ - skip;
        position = static_cast<int64_t>(payload.GetPosition()) + skip;
        data = payload.GetData() != nullptr ? payload.GetData() + skip : nullptr;
        size = available - skip;
    }
    if (size < 1 || data == nullptr) {
        return true;
    }
    const bool timed = pendingPts_ != DeliveryRecord::kNone;
    if (timed) {
        OnPTS();
    }
    // Has to run before Deliver: the hook may advance durationClock_, and the reference handed
    // over is the clock after the frames found in this piece.
    ParsePayload(position, data, size, true);
    DeliveryRecord record;
    record.position = position;
    record.data = data;
    record.size = size;
    record.timed = 1;
    record.start = pendingPts_;
    dispatcher_->Deliver(pin_, record, timed ? durationClock_ : DeliveryRecord::kNone);
    pendingPts_ = DeliveryRecord::kNone;
    return true;
}

bool DPSPESStream::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                          bool discontinuity) {
    if (!PSPESStream::OnData(position, data, size, info, discontinuity)) {
        return false;
    }
    const SPL::BaseEvent& payload = GetPayloadEvent();
    int64_t at = static_cast<int64_t>(payload.GetPosition());
    const uint8_t* bytes = payload.GetData();
    int32_t count = static_cast<int32_t>(payload.GetSize());
    // The debt can span several calls: with 3 bytes owed, pieces of 2 and 5 bytes lose 2 and 1,
    // and the second sends its last 4.
    if (owedSkip_ > 0 && !DeliversPES()) {
        const int32_t skip = std::min(owedSkip_, count);
        owedSkip_ -= skip;
        at += skip;
        bytes = bytes != nullptr ? bytes + skip : nullptr;
        count -= skip;
    }
    if (count < 1 || bytes == nullptr) {
        return true;
    }
    ParsePayload(at, bytes, count, false);
    DeliveryRecord record;
    record.position = at;
    record.data = bytes;
    record.size = count;
    record.timed = pendingPts_ != DeliveryRecord::kNone ? 1 : 0;
    record.start = pendingPts_;
    dispatcher_->Deliver(pin_, record, DeliveryRecord::kNone);
    pendingPts_ = DeliveryRecord::kNone;
    return true;
}

void DPSPESStream::DeliverHeaderPiece(uint64_t position, const uint8_t* data, uint32_t size) {
    if (!DeliversPES() || data == nullptr || size == 0) {
        return;
    }
    DeliveryRecord record;
    record.position = static_cast<int64_t>(position);
    record.data = data;
    record.size = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
    record.timed = 1;
    // A PTS left over from an earlier packet goes out with this piece; the cut header's own PTS
    // becomes known later, in OnPacket.
    record.start = pendingPts_;
    dispatcher_->Deliver(pin_, record, DeliveryRecord::kNone);
    pendingPts_ = DeliveryRecord::kNone;
}

void DPSPESStream::Reset() {
    PSPESStream::Reset();
    pendingPts_ = DeliveryRecord::kNone;
    owedSkip_ = 0;
    durationClock_ = 0;
    completedHeader_ = false;
}

}  // namespace DMX
