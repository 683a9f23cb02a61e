#pragma once
// The container of an MPEG-1 system stream: it receives the events of its
// parse loop, routes each packet of a video or audio stream by stream id to
// the stream of that id, gives a stream id met for the first time a
// detector placeholder, and tells its listeners what happened. Packets of
// other stream ids (private, padding, ...) are dropped.
//
// Its streams are its children; releasing the system stream releases them.

#include "parser/containers/ContainerStreams.h"
#include "parser/containers/ss/SSESStream.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/framework/BaseDetect.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/CommonStreamDetector.h"
#include "parser/framework/StreamIdentifier.h"
#include "parser/framework/StreamState.h"

#include <cstdint>

namespace SPL_SS {

enum E_SystemStreamState : uint32_t {
    SystemStreamState_PacketHeader = 0,    // the event is the packet-header event
    SystemStreamState_PackHeader = 1,      // the event is the pack-header event
    SystemStreamState_SystemHeader = 2,    // the event is the system-header event
    SystemStreamState_StreamAdded = 3,     // the current stream is the new one; no event
    SystemStreamState_CurrentChanged = 4,  // no event
};

class SSSystemStream;
using SSStreamDetector = SPL::CommonStreamDetector<SSSystemStream, SSESStream>;

class SSSystemStream : public SPL::BaseRelation,
                       public SPL::BaseEventConsumer,
                       public SPL::StreamState<E_SystemStreamState>,
                       public SPL::BaseDetect<SSStreamDetector, SSESStream> {
public:
    using StreamMap = SPL::ContainerStreams<SSESStream>::Map;

    SSSystemStream() = default;
    ~SSSystemStream() override = default;

    // Erases the child's map entries, then unlinks it, so that a stream
    // released on its own leaves no entry behind.
    void RemoveChild(SPL::BaseRelation* child) override;
    // Close of every stream in the map.
    virtual void Close();

    // State 1, then true.
    virtual bool OnPackHeader(PackEvent* event);
    // Routes the packet to its stream; a new stream id gets a placeholder,
    // which is not made the current stream.
    virtual bool OnPacket(PacketEvent* event, SPL::ConsumeInfo* info);
    // State 2, then true.
    virtual bool OnSystemHeader(SystemHeaderEvent* event);
    // Program, PID and PID mode.
    virtual void CompleteStreamId(SPL::StreamIdentifier& identifier);
    // A placeholder for a video (0xE0-0xEF) or audio (0xC0-0xDF) stream id,
    // as a child; null for other stream ids.
    virtual SSStreamDetector* CreateStreamForId(const SPL::StreamIdentifier& identifier);
    // A new placeholder; null when it cannot be allocated.
    virtual SSStreamDetector* CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind);

    // By the event's kind to the typed handlers; false for any other
    // kind. Pack and system headers are consumed whole (the parse loop would
    // otherwise hand the last of an input over again with the next).
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // To the current stream; true without one.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    // Every stream's Reset; no current stream. The streams stay.
    void Reset() override;

    // The map entry with exactly this identifier, else the placeholder of its
    // stream id.
    SSESStream* FindStream(const SPL::StreamIdentifier& identifier) override;
    // The stream becomes a child, the map entry of its identifier and the
    // current stream; state 3. Nothing for null.
    void AddStream(SSESStream* stream) override;
    void OnDetectorReleased(SSStreamDetector* detector) override;

    SSESStream* GetCurrentStream() const { return streams_.GetCurrent(); }
    const StreamMap& GetStreams() const { return streams_.GetMap(); }

private:
    SPL::ContainerStreams<SSESStream> streams_;
};

}  // namespace SPL_SS
