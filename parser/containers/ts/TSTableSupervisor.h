#pragma once
// Decides which PIDs of a transport stream carry sections, assembles their
// PAT, PMT and ISO/IEC 14496 sections across packets, and keeps what the
// stream announced: the current PAT, the last PMT of every program, the
// initial object descriptor and the object descriptors of MPEG-4 systems
// content. The transport-stream object derives from it, feeds it every
// packet and overrides OnPAT and OnPMT.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorIOD.h"
#include "parser/containers/ts/TSPacketHdr.h"
#include "parser/containers/ts/TSSection14496.h"
#include "parser/containers/ts/TSTablePAT.h"
#include "parser/containers/ts/TSTablePMT.h"
#include "parser/framework/BaseEventParser.h"

namespace SPL_MPEG4 {
class MPEG4DescriptorSLConfig;
}

namespace SPL_TS {

class TSTableSupervisor {
public:
    using PacketEvent = SPL::BaseEventParser<TSPacketHdr>;

    enum E_SectionKind : uint32_t {
        SectionKind_PMT = 1,
        SectionKind_14496 = 2,
        SectionKind_Network = 3,
    };

    // What is known of a PID that carries sections.
    struct SectionPID {
        uint32_t kind = 0;
        // PMTs delivered on the PID since it was registered.
        uint32_t pmtCount = 0;
    };

    // The PMT that lists a PID, and its entry.
    struct PMTAndEntry {
        const TSTablePMT* pmt = nullptr;
        const TSTablePMT::EntryPMT* entry = nullptr;
    };

    // The eight PIDs that carry PMTs without any PAT.
    static constexpr uint16_t kFirstFixedPMTPID = 0x1FC8;
    static constexpr uint16_t kLastFixedPMTPID = 0x1FCF;
    static constexpr uint16_t kPATPID = 0x0000;
    // stream_type of SL-packetised streams and of 14496 section streams.
    static constexpr uint8_t kStreamTypeSL = 0x12;
    static constexpr uint8_t kStreamTypeSections14496 = 0x13;

    TSTableSupervisor() = default;
    TSTableSupervisor(const TSTableSupervisor&) = delete;
    TSTableSupervisor& operator=(const TSTableSupervisor&) = delete;
    virtual ~TSTableSupervisor() = default;

    // A good PAT arrived: registers its PMT PIDs and its network PID.
    virtual void OnPAT(TSTablePAT& pat);
    // A PMT was delivered, new or repeated: counts it, keeps a copy for its
    // program and registers the program's 14496 section PIDs.
    virtual void OnPMT(TSTablePMT& pmt);
    // Forgets which PIDs carry sections (until the next PAT); the PAT, the
    // PMTs and the MPEG-4 descriptors stay.
    virtual void Reset();

    // PID 0, a fixed PMT PID (registered on first sight), or, once a PAT is
    // known, a registered PID.
    bool IsSectionPID(const PacketEvent& event) {
        return event.GetHeader() != nullptr && IsSectionPID(event.GetHeader()->GetPID());
    }
    bool IsSectionPID(uint16_t pid) {
        // Asked for every packet: an ordinary PID once a PAT is known is one
        // bit test.
        if (pid != kPATPID && pid < kFirstFixedPMTPID && currentPAT.IsValid()) {
            return sectionPIDBits.test(pid);
        }
        return IsSpecialSectionPID(pid);
    }

    // Feeds a packet's payload into the section tables of its PID and
    // delivers each section it completes. Every section of the packet is
    // assembled: the bytes before the pointer_field end the section begun
    // earlier, then sections follow one another until 0xFF stuffing. data
    // and size receive the payload span (from the first section starting in
    // the packet, when it starts one); they are left alone for a PID that is
    // no section PID or a packet without payload. True when a section was
    // delivered. discontinuity: a packet of the PID was lost before this
    // one, so a section still being accumulated on it is dropped.
    bool ProcessPacket(const PacketEvent& event, const uint8_t*& data, uint32_t& size, bool discontinuity = false);

    // The first PMT entry with this elementary_PID, programs in ascending
    // program_number, entries in order.
    PMTAndEntry FindPMTAndEntry(uint16_t pid) const;
    const TSTablePMT::EntryPMT* FindPMTEntry(uint16_t pid) const { return FindPMTAndEntry(pid).entry; }
    // program_number of the PMT that lists the PID; 0 when none does.
    uint16_t GetProgramForPID(uint16_t pid) const;

