#include "filter/adapters/DPSPESStreamSL.h"

#include <algorithm>

#include "parser/containers/ps/PSPESStreamSL.h"

namespace DMX {

DPSPESStreamSL::DPSPESStreamSL(const SPL::StreamIdentifier& identifier,
                               std::unique_ptr<SPL::BaseStreamDetector> descriptor, PayloadTarget* dispatcher,
                               DemuxerPinOutput* pin, int32_t headerBytesToSkip,
                               const SPL_MPEG4::MPEG4DescriptorSLConfig& slConfig)
    : DPSPESStream(identifier, std::move(descriptor), dispatcher, pin, headerBytesToSkip), slConfig_(slConfig) {}

bool DPSPESStreamSL::OnPacket(SPL_PS::PESHeaderEvent* event, SPL::ConsumeInfo* info) {
    if (!PSPESStream::OnPacket(event, info)) {
        return false;
    }
    const SPL::BaseEvent& payload = GetPayloadEvent();
    const int32_t available = static_cast<int32_t>(payload.GetSize());
    const int32_t skip = std::min(GetHeaderBytesToSkip(), available);
    if (payload.GetData() == nullptr || available - skip <= 0) {
        return true;
    }
    const uint8_t* data = payload.GetData() + skip;
    const auto size = static_cast<uint32_t>(available - skip);
    slHeader_.Parse(data, size, slConfig_, nextUnitStart_);
    const uint32_t length = slHeader_.GetHeaderLength();
    if (!slHeader_.IsValid() || length > size) {
        return true;  // the header's fields would come from beyond the bytes at hand
    }
    nextUnitStart_ = slHeader_.accessUnitEndFlag;
    if (length == size) {
        return true;
    }
    DeliveryRecord record;
    record.position = static_cast<int64_t>(event->GetPosition());
    record.data = data + length;
    record.size = static_cast<int32_t>(size - length);
    record.timed = 1;
    record.start = slHeader_.compositionTimeStampFlag != 0
                       ? SPL_PS::PSPESStreamSL::TimeStampTo100ns(slHeader_.compositionTimeStamp,
                                                                 slConfig_.timeStampResolution)
                       : DeliveryRecord::kNone;
    record.flag = slHeader_.accessUnitStartFlag;
    GetDispatcher()->Deliver(GetPin(), record, DeliveryRecord::kNone);
    return true;
}

void DPSPESStreamSL::Reset() {
    DPSPESStream::Reset();
    nextUnitStart_ = 0;
}

}  // namespace DMX
