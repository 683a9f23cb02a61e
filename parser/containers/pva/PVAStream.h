#pragma once
// The container of a PVA stream: it receives the packet events of its parse
// loop, routes each packet by its PVA stream id (1 video, 2 audio) to the
// stream of that id, gives a stream id met for the first time a detector
// placeholder, and tells its listeners what happened.
//
// Its streams are its children; releasing the PVA stream releases them.

#include "parser/containers/ContainerStreams.h"
#include "parser/containers/pva/PVAEStream.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/framework/BaseDetect.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/CommonStreamDetector.h"
#include "parser/framework/StreamIdentifier.h"
#include "parser/framework/StreamState.h"

#include <cstdint>

namespace SPL_PVA {

enum E_PVAStreamState : uint32_t {
    PVAStreamState_Packet = 0,          // the event is the packet event
    PVAStreamState_StreamAdded = 1,     // the current stream is the new one; no event
    PVAStreamState_CurrentChanged = 2,  // no event
};

class PVAStream;
using PVAStreamDetector = SPL::CommonStreamDetector<PVAStream, PVAEStream>;

class PVAStream : public SPL::BaseRelation,
                  public SPL::BaseEventConsumer,
                  public SPL::StreamState<E_PVAStreamState>,
                  public SPL::BaseDetect<PVAStreamDetector, PVAEStream> {
public:
    using StreamMap = SPL::ContainerStreams<PVAEStream>::Map;

    PVAStream() = default;
    ~PVAStream() override = default;

    // Erases the child's map entries, then unlinks it.
    void RemoveChild(SPL::BaseRelation* child) override;
    // Close of every stream in the map.
    virtual void Close();
    // Gives target a new stream, of the same identifier and format, for
    // every MPEG-1/2 video and MPEG audio stream of the map.
    virtual void CreateStreams(PVAStream& target);
    // Routes the packet to its stream, made on first sight.
    virtual bool OnPVAPacket(PVAPacketEvent* event, SPL::ConsumeInfo* info);
    // A placeholder of the kind the PVA stream id suggests (1 video, 2 audio,
    // none known for others), as a child; null when none can be made.
    virtual PVAStreamDetector* CreateStreamForId(const SPL::StreamIdentifier& identifier);
    // A new placeholder; null when it cannot be allocated.
    virtual PVAStreamDetector* CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind);

    // A packet event to OnPVAPacket; false for any other kind.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // To the current stream; true without one.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    // Every stream's Reset; no current stream. The streams stay.
    void Reset() override;

    // The map entry with exactly this identifier, else the placeholder of its
    // stream id.
    PVAEStream* FindStream(const SPL::StreamIdentifier& identifier) override;
    // The stream becomes a child, the map entry of its identifier and the
    // current stream; state 1. Nothing for null.
    void AddStream(PVAEStream* stream) override;
    void OnDetectorReleased(PVAStreamDetector* detector) override;

    PVAEStream* GetCurrentStream() const { return streams_.GetCurrent(); }
    const StreamMap& GetStreams() const { return streams_.GetMap(); }

private:
    SPL::ContainerStreams<PVAEStream> streams_;
};

}  // namespace SPL_PVA
