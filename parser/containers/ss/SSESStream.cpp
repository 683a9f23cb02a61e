/*
 * Cuts each packet into payload pieces over as many inputs as it spans. OnPacket measures a new
 * packet and sets remaining_ and endPosition_; OnData then moves both forward with each following
 * input until remaining_ is 0. While remaining_ is kUnbounded the end is still being searched for,
 * and bytes that might begin a start code are held back. All pieces are announced through the one
 * payloadEvent_, so a listener sees a piece only until the next overwrites it.
 */
#include "parser/containers/ss/SSESStream.h"

#include "parser/containers/DeliveredOverlap.h"
#include "parser/containers/ss/SSPacketStart.h"

#include <algorithm>

namespace SPL_SS {

SSESStream::SSESStream(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor)
    : SPL::BaseStream(identifier, std::move(descriptor)) {}

void SSESStream::Reset() {
    remaining_ = 0;
    endPosition_ = 0;
}

bool SSESStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* packet = SPL::EventAs<SSPacketEvent>(event)) {
        return OnPacket(packet, info);
    }
    return true;
}

uint32_t SSESStream::MeasureUnbounded(const uint8_t* data, uint32_t available, uint32_t headerLength) {
    if (data == nullptr || available < 2) {
        remaining_ = kUnbounded;
        return available;
    }
    // The search starts one byte in, so that the packet's own start code is not taken for the next
    // one; the 1 is added back below. With the next packet at offset 200 the search gives 199 and
    // 200 bytes are taken.
    const int32_t next = FindNextPacketStart(data + 1, available - 1);
    if (next >= 0) {
        remaining_ = 0;
        return static_cast<uint32_t>(next) + 1;
    }
    // A start code cut by the end of the input is seen whole with the next
    // input; the header itself is no start code and is always taken.
    remaining_ = kUnbounded;
    const uint32_t tail = UndecidedTailSize(data, available);
    // With 100 bytes, a 7-byte header and a tail of 3, 97 are taken. With 8 bytes the difference
    // would be 5, inside the header, so 7 are taken.
    return std::max(available - tail, std::min(headerLength, available));
}

bool SSESStream::OnPacket(SSPacketEvent* event, SPL::ConsumeInfo* info) {
    if (event == nullptr || event->GetHeader() == nullptr || info == nullptr) {
        return true;
    }
    const SSHdrPacket& header = *event->GetHeader();
    const auto packetLength = static_cast<uint32_t>(header.GetPacketLength());
    const uint32_t available = event->GetSize();
    // Clamped before the cast, since a negative length would turn into a huge unsigned one.
    const auto headerLength = static_cast<uint32_t>(std::max(header.GetHeaderLength(), 0));

    uint32_t taken = 0;
    if (packetLength == 0) {
        taken = MeasureUnbounded(event->GetData(), available, headerLength);
    } else {
        // A packet of 2006 bytes with 1500 at hand takes 1500 and leaves 506 for OnData.
        taken = std::min(available, packetLength);
        remaining_ = packetLength - taken;
    }
    endPosition_ = event->GetPosition() + taken;
    info->consumed = static_cast<int32_t>(taken);
    // kUnbounded goes out as -1 here.
    info->remaining = static_cast<int32_t>(remaining_);
    info->payloadConsumer = this;

    NotifyState(ESStreamState_Header, event);
    // The input can end inside what the packet takes, so the offset is capped to keep taken -
    // offset from wrapping. The payload may then be empty, and state 1 is still sent.
    const uint32_t offset = std::min(headerLength, taken);
    const uint8_t* payload = event->GetData() != nullptr ? event->GetData() + offset : nullptr;
    payloadEvent_.Set(event->GetPosition(), payload, taken - offset, event->IsDiscontinuity(), false);
    NotifyState(ESStreamState_Payload, &payloadEvent_);
    return true;
}

bool SSESStream::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                        bool discontinuity) {
    if (info == nullptr) {
        return false;
    }
    info->consumed = 0;
    // A remaining_ of 0 means no packet is open: the last one is complete, or Reset was called.
    if (data == nullptr || size <= 0 || remaining_ == 0) {
        return false;
    }
    auto n = static_cast<uint32_t>(size);
    uint32_t overlap = 0;
    // From here on position, data and n describe just the new bytes. With endPosition_ at 1000, an
    // input of 50 bytes at 990 has an overlap of 10 and leaves 40 bytes at 1000.
    if (!SPL::SkipDeliveredBytes(endPosition_, position, data, n, overlap)) {
        return false;
    }

    uint32_t taken = 0;
    if (remaining_ == kUnbounded) {
        // Unlike in MeasureUnbounded, the search includes the first byte: the input continues a
        // packet, so a start code right there ends it with nothing taken.
        const int32_t next = FindNextPacketStart(data, n);
        if (next >= 0) {
            taken = static_cast<uint32_t>(next);
            remaining_ = 0;
        } else {
            // The tail is not counted as consumed, so it has to come again in front of the next
            // input. An input of three bytes or fewer without a start code takes nothing.
            taken = n - UndecidedTailSize(data, n);
        }
    } else {
        taken = std::min(remaining_, n);
        remaining_ -= taken;
    }
    endPosition_ = position + taken;
    info->consumed = static_cast<int32_t>(overlap + taken);
    info->remaining = static_cast<int32_t>(remaining_);
    payloadEvent_.Set(position, data, taken, discontinuity, false);
    NotifyState(ESStreamState_Payload, &payloadEvent_);
    return true;
}

}  // namespace SPL_SS
