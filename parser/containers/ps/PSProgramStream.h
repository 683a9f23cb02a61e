#pragma once
// The container of an MPEG-2 program stream (and, through the same code, of
// the PES packets of one transport-stream PID): it receives the events of
// its parse loop, routes each PES packet by stream identifier to the stream
// of that identifier, gives a stream id met for the first time (or listed in
// a program stream map) a detector placeholder, passes continuation bytes
// on, and tells its listeners what happened.
//
// Its streams are its children; releasing the program stream releases them.

#include "parser/containers/ContainerStreams.h"
#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/framework/BaseDetect.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/CommonStreamDetector.h"
#include "parser/framework/StreamIdentifier.h"
#include "parser/framework/StreamState.h"

#include <cstdint>

namespace SPL_PS {

enum E_ProgramStreamState : uint32_t {
    ProgramStreamState_PESHeader = 0,      // the event is the PES-header event
    ProgramStreamState_PackHeader = 1,     // the event is the pack-header event
    ProgramStreamState_SystemHeader = 2,   // the event is the system-header event
    ProgramStreamState_StreamAdded = 3,    // the current stream is the new one; no event
    ProgramStreamState_CurrentChanged = 4, // no event
    ProgramStreamState_StreamMap = 5,      // a map event: the map, no data
};

class PSProgramStream;
using PSStreamDetector = SPL::CommonStreamDetector<PSProgramStream, PSPESStream>;

class PSProgramStream : public SPL::BaseRelation,
                        public SPL::BaseEventConsumer,
                        public SPL::StreamState<E_ProgramStreamState>,
                        public SPL::BaseDetect<PSStreamDetector, PSPESStream> {
public:
    using StreamMap = SPL::ContainerStreams<PSPESStream>::Map;

    PSProgramStream();
    ~PSProgramStream() override = default;

    // Erases the child's map entries, then unlinks it.
    void RemoveChild(SPL::BaseRelation* child) override;
    // Close of every stream in the map.
    virtual void Close();
    // Gives target, for every stream of the map that has a descriptor, a new
    // stream of the same identifier and format (without descriptor), so a
    // second parse loop over the same source need not detect again.
    virtual void CreateStreams(PSProgramStream& target);
    // 0; the program stream of a transport-stream PID answers its PID.
    virtual uint32_t GetPID() const { return 0; }

    // State 1, then true.
    virtual bool OnPackHeader(PackHeaderEvent* event);
    // Routes the packet to its stream, made on first sight.
    virtual bool OnPacket(PESHeaderEvent* event, SPL::ConsumeInfo* info);
    // State 2, then true.
    virtual bool OnSystemHeader(SystemHeaderEvent* event);
    // A placeholder, with the kind the map gives, for every listed stream
    // not known yet; then state 5.
    virtual bool OnPSMap(MapEvent* event);
    // Program, PID and PID mode; which substream id routes the packet.
    virtual void CompleteStreamId(SPL::StreamIdentifier& identifier);
    // A placeholder of the kind the stream id suggests, as a child; null when
    // none can be made.
    virtual PSStreamDetector* CreateStreamForId(const SPL::StreamIdentifier& identifier);
    // A new placeholder; null when it cannot be allocated.
    virtual PSStreamDetector* CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind);

    // By the event's kind to the typed handlers; false for any other
    // kind. Pack headers, system headers and maps are consumed whole (the
    // parse loop would otherwise hand the last of an input over again with
    // the next).
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // To the current stream; true without one. Inline: every continuation
    // of a PES packet passes here.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override {
        PSPESStream* current = streams_.GetCurrent();
        if (current == nullptr) {
            return true;
        }
        return static_cast<SPL::BaseEventConsumer*>(current)->OnData(position, data, size, info, discontinuity);
    }
    // Every stream's Reset; no current stream. The streams stay.
    void Reset() override;

    // The map entry with exactly this identifier, else the placeholder of its
    // stream id.
    PSPESStream* FindStream(const SPL::StreamIdentifier& identifier) override;
    // The stream becomes a child, the map entry of its identifier and the
    // current stream; state 3. Nothing for null.
    void AddStream(PSPESStream* stream) override;
    void OnDetectorReleased(PSStreamDetector* detector) override;

    // The stream last looked up, created or added; for listeners.
    PSPESStream* GetCurrentStream() const { return streams_.GetCurrent(); }
    const StreamMap& GetStreams() const { return streams_.GetMap(); }

private:
    void SetCurrent(PSPESStream* stream);

    SPL::ContainerStreams<PSPESStream> streams_;
    MapEvent mapNotice_;
};

}  // namespace SPL_PS
