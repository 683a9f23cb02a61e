#pragma once
// The stream object of a transport stream. The parse loop hands it one
// packet event at a time; it checks continuity per PID, reports PCRs, lets
// its table-supervisor base take the section packets, creates one PID
// stream per elementary PID (from the PMTs, or for every PID that carries
// payload when the stream has no PSI), routes each packet and its payload to
// that PID stream and tells its listeners about packets, PATs, PMTs and new
// PID streams. It also answers whether every announced program has been
// resolved, so that the owner knows when detection can be completed.
//
// PID streams are children in the relation graph and are released through
// it; the PID map only points at them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

#include "parser/containers/ts/TSPacketHdr.h"
#include "parser/containers/ts/TSStreamPIDBase.h"
#include "parser/containers/ts/TSTablePAT.h"
#include "parser/containers/ts/TSTablePMT.h"
#include "parser/containers/ts/TSTableSupervisor.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

namespace SPL {
class TSDescriptorsList;
}
namespace SPL_MPEG4 {
class MPEG4DescriptorES;
}

namespace SPL_TS {

enum E_TransportStreamState : uint32_t {
    // A packet arrived, before anything else is done with it; the event is
    // the packet event.
    TransportStreamState_Packet = 0,
    // A PID stream was added (the current PID stream); no event.
    TransportStreamState_PIDStreamAdded = 4,
    // A good PAT arrived; the event carries the current PAT.
    TransportStreamState_PAT = 5,
    // A PMT was delivered, new or repeated; the event carries it.
    TransportStreamState_PMT = 6,
};

class TSTransportStream : public SPL::BaseStream,
                          public SPL::BaseEventConsumer,
                          public SPL::StreamState<E_TransportStreamState>,
                          public TSTableSupervisor {
public:
    using PacketEvent = SPL::BaseEventParser<TSPacketHdr>;
    using PATEvent = SPL::BaseEventParser<TSTablePAT>;
    using PMTEvent = SPL::BaseEventParser<TSTablePMT>;

    enum E_Continuity : uint32_t {
        Continuity_InOrder = 0,
        Continuity_Discontinuity = 1,
        Continuity_Duplicate = 2,
    };

    // A PMT PID repeated this often while another program's PMT has not come
    // gives that program up.
    static constexpr uint32_t kPMTRepetitionsBeforeGivingUp = 11;

    TSTransportStream() = default;
    ~TSTransportStream() override = default;

    // Unlinks the child from the PID map too.
    void RemoveChild(SPL::BaseRelation* child) override;
    // Closes every PID stream (end of data).
    void Close() override;

    // False until every program of the PAT is resolved (each supported
    // entry of its PMT has a PID stream, or its PMT is given up); with final,
    // true once one PID stream exists. Then every PID stream's DetectAll:
    // true when one answered true and, without final, none false.
    virtual bool DetectAll(bool final);
    // Every PID stream's CreateDetectedStreams, in PID order.
    virtual void CreateDetectedStreams();
    // Enters a PID stream in the PID map (an earlier one for the PID is
    // overwritten, not released), makes it current and tells state 4.
    virtual void AddPIDStream(TSStreamPIDBase* stream);
    // One packet: continuity, PCR, sections, routing to the PID stream.
    // False when a PID with payload cannot get a stream.
    virtual bool OnPacket(PacketEvent* event, SPL::ConsumeInfo* info);
    // A PCR (27 MHz count) was carried by a packet; nothing here.
    virtual void OnPCR(uint64_t pcr);
    // Builds the PID stream of an elementary PID and adopts it as a child:
    // an SL stream for stream_type 0x12/0x13 (null while its ES descriptor is
    // unknown), else a TSStreamPID. Null when it cannot be built.
    virtual TSStreamPIDBase* CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                             uint32_t streamKind);
    // The kind an SL PID's stream is made with, from its ES descriptor's
    // streamType: MPEG-4 audio in SL packets, the SL visual kind, else 0.
    static uint8_t SLKindOf(const SPL_MPEG4::MPEG4DescriptorES& es);
    // Whether the classification gives the entry a valid kind.
    virtual bool IsSupportedStreamType(uint8_t streamType, const SPL::TSDescriptorsList* esDescriptors,
                                       const SPL::TSDescriptorsList* programDescriptors);
    // A hook to replace a PMT stream_type; unchanged here.
    virtual uint8_t MapStreamType(uint8_t streamType, uint16_t pid);
    // Whether detection can be completed (see DetectAll).
    virtual bool AllStreamsFound(bool final);

