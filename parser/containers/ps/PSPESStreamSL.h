#pragma once
// A PES stream whose payload begins, in each packet, with an MPEG-4 SL packet
// header laid out by the stream's SL configuration. The header is read for
// its composition time and kept out of the announced payload.

#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "parser/containers/mpeg4/MPEG4HdrSyncLayer.h"
#include "parser/containers/ps/PSPESStream.h"

#include <cstdint>
#include <limits>

namespace SPL_PS {

class PSPESStreamSL : public PSPESStream {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    PSPESStreamSL(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor);
    ~PSPESStreamSL() override = default;

    // Copies every field of config.
    void SetSLConfig(const SPL_MPEG4::MPEG4DescriptorSLConfig& config) { slConfig_ = config; }
    const SPL_MPEG4::MPEG4DescriptorSLConfig& GetSLConfig() const { return slConfig_; }

    // Measures the packet, reads its SL header and announces the header and
    // the payload behind the SL header. Nothing is announced, and the rest of
    // the packet is taken silently, when the event holds no payload or not
    // the whole SL header (false for no payload, as the base's measure alone
    // tells). The composition time is set before state 0 is told.
    bool OnPacket(PESHeaderEvent* event, SPL::ConsumeInfo* info) override;

    // Of the current packet, in 100-ns units; kNoTime when its SL header has
    // no composition time stamp.
    int64_t GetCompositionTime() const { return compositionTime_; }
    // The SL header of the current packet.
    const SPL_MPEG4::MPEG4HdrSyncLayer& GetSLHeader() const { return slHeader_; }

    // An SL time stamp in 100-ns units: at the configuration's
    // timeStampResolution when it is set and not 90 kHz, else as a 90 kHz
    // count (Convert90kHzTo100ns). Truncated toward zero; saturates at
    // kNoTime.
    static int64_t TimeStampTo100ns(uint64_t timeStamp, uint32_t resolution);

private:
    SPL_MPEG4::MPEG4DescriptorSLConfig slConfig_;
    SPL_MPEG4::MPEG4HdrSyncLayer slHeader_;
    int64_t compositionTime_ = kNoTime;
};

}  // namespace SPL_PS
