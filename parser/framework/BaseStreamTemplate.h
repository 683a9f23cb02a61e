#pragma once
// A container elementary stream (ContainerES: SPL_PS::PSPESStream,
// SPL_SS::SSESStream, SPL_PVA::PVAEStream) that also parses its payload in
// the format it carries: every payload byte the container hands it goes on,
// with its stream position, into the embedded processor (an in-place parse
// loop of EmbeddedLoops.h, or SPL_LPCM::LPCMStream).
//
// A stream built with bytes to skip drops that many leading bytes of each
// packet's payload before the processor sees them (the 4-byte substream
// header of a DVD AC-3 substream). When the first piece of a packet is
// shorter than the skip, the rest of the skip is taken from the pieces that
// continue the packet, so no header byte ever reaches the parser.

#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/BaseStreamDetector.h"
#include "parser/framework/ConsumeInfo.h"
#include "parser/framework/ContainerESTraits.h"
#include "parser/framework/StreamIdentifier.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace SPL {

template <typename ESProcessor, typename ContainerES>
class BaseStreamTemplate : public ContainerES {
public:
    using PacketEvent = ContainerPacketEvent<ContainerES>;
    using Processor = ESProcessor;

    // The descriptor, or null, is owned by the stream. The embedded
    // processor's stream takes the same identifier.
    BaseStreamTemplate(const StreamIdentifier& identifier, std::unique_ptr<BaseStreamDetector> descriptor,
                       uint32_t bytesToSkip)
        : ContainerES(identifier, std::move(descriptor)), skip_(bytesToSkip) {
        EmbeddedStream().SetStreamId(identifier);
    }
    ~BaseStreamTemplate() override = default;

    // The embedded processor's stream.
    BaseStream* GetElementaryStream() override { return &EmbeddedStream(); }
    // The embedded processor's end of input (an in-place loop parses what it
    // holds and frees its block).
    void Close() override { processor_.Close(); }

    // The container's handling of the packet first; then its payload goes to
    // the processor as a packet start, after the skip.
    bool OnPacket(PacketEvent* event, ConsumeInfo* info) override {
        ForgetAnnouncement();
        if (!ContainerES::OnPacket(event, info)) {
            return false;
        }
        owedSkip_ = skip_;
        if (AnnouncedPayload(*this)) {
            Pass(this->GetPayloadEvent(), true);
        }
        return true;
    }

    // Continuation bytes of the packet, as a continuation.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, ConsumeInfo* info,
                bool discontinuity) override {
        ForgetAnnouncement();
        if (!ContainerES::OnData(position, data, size, info, discontinuity)) {
            return false;
        }
        if (AnnouncedPayload(*this)) {
            Pass(this->GetPayloadEvent(), false);
        }
        return true;
    }

    void Reset() override {
        processor_.Reset();
        owedSkip_ = 0;
        ContainerES::Reset();
    }

    virtual ESProcessor& GetParserProcessor() { return processor_; }

    uint32_t GetBytesToSkip() const { return skip_; }
    // Skip bytes of the current packet that its pieces have not held yet.
    uint32_t GetOwedSkip() const { return owedSkip_; }

private:
    BaseStream& EmbeddedStream() {
        if constexpr (std::is_pointer_v<decltype(processor_.GetStream())>) {
            return *processor_.GetStream();
        } else {
            return processor_.GetStream();
        }
    }

    // A packet whose payload is not announced (an SL packet whose header
    // does not parse) must not hand on the payload event of the one before.
    void ForgetAnnouncement() { this->SetState(this->GetState(), nullptr); }

    void Pass(const BaseEvent& payload, bool packetStart) {
        const uint32_t size = payload.GetSize();
        const uint32_t skipped = std::min(owedSkip_, size);
        owedSkip_ -= skipped;
        const uint8_t* data = payload.GetData() != nullptr ? payload.GetData() + skipped : nullptr;
        processor_.Process(payload.GetPosition() + skipped, data, static_cast<int32_t>(size - skipped),
                           payload.IsDiscontinuity(), packetStart);
    }

    ESProcessor processor_;
    uint32_t skip_ = 0;
    uint32_t owedSkip_ = 0;
};

}  // namespace SPL
