#pragma once
// The PES adapter of an SL-packetised MPEG-4 stream (transport streams
// whose PMT carries an SL configuration): each packet's first piece opens
// with an SL header, which is stripped; the sample starts at the header's
// composition time and carries its access-unit-start flag. A packet whose
// SL header does not fit in the bytes of its first piece is dropped there.
// Continuation bytes pass as in DPSPESStream.

#include <cstdint>
#include <memory>

#include "filter/adapters/DPSPESStream.h"
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"

namespace DMX {

class DPSPESStreamSL : public DPSPESStream {
public:
    DPSPESStreamSL(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor,
                   PayloadTarget* dispatcher, DemuxerPinOutput* pin, int32_t headerBytesToSkip,
                   const SPL_MPEG4::MPEG4DescriptorSLConfig& config);

    bool OnPacket(SPL_PS::PESHeaderEvent* event, SPL::ConsumeInfo* info) override;
    void Reset() override;

private:
    SPL_MPEG4::MPEG4DescriptorSLConfig config_;
    uint8_t nextUnitStart_ = 0;
};

}  // namespace DMX
