#pragma once
// The adapter of one PVA elementary stream: see DPacketStream. A packet's
// start is the PTS of the PES header an audio packet embeds, else the video
// header's own PTS.

#include "filter/adapters/DPacketStream.h"
#include "parser/containers/pva/PVAEStream.h"

namespace DMX {

class DStreamEPVA : public DPacketStream<SPL_PVA::PVAEStream, SPL_PVA::PVAPacketEvent> {
public:
    using DPacketStream::DPacketStream;

protected:
    int64_t StartOf(SPL_PVA::PVAPacketEvent* event) override {
        if (GetPTS() != SPL_PVA::PVAEStream::kNoPTS) {
            return Time90kTo100ns(static_cast<uint64_t>(GetPTS()));
        }
        const SPL_PVA::PVAHdr* header = event->GetHeader();
        return header != nullptr && header->HasPTS() ? Time90kTo100ns(header->GetPTS()) : DeliveryRecord::kNone;
    }
};

}  // namespace DMX
