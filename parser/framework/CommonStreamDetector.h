#pragma once
// The placeholder a container gives a stream id met for the first time: an
// ordinary container elementary stream (it follows packets and time stamps)
// that is also a detection set, fed with every payload byte of its
// packets. When asked, it builds the stream of the kind it found (a
// BaseStreamTemplate with the format's parse loop) and hands it to the
// container, which then routes the stream id's packets to it; the
// container's CreateDetectedStreams releases the placeholder afterwards.
//
// Container derives BaseDetect<CommonStreamDetector<Container, ContainerES>,
// ContainerES>. The placeholder never appears in a consume record: the
// container's payload relay stands for it there, so a parse loop keeps no
// pointer to it once it is released.

#include "parser/framework/BaseDetect.h"
#include "parser/framework/BaseStreamTemplate.h"
#include "parser/framework/ConsumeInfo.h"
#include "parser/framework/ContainerESTraits.h"
#include "parser/framework/DetectStreams.h"
#include "parser/framework/DetectStreamsSub.h"
#include "parser/framework/EmbeddedLoops.h"
#include "parser/elementary/lpcm/LPCMStream.h"

#include <cstdint>
#include <memory>
#include <new>

namespace SPL {

template <typename Container, typename ContainerES>
class CommonStreamDetector : public ContainerES, public DetectStreams {
public:
    using PacketEvent = ContainerPacketEvent<ContainerES>;
    using ContainerDetect = BaseDetect<CommonStreamDetector, ContainerES>;

    // The substream header of a DVD AC-3 substream packet: the substream id,
    // the frame count and the 2-byte first-access-unit pointer.
    static constexpr uint32_t kAC3SubstreamHeaderBytes = 4;

    CommonStreamDetector(const StreamIdentifier& identifier, Container* container, uint32_t expectedKind)
        : ContainerES(identifier, nullptr), DetectStreams(identifier, expectedKind), container_(container) {}
    ~CommonStreamDetector() override = default;

    // The container's handling of the packet, then its payload into
    // detection as a packet start.
    bool OnPacket(PacketEvent* event, ConsumeInfo* info) override {
        this->SetState(this->GetState(), nullptr);
        if (!ContainerES::OnPacket(event, info)) {
            return false;
        }
        StandInRecord(info);
        FeedAnnounced(true);
        return true;
    }

    // Continuation bytes of the packet, into detection.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, ConsumeInfo* info,
                bool discontinuity) override {
        this->SetState(this->GetState(), nullptr);
        if (!ContainerES::OnData(position, data, size, info, discontinuity)) {
            return false;
        }
        StandInRecord(info);
        FeedAnnounced(false);
        return true;
    }

    // Decides the kind with all bytes buffered so far and hands the stream
    // built for it to the container. False when no kind is known or the
    // stream cannot be allocated. A private stream 1 gets one stream per
    // AC-3 and LPCM substream; kinds without a parse loop of their own here
    // (LATM, AES3, subtitles, Blu-ray graphics and LPCM, DTS) get none: the
    // demultiplexer builds those from the callbacks. Without a container
    // nothing is built.
    virtual bool CreateDetectedStream() {
        Detect(true);
        const uint32_t kind = GetDetectedKind();
        if (kind == StreamKind_Unknown) {
            return false;
        }
        if (container_ == nullptr) {
            return true;
        }
        const StreamIdentifier& id = this->GetStreamId();
        switch (kind) {
            case StreamKind_MPEGVideo:
                return Register(Build<VESInPlaceLoop>(GetVESDetector(), id, 0));
            case StreamKind_MPEGAudio:
                return Register(Build<AESInPlaceLoop>(GetAESDescriptor(), id, 0));
            case StreamKind_AACADTS:
                return Register(Build<AACInPlaceLoop>(GetAACDescriptor(), id, 0));
            case StreamKind_AC3:
                return Register(Build<AC3InPlaceLoop>(GetAC3Descriptor(), id, 0));
            case StreamKind_H264:
                return Register(Build<H264InPlaceLoop>(GetH264Descriptor(), id, 0));
            case StreamKind_MPEG4Video:
                return Register(Build<MPEG4InPlaceLoop>(GetMPEG4Descriptor(), id, 0));
            case StreamKind_VC1:
                return Register(Build<VC1InPlaceLoop>(GetVC1Descriptor(), id, 0));
            case StreamKind_PrivateStream2:
                return Register(BuildPlain(id));
            case StreamKind_PrivateStream1:
                BuildSubstreams();
                return true;
            default:
                return true;
        }
    }

    Container* GetContainer() const { return container_; }

private:
    // The container's relay takes this placeholder's place as the consumer
    // of the packet's bytes still to come.
    void StandInRecord(ConsumeInfo* info) {
        if (info == nullptr || container_ == nullptr ||
            info->payloadConsumer != static_cast<BaseEventConsumer*>(this)) {
            return;
        }
        DetectorPayloadRelay& relay = static_cast<ContainerDetect*>(container_)->GetPayloadRelay();
        relay.SetTarget(this);
        info->payloadConsumer = &relay;
    }

    void FeedAnnounced(bool payloadStart) {
        if (!AnnouncedPayload(*this)) {
            return;
        }
        const BaseEvent& payload = this->GetPayloadEvent();
        Feed(payload.GetData(), payload.GetSize(), payloadStart);
    }

    void BuildSubstreams() {
        for (const auto& entry : GetSubstreamDetectors()) {
            const DetectStreamsSub& substream = *entry.second;
            ContainerES* stream = nullptr;
            if (substream.GetDetectedKind() == SubstreamKind_AC3) {
                stream = Build<AC3InPlaceLoop>(substream.GetAC3Descriptor(), substream.GetIdentifier(),
                                               kAC3SubstreamHeaderBytes);
            } else if (substream.GetDetectedKind() == SubstreamKind_LPCM) {
                stream = Build<SPL_LPCM::LPCMStream>(substream.GetLPCMDescriptor(), substream.GetIdentifier(), 0);
            }
            // One that cannot be allocated is skipped.
            Register(stream);
        }
    }

    // The stream of a detected format with a copy of its descriptor (none
    // when the copy cannot be allocated); null when the stream cannot be.
    template <typename Processor, typename Descriptor>
    static ContainerES* Build(const Descriptor& descriptor, const StreamIdentifier& id, uint32_t bytesToSkip) {
        std::unique_ptr<BaseStreamDetector> copy(new (std::nothrow) Descriptor(descriptor));
        try {
            return new BaseStreamTemplate<Processor, ContainerES>(id, std::move(copy), bytesToSkip);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    static ContainerES* BuildPlain(const StreamIdentifier& id) {
        try {
            return new ContainerES(id, nullptr);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    // Hands a built stream to the container; false when none was built.
    bool Register(ContainerES* stream) {
        if (stream == nullptr) {
            return false;
        }
        try {
            container_->AddStream(stream);
        } catch (const std::bad_alloc&) {
            static_cast<BaseRelation*>(stream)->Release();
            return false;
        }
        return true;
    }

    Container* container_ = nullptr;
};

}  // namespace SPL