    const TSTablePAT& GetCurrentPAT() const { return currentPAT; }
    // The last PMT delivered for a program, or null.
    const TSTablePMT* FindProgramPMT(uint16_t programNumber) const;
    const std::map<uint16_t, std::unique_ptr<TSTablePMT>>& GetProgramMap() const { return programMap; }
    // The record of a registered section PID, or null; registers nothing.
    const SectionPID* FindSectionPID(uint16_t pid) const;
    // The most PMTs any registered PID has delivered.
    uint32_t GetLargestPMTCount() const;
    const TSSection14496& GetSection14496() const { return section14496; }
    const SPL_MPEG4::MPEG4DescriptorIOD& GetIOD() const { return iod; }

private:
    // What feeding one section fragment gave.
    struct Fed {
        uint32_t taken = 0;  // bytes of the packet the section took
        bool refused = false;
        bool delivered = false;
    };

    // The payload after the pointer_field: the end of an earlier section,
    // then the sections that start in this packet.
    bool ProcessUnitStart(uint16_t pid, uint32_t kind, const uint8_t* payload, uint32_t size, const uint8_t*& data,
                          uint32_t& spanSize);
    Fed Feed(uint16_t pid, uint32_t kind, const uint8_t* data, uint32_t size, bool start);
    Fed FeedPAT(const uint8_t* data, uint32_t size, bool start);
    Fed FeedPMT(uint16_t pid, const uint8_t* data, uint32_t size, bool start);
    Fed Feed14496(const uint8_t* data, uint32_t size, bool start);
    // Compares a continuation of a repeated PMT with the held section from
    // matched on; when equal, advances matched and sets fed.taken.
    static bool ContinueRepeat(const TSTablePMT& held, uint32_t& matched, const uint8_t* data, uint32_t size,
                               Fed& fed);
    // The repetition of the held PMT being compared on pid: started with the
    // bytes matched in the first packet, found (null when none), ended.
    void StartRepeatCheck(uint16_t pid, uint32_t matched);
    uint32_t* FindRepeatCheck(uint16_t pid);
    void EndRepeatCheck(uint16_t pid);
    // Forgets the sections of the PID still being accumulated.
    void DropPartialSections(uint16_t pid, uint32_t kind);
    // The SL configuration of the 14496 section stream on pid: that of the
    // initial object descriptor's ES descriptor whose ES_ID a PMT entry for
    // the PID names. Null when none is known.
    const SPL_MPEG4::MPEG4DescriptorSLConfig* FindSectionSLConfig(uint16_t pid) const;
    void RegisterSectionPIDs(const TSTablePMT& pmt);
    // Enters the PID in the section PIDs (a record already there stays).
    // A PID has 13 bits: a larger value is no PID and is not entered.
    void AddSectionPID(uint16_t pid, SectionPID record);
    // IsSectionPID of PID 0, the fixed PMT PIDs and PIDs above them, or of
    // any PID while no PAT is known.
    bool IsSpecialSectionPID(uint16_t pid);

    static constexpr size_t kSectionPIDBits = 0x2000;

    TSTablePAT currentPAT;
    std::map<uint16_t, std::unique_ptr<TSTablePMT>> pmtAccumulators;
    std::map<uint16_t, std::unique_ptr<TSTablePMT>> programMap;
    // PIDs whose held PMT is being repeated across packets (bit set): the
    // bytes compared equal so far. Per PID from construction, as the section
    // PID records, so that a repetition allocates nothing.
    std::vector<uint32_t> repeatMatched = std::vector<uint32_t>(kSectionPIDBits);
    std::bitset<kSectionPIDBits> repeatChecked;
    TSSection14496 section14496;
    SPL_MPEG4::MPEG4DescriptorIOD iod;
    // One record per PID, held from construction so that registering PIDs
    // again after a Reset allocates nothing; a record counts only while its
    // bit in sectionPIDBits is set (tested on every packet).
    std::vector<SectionPID> sectionPIDs = std::vector<SectionPID>(kSectionPIDBits);
    std::bitset<kSectionPIDBits> sectionPIDBits;
    // The largest pmtCount of a registered record.
    uint32_t largestPMTCount = 0;
    TSTablePAT scratchPAT;
    // The SL configuration of the 14496 sections of the packet being fed.
    const SPL_MPEG4::MPEG4DescriptorSLConfig* currentSLConfig = nullptr;
};

}  // namespace SPL_TS
