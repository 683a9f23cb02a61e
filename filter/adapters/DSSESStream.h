#pragma once
// The adapter of one MPEG-1 system-stream elementary stream: see
// DPacketStream. A packet's start is its header's PTS.

#include "filter/adapters/DPacketStream.h"
#include "parser/containers/ss/SSESStream.h"

namespace DMX {

class DSSESStream : public DPacketStream<SPL_SS::SSESStream, SPL_SS::SSPacketEvent> {
public:
    using DPacketStream::DPacketStream;

protected:
    int64_t StartOf(SPL_SS::SSPacketEvent* event) override {
        const SPL_SS::SSHdrPacket* header = event->GetHeader();
        return header != nullptr && header->HasPTS() ? Time90kTo100ns(header->GetPTS()) : DeliveryRecord::kNone;
    }
};

}  // namespace DMX
