/*
 * Strips the SL header from the first piece of each PES packet and delivers the rest, timed by
 * that header instead of by the PES time stamp. OnPacket replaces the parent's version, while
 * continuation bytes still take the parent's OnData. The one state kept between packets is
 * nextUnitStart_, which feeds the end flag of one SL header into the parsing of the next.
 */
#include "filter/adapters/DPSPESStreamSL.h"

#include "parser/containers/mpeg4/MPEG4HdrSyncLayer.h"
#include "parser/containers/ps/PSPESStreamSL.h"

namespace DMX {

DPSPESStreamSL::DPSPESStreamSL(const SPL::StreamIdentifier& identifier,
                               std::unique_ptr<SPL::BaseStreamDetector> descriptor, PayloadTarget* dispatcher,
                               DemuxerPinOutput* pin, int32_t headerBytesToSkip,
                               const SPL_MPEG4::MPEG4DescriptorSLConfig& config)
    : DPSPESStream(identifier, std::move(descriptor), dispatcher, pin, headerBytesToSkip), config_(config) {}

bool DPSPESStreamSL::OnPacket(SPL_PS::PESHeaderEvent* event, SPL::ConsumeInfo* info) {
    // Calls the grandparent, not DPSPESStream, so pendingPts_ and owedSkip_ are not set here;
    // continuation bytes therefore go out untimed and unskipped.
    if (!SPL_PS::PSPESStream::OnPacket(event, info)) {
        return false;
    }
    const SPL::BaseEvent& payload = GetPayloadEvent();
    const auto available = static_cast<int32_t>(payload.GetSize());
    const int32_t skip = GetHeaderBytesToSkip();
    if (payload.GetData() == nullptr || available <= skip) {
        return true;
    }
    const uint8_t* data = payload.GetData() + skip;
    const int32_t size = available - skip;
    SPL_MPEG4::MPEG4HdrSyncLayer header;
    if (!header.Parse(data, static_cast<uint32_t>(size), config_, nextUnitStart_)) {
        return true;
    }
    // The header parses whatever the bytes hold: one that does not end
    // inside them, or leaves no payload, is no packet.
    const auto length = static_cast<int32_t>(header.GetHeaderLength());
    // With 180 bytes after the skip and a 5-byte SL header, 175 bytes are sent; a length of 180 or
    // more sends nothing and leaves nextUnitStart_ as it was.
    if (length >= size) {
        return true;
    }
    nextUnitStart_ = header.accessUnitEndFlag;
    DeliveryRecord record;
    // The position is that of the PES header, although the data begins after the SL header.
    record.position = static_cast<int64_t>(event->GetPosition());
    record.data = data + length;
    record.size = size - length;
    record.timed = 1;
    // In the configured resolution (90 kHz when none is given).
    record.start = header.compositionTimeStampFlag != 0
                       ? SPL_PS::PSPESStreamSL::TimeStampTo100ns(header.compositionTimeStamp,
                                                                 config_.timeStampResolution)
                       : DeliveryRecord::kNone;
    record.flag = header.accessUnitStartFlag;
    GetDispatcher()->Deliver(GetPin(), record, DeliveryRecord::kNone);
    return true;
}

void DPSPESStreamSL::Reset() {
    DPSPESStream::Reset();
    nextUnitStart_ = 0;
}

}  // namespace DMX
