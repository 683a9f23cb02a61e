#pragma once
// The adapter of an MPEG-4 SL-packetised PES stream of a transport-stream
// PID: each packet's payload begins with an SL header, laid out by the
// stream's SL configuration, which is read for the composition time and the
// access-unit flags and not delivered. A record carries the access-unit
// start flag as its flag, which the pin's gate waits for; continuation bytes
// go out as the plain adapter sends them.

#include <cstdint>
#include <memory>

#include "filter/adapters/DPSPESStream.h"
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "parser/containers/mpeg4/MPEG4HdrSyncLayer.h"

namespace DMX {

class DPSPESStreamSL : public DPSPESStream {
public:
    DPSPESStreamSL(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor,
                   PayloadTarget* dispatcher, DemuxerPinOutput* pin, int32_t headerBytesToSkip,
                   const SPL_MPEG4::MPEG4DescriptorSLConfig& slConfig);

    // A packet whose SL header does not lie whole in its first piece
    // delivers nothing of that piece.
    bool OnPacket(SPL_PS::PESHeaderEvent* event, SPL::ConsumeInfo* info) override;
    void Reset() override;

    const SPL_MPEG4::MPEG4DescriptorSLConfig& GetSLConfig() const { return slConfig_; }

private:
    SPL_MPEG4::MPEG4DescriptorSLConfig slConfig_;
    SPL_MPEG4::MPEG4HdrSyncLayer slHeader_;
    // Where the configuration has no start flag: the unit after one that
    // ended starts.
    uint8_t nextUnitStart_ = 0;
};

}  // namespace DMX
