/*
 * Cuts the payload of one elementary stream out of the input and announces it piece by piece. A
 * packet event sets how many bytes the packet is still owed and the position up to which bytes
 * were taken, and OnData draws on both until nothing is owed. OnPacket therefore has to run before
 * the OnData calls for its packet: with nothing owed, OnData refuses the input.
 */
#include "parser/containers/pva/PVAEStream.h"

#include "parser/containers/DeliveredOverlap.h"
#include "parser/containers/ps/PSPesPacket.h"

#include <algorithm>

namespace SPL_PVA {

PVAEStream::PVAEStream(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor)
    : SPL::BaseStream(identifier, std::move(descriptor)) {}

void PVAEStream::Reset() {
    remaining_ = 0;
    endPosition_ = 0;
    pts_ = kNoPTS;
}

bool PVAEStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* packet = SPL::EventAs<PVAPacketEvent>(event)) {
        return OnPacket(packet, info);
    }
    return true;
}

bool PVAEStream::OnPacket(PVAPacketEvent* event, SPL::ConsumeInfo* info) {
    if (event == nullptr || event->GetHeader() == nullptr || info == nullptr) {
        return true;
    }
    const PVAHdr& header = *event->GetHeader();
    const uint32_t packetSize = header.GetPacketSize();
    // The event may hold less than the packet or run past its end. With a packet of 2000 bytes and
    // 1500 in the event, 1500 are taken and 500 are left for OnData.
    const uint32_t taken = std::min(event->GetSize(), packetSize);
    remaining_ = packetSize > taken ? packetSize - taken : 0;
    endPosition_ = event->GetPosition() + taken;
    info->consumed = static_cast<int32_t>(taken);
    info->remaining = static_cast<int32_t>(remaining_);
    info->payloadConsumer = this;

    uint32_t headerLength = header.GetHeaderLength();
    uint32_t payloadSize = taken > headerLength ? taken - headerLength : 0;
    const uint8_t* data = event->GetData();
    if (header.GetStreamId() == PVAHdr::kAudio) {
        // Cleared first, so an audio packet without a PES PTS does not report the one of the
        // packet before it.
        pts_ = kNoPTS;
        SPL_PS::PSPesPacket pes;
        if (data != nullptr && payloadSize > 0 && pes.Parse(data + headerLength, payloadSize, true)) {
            const auto pesHeaderLength = static_cast<uint32_t>(pes.GetHeaderLength());
            // Both steps are bounded by the bytes at hand. With 10 payload bytes and a PES header
            // of 14, the offset grows by 10 and the payload size becomes 0 instead of wrapping
            // around.
            headerLength += std::min(pesHeaderLength, payloadSize);
            payloadSize = payloadSize > pesHeaderLength ? payloadSize - pesHeaderLength : 0;
            if (pes.HasPTS()) {
                pts_ = static_cast<int64_t>(pes.GetPTS());
            }
        }
    }
    // Sent after the counters and the audio PTS are set, so listeners that query this stream see
    // the values of the new packet.
    NotifyState(PVAEStreamState_Header, event);
    payloadEvent_.Set(event->GetPosition(), data != nullptr ? data + headerLength : nullptr, payloadSize,
                      event->IsDiscontinuity(), false);
    NotifyState(PVAEStreamState_Payload, &payloadEvent_);
    return true;
}

bool PVAEStream::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                        bool discontinuity) {
    if (info == nullptr) {
        return false;
    }
    info->consumed = 0;
    if (data == nullptr || size <= 0 || remaining_ == 0) {
        return false;
    }
    auto n = static_cast<uint32_t>(size);
    uint32_t overlap = 0;
    if (!SPL::SkipDeliveredBytes(endPosition_, position, data, n, overlap)) {
        return false;
    }
    const uint32_t taken = std::min(remaining_, n);
    remaining_ -= taken;
    endPosition_ = position + taken;
    // Overlap counts as consumed but not against the packet: 100 overlapping bytes and 200 new
    // ones give 300 consumed, while remaining_ falls by 200.
    info->consumed = static_cast<int32_t>(overlap + taken);
    info->remaining = static_cast<int32_t>(remaining_);
    payloadEvent_.Set(position, data, taken, discontinuity, false);
    NotifyState(PVAEStreamState_Payload, &payloadEvent_);
    return true;
}

}  // namespace SPL_PVA
