/*
 * Follows one PES packet at a time from its header event through later input, and reports the
 * header and then the payload pieces to listeners. OnPacket starts a packet and records how much
 * is outstanding, where the taken bytes end and how much header is still to come; TakeData
 * continues from that state. A bounded packet ends by count. An unbounded one ends at the next
 * packet start, except in PID mode, where no start code is searched for.
 */
#include "parser/containers/ps/PSPESStream.h"

#include "parser/containers/DeliveredOverlap.h"
#include "parser/containers/ps/PSPacketStart.h"

#include <algorithm>

namespace SPL_PS {

// The qualified call names this class's own Reset, the one that virtual dispatch would reach
// during construction anyway.
PSPESStream::PSPESStream() { PSPESStream::Reset(); }

PSPESStream::PSPESStream(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor)
    : SPL::BaseStream(identifier, std::move(descriptor)) {}

void PSPESStream::Close() {}

void PSPESStream::Reset() {
    remaining_ = 0;
    endPosition_ = 0;
    headerSkip_ = 0;
    silent_ = false;
}

bool PSPESStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* header = SPL::EventAs<PESHeaderEvent>(event)) {
        return OnPacket(header, info);
    }
    return true;
}

bool PSPESStream::OnPacket(PESHeaderEvent* event, SPL::ConsumeInfo* info) {
    if (event == nullptr || event->GetHeader() == nullptr || info == nullptr) {
        return true;
    }
    // Measuring must come first, because NotifyPacket takes the payload size from info->consumed.
    MeasurePacket(event, info);
    NotifyPacket(event, info);
    return true;
}

bool PSPESStream::MeasurePacket(PESHeaderEvent* event, SPL::ConsumeInfo* info) {
    const PSPesPacket& header = *event->GetHeader();
    const uint32_t packetLength = static_cast<uint32_t>(header.GetPacketLength());
    const uint32_t available = event->GetSize();
    const uint8_t* data = event->GetData();
    // A new packet makes payload reporting active again.
    silent_ = false;

    uint32_t taken = 0;
    bool complete = false;
    if (IsPIDMode()) {
        taken = packetLength == 0 ? available : std::min(available, packetLength);
    } else if (packetLength != 0) {
        taken = std::min(available, packetLength);
    } else if (data != nullptr && available > 1) {
        // Unbounded: the packet ends where the next one begins.
        const int32_t next = FindNextPacketStart(data + 1, available - 1);
        // The search began one byte in so as not to find this packet's own start code; a hit at 99
        // therefore means 100 bytes taken.
        if (next >= 0) {
            taken = static_cast<uint32_t>(next) + 1;
            complete = true;
        } else {
            // A start code cut by the end of the input is seen whole with
            // the next input.
            const uint32_t tail = UndecidedTailSize(data, available);
            taken = available - tail;
        }
    }

    if (packetLength == 0) {
        remaining_ = complete ? 0 : kUnbounded;
    } else {
        // A 2000-byte packet with 184 bytes at hand leaves 1816 for later input.
        remaining_ = packetLength > taken ? packetLength - taken : 0;
    }
    endPosition_ = event->GetPosition() + taken;

    // Header bytes beyond the event are no payload.
    uint32_t headerLength = static_cast<uint32_t>(header.GetHeaderLength());
    if (packetLength != 0) {
        headerLength = std::min(headerLength, packetLength);
    }
    // A 19-byte header of which 10 bytes were taken leaves 9 to skip in the next input. A finished
    // packet has nothing left to skip.
    headerSkip_ = (remaining_ != 0 && taken < headerLength) ? headerLength - taken : 0;

    info->consumed = static_cast<int32_t>(taken);
    info->remaining = static_cast<int32_t>(remaining_);
    info->payloadConsumer = this;
    return true;
}

bool PSPESStream::NotifyPacket(PESHeaderEvent* event, SPL::ConsumeInfo* info) {
    NotifyState(PESStreamState_Header, event);
    const uint32_t consumed = info->consumed > 0 ? static_cast<uint32_t>(info->consumed) : 0;
    const uint32_t headerLength = static_cast<uint32_t>(event->GetHeader()->GetHeaderLength());
    // If the event holds nothing but header bytes, the payload is reported with size 0.
    const uint32_t offset = std::min(headerLength, consumed);
    const uint8_t* data = event->GetData() != nullptr ? event->GetData() + offset : nullptr;
    NotifyPayload(event->GetPosition() + offset, data, consumed - offset, event->IsDiscontinuity());
    return true;
}

// When silent, only the report is dropped; the callers still count and consume the bytes.
void PSPESStream::NotifyPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    if (silent_) {
        return;
    }
    payloadEvent_.Set(position, data, size, discontinuity, false);
    NotifyState(PESStreamState_Payload, &payloadEvent_);
}

uint32_t PSPESStream::TakeUnbounded(const uint8_t* data, uint32_t size, bool last) {
    const int32_t next = FindNextPacketStart(data, size);
    // A start code at offset 0 ends the packet without taking a byte.
    if (next >= 0) {
        remaining_ = 0;
        return static_cast<uint32_t>(next);
    }
    if (last) {
        // No start code can follow: the packet ends with the source.
        remaining_ = 0;
        return size;
    }
    // Bytes that might begin a start code stay unconsumed, so that they can be judged together
    // with what follows.
    return size - UndecidedTailSize(data, size);
}

bool PSPESStream::OnLastData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                             bool discontinuity) {
    // The last flag makes an unbounded packet take its held-back tail as well.
    return TakeData(position, data, size, info, discontinuity, true);
}

bool PSPESStream::TakeData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                           bool discontinuity, bool last) {
    if (info == nullptr) {
        return false;
    }
    info->consumed = 0;
    if (data == nullptr || size <= 0 || remaining_ == 0) {
        return false;
    }
    uint32_t n = static_cast<uint32_t>(size);

    // Bytes before the end position were taken with an earlier input.
    uint32_t overlap = 0;
    // The code below relies on position, data and n being moved past the overlap. The overlap
    // still counts as consumed: 20 old and 80 new bytes report 100.
    if (!SPL::SkipDeliveredBytes(endPosition_, position, data, n, overlap)) {
        return false;
    }

    const uint32_t skipped = std::min(headerSkip_, n);
    headerSkip_ -= skipped;
    // The packet length includes the header, so skipped header bytes reduce it: 100 remaining with
    // 9 skipped leaves 91 of payload.
    if (remaining_ != kUnbounded) {
        remaining_ -= std::min(remaining_, skipped);
    }
    uint32_t taken = skipped;
    const uint8_t* payload = data + skipped;
    const uint32_t left = n - skipped;

    uint32_t payloadSize = 0;
    if (remaining_ == kUnbounded && !IsPIDMode()) {
        payloadSize = TakeUnbounded(payload, left, last);
    } else if (remaining_ == kUnbounded) {
        payloadSize = left;
    } else {
        payloadSize = std::min(remaining_, left);
        remaining_ -= payloadSize;
    }
    taken += payloadSize;

    // The next call measures its overlap against this position, so it covers skipped header bytes
    // as well as payload.
    endPosition_ = position + taken;
    info->consumed = static_cast<int32_t>(overlap + taken);
    info->remaining = static_cast<int32_t>(remaining_);
    // Reported last, when the counters and info already describe the state after this input.
    NotifyPayload(position + skipped, payload, payloadSize, discontinuity);
    return true;
}

}  // namespace SPL_PS