    // A packet event goes to OnPacket; any other event: false.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // Bytes after a header are not used.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    // Resets every PID stream, forgets the section PIDs and the continuity
    // records; PID streams, PMTs and the PAT stay.
    void Reset() override;

    // The supervisor's handling, then state 5.
    void OnPAT(TSTablePAT& pat) override;
    // The supervisor's handling, then a PID stream for every entry that has
    // none yet (streams already made are never changed or removed), then
    // state 6.
    void OnPMT(TSTablePMT& pmt) override;

    // In order, discontinuity or duplicate; records the counter. The next
    // counter of a PID seen before is decided inline (every packet).
    E_Continuity CheckContinuity(const TSPacketHdr& header) {
        const uint16_t pid = header.GetPID();
        uint8_t& record = continuity_[pid & (kPIDCount - 1)];
        const uint8_t counter = header.GetContinuityCounter();
        if (record != kNoCounter && counter == ((record + 1) & 0x0F) && pid != TSPacketHdr::kNullPID) {
            record = counter;
            return Continuity_InOrder;
        }
        return CheckOtherContinuity(header);
    }
    TSStreamPIDBase* FindPIDStream(uint16_t pid) const;
    // The PID stream of an elementary PID, made from its PMT entry (or, in
    // PSI-less mode, for program 1 without stream_type and kind) and added;
    // null when none can be made.
    TSStreamPIDBase* CreateStreamForPID(uint16_t pid);

    // Without PSI every ordinary PID that carries payload gets a stream.
    void SetNoPSIMode(bool on) { noPSIMode_ = on ? 1 : 0; }
    bool IsNoPSIMode() const { return noPSIMode_ != 0; }

    TSStreamPIDBase* GetCurrentPIDStream() const { return currentPIDStream_; }
    const std::map<uint16_t, TSStreamPIDBase*>& GetPIDStreams() const { return pidStreams_; }

private:
    // A PID without a continuity record.
    static constexpr uint8_t kNoCounter = 0xFF;
    static constexpr size_t kPIDCount = 0x2000;

    // CheckContinuity of any case but the next counter of a known PID.
    E_Continuity CheckOtherContinuity(const TSPacketHdr& header);
    void ForgetContinuity(uint16_t pid) { continuity_[pid & (kPIDCount - 1)] = kNoCounter; }
    // The payload of a section PID that also has a PID stream.
    void RouteSectionPayload(TSStreamPIDBase* stream, const PacketEvent& event, bool discontinuity, bool randomAccess);
    bool ProgramResolved(const TSTablePMT& pmt);
    static std::array<uint8_t, kPIDCount> MakeEmptyContinuity();

    std::map<uint16_t, TSStreamPIDBase*> pidStreams_;
    // The same entries for the 13-bit PIDs, looked up on every packet.
    std::array<TSStreamPIDBase*, kPIDCount> pidIndex_{};
    // The last continuity_counter seen per PID (kNoCounter: none), indexed
    // by the 13-bit PID.
    std::array<uint8_t, kPIDCount> continuity_ = MakeEmptyContinuity();
    TSStreamPIDBase* currentPIDStream_ = nullptr;
    uint8_t noPSIMode_ = 0;
};

}  // namespace SPL_TS
