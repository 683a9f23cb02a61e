/*
 * Strips the SL header from the front of each packet's payload and turns its composition time
 * stamp into 100-ns units. OnPacket measures the packet through the base, parses the SL header
 * from the bytes at hand, stores the time and then announces header and payload itself. Later
 * bytes of the packet go through the base's OnData. SetSLConfig belongs before the first packet,
 * as both the parse and the conversion read slConfig_.
 */
#include "parser/containers/ps/PSPESStreamSL.h"

#include "parser/framework/ParserHelpers.h"

#include <algorithm>

namespace SPL_PS {

namespace {

constexpr uint32_t k90kHz = 90000;
constexpr uint64_t k100nsPerSecond = 10000000;

}  // namespace

PSPESStreamSL::PSPESStreamSL(const SPL::StreamIdentifier& identifier,
                             std::unique_ptr<SPL::BaseStreamDetector> descriptor)
    : PSPESStream(identifier, std::move(descriptor)) {}

int64_t PSPESStreamSL::TimeStampTo100ns(uint64_t timeStamp, uint32_t resolution) {
    if (resolution == 0 || resolution == k90kHz) {
        // Capped before the cast, since a count above the signed maximum would turn negative.
        const uint64_t limited = std::min<uint64_t>(timeStamp, static_cast<uint64_t>(kNoTime));
        return SPL::Convert90kHzTo100ns(static_cast<int64_t>(limited));
    }
    // Whole seconds and the rest apart, so that nothing overflows before the
    // result itself would.
    const uint64_t seconds = timeStamp / resolution;
    const uint64_t rest = timeStamp % resolution;
    if (seconds > static_cast<uint64_t>(kNoTime) / k100nsPerSecond) {
        return kNoTime;
    }
    // For 2500 at resolution 1000, seconds is 2 and rest 500: 20000000 + 5000000 = 25000000. rest
    // is below 2^32, so its product stays under 2^56.
    const uint64_t result = seconds * k100nsPerSecond + rest * k100nsPerSecond / resolution;
    return static_cast<int64_t>(std::min<uint64_t>(result, static_cast<uint64_t>(kNoTime)));
}

bool PSPESStreamSL::OnPacket(PESHeaderEvent* event, SPL::ConsumeInfo* info) {
    if (event == nullptr || event->GetHeader() == nullptr || info == nullptr) {
        return true;
    }
    if (!MeasurePacket(event, info)) {
        return false;
    }
    // Cleared ahead of the early returns, so that a packet without a readable SL header does not
    // keep the time of the one before.
    compositionTime_ = kNoTime;
    slHeader_.Reset();
    const uint32_t consumed = info->consumed > 0 ? static_cast<uint32_t>(info->consumed) : 0;
    const uint32_t headerLength = static_cast<uint32_t>(event->GetHeader()->GetHeaderLength());
    if (consumed <= headerLength || event->GetData() == nullptr) {
        // The SL header lies beyond the event: the continuation is no payload.
        SetPacketSilent(true);
        return false;
    }
    const uint64_t position = event->GetPosition() + headerLength;
    const uint8_t* payload = event->GetData() + headerLength;
    const uint32_t size = consumed - headerLength;

    slHeader_.Parse(payload, size, slConfig_, 0);
    const uint32_t slLength = slHeader_.GetHeaderLength();
    if (!slHeader_.IsValid() || slLength > size) {
        // Its fields would come from outside the bytes at hand.
        SetPacketSilent(true);
        return true;
    }
    if (slHeader_.compositionTimeStampFlag) {
        compositionTime_ = TimeStampTo100ns(slHeader_.compositionTimeStamp, slConfig_.timeStampResolution);
    }
    // The base's NotifyPacket is not used, as it would announce the SL header as payload. With a
    // 14-byte PES header, 100 bytes consumed and a 5-byte SL header, the piece is 81 bytes
    // starting 19 bytes into the event.
    NotifyState(PESStreamState_Header, event);
    NotifyPayload(position + slLength, payload + slLength, size - slLength, event->IsDiscontinuity());
    return true;
}

}  // namespace SPL_PS
