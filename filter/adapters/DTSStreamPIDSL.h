#pragma once
// The filter's stream of a PID that carries MPEG-4 SL-packetised PES
// (stream_type 0x12 or 0x13). Nothing is detected: at the end of the
// initial pass the ES descriptor that the object descriptors announced
// gives the stream's pin and adapter at once, H.264 (pin "H264", its
// parameter sets from the decoder configuration) or AAC (pin
// "AAC (PID n @ Prog# m)", audio gate waiting for an access-unit start).
// Another kind of stream gets no pin; its packets are dropped.

#include <cstdint>

#include "filter/adapters/DTSStreamPID.h"
#include "parser/containers/mpeg4/MPEG4DescriptorES.h"

namespace DMX {

class DTSStreamPIDSL : public DTSStreamPID {
public:
    // code: the kind chosen from the descriptor's streamType (15 audio, 27
    // visual, 0 other), kept as the PID stream's stream_type.
    DTSStreamPIDSL(DataDispatcher* handler, uint16_t pid, uint16_t programNumber, uint8_t code,
                   const SPL_MPEG4::MPEG4DescriptorES& esDescriptor);

    bool DetectAll(bool final) override;
    // The pin, its registry record and the adapter, once; nothing without a
    // handler or a filter. A failed allocation ends it there.
    void CreateDetectedStreams() override;

    SPL_MPEG4::MPEG4DescriptorES GetESDescriptor() const { return esDescriptor_; }

private:
    void CreateVideoStream();
    void CreateAudioStream();

    SPL_MPEG4::MPEG4DescriptorES esDescriptor_;
    bool created_ = false;
};

}  // namespace DMX
