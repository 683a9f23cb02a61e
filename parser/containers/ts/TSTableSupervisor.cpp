/*
 * Assembles the sections of a transport stream and keeps the tables and the PID registry that
 * follow from them. ProcessPacket finds the kind of the PID, Feed passes each fragment to the
 * assembler for that kind, and a finished table goes to OnPAT or OnPMT. Those register further
 * PIDs, so a PAT leads to PMTs, and a PMT with an initial object descriptor leads to 14496
 * sections. PMTs are accumulated per PID, the PAT and the 14496 sections in one buffer each. OnPAT
 * and OnPMT are virtual, so a derived class's code can run in the middle of a packet.
 */
#include "parser/containers/ts/TSTableSupervisor.h"

#include <algorithm>
#include <cstring>

#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"

namespace SPL_TS {

namespace {

// The kind of PID 0, which is in no record.
constexpr uint32_t kKindPAT = 0;
// Stuffing after the last section of a packet.
constexpr uint8_t kStuffingByte = 0xFF;
// table_id and section_length come before the section_length bytes.
constexpr uint32_t kSectionHeaderPrefix = 3;

// The start of a section as it lies in a packet.
struct SectionStart {
    // Set only when all six bytes up to the version are there. tableId and totalSize are filled
    // from three bytes on, so they can hold values while this is still false.
    bool readable = false;
    uint8_t tableId = 0;
    uint32_t totalSize = 0;  // section_length + 3
    uint16_t extension = 0;
    uint8_t version = 0;
};

SectionStart ReadSectionStart(const uint8_t* data, uint32_t size) {
    SectionStart s;
    if (size < kSectionHeaderPrefix) {
        return s;
    }
    s.tableId = data[0];
    // section_length is 12 bits wide and counts what follows it: bytes 0xB0 0x0D give 13, so the
    // whole section is 16 bytes.
    s.totalSize = (((data[1] & 0x0Fu) << 8) | data[2]) + kSectionHeaderPrefix;
    if (size >= 6) {
        s.readable = true;
        s.extension = static_cast<uint16_t>((data[3] << 8) | data[4]);
        // The version sits between two reserved bits and current_next_indicator: 0xC3 shifted
        // right is 0x61, and the mask leaves version 1.
        s.version = static_cast<uint8_t>((data[5] >> 1) & 0x1Fu);
    }
    return s;
}

bool IsSLStreamType(uint8_t streamType) {
    return streamType == TSTableSupervisor::kStreamTypeSL || streamType == TSTableSupervisor::kStreamTypeSections14496;
}

// Nothing to continue: no section started, or the one held is whole.
bool HasNothingToContinue(const TSTable& table) { return table.GetAccumulatedSize() == 0 || table.IsComplete(); }

}  // namespace

bool TSTableSupervisor::IsSpecialSectionPID(uint16_t pid) {
    if (pid == kPATPID) {
        return true;
    }
    if (pid >= kFirstFixedPMTPID && pid <= kLastFixedPMTPID) {
        // A fixed PID has no PAT to register it, and ProcessPacket needs a record to learn its
        // kind. For a PID already registered this changes nothing, so its pmtCount survives.
        AddSectionPID(pid, SectionPID{SectionKind_PMT, 0});
        return true;
    }
    if (!currentPAT.IsValid()) {
        return false;
    }
    return pid < kSectionPIDBits && sectionPIDBits.test(pid);
}

bool TSTableSupervisor::ProcessPacket(const PacketEvent& event, const uint8_t*& data, uint32_t& size,
                                      bool discontinuity) {
    // The pointer leads into iod, which a later PMT may parse anew, so it is looked up again for
    // each packet and not carried over.
    currentSLConfig = nullptr;
    const TSPacketHdr* header = event.GetHeader();
    if (header == nullptr || event.GetData() == nullptr) {
        return false;
    }
    const uint16_t pid = header->GetPID();
    if (!IsSectionPID(pid) || !header->HasPayload()) {
        return false;
    }
    const uint32_t packetBytes = std::min<uint32_t>(event.GetSize(), TSPacketHdr::kPacketSize);
    // Limiting the header to the packet keeps the subtraction below from wrapping; a header that
    // claims more than the packet holds yields an empty payload.
    const uint32_t headerSize = std::min<uint32_t>(header->GetHeaderSize(), packetBytes);
    const uint8_t* payload = event.GetData() + headerSize;
    const uint32_t payloadSize = packetBytes - headerSize;
    data = payload;
    size = payloadSize;

    uint32_t kind = kKindPAT;
    if (pid != kPATPID) {
        const SectionPID* record = FindSectionPID(pid);
        if (record == nullptr) {
            return false;
        }
        kind = record->kind;
    }
    // Network sections are not assembled: the caller gets the whole payload as the span and true
    // as the result.
    if (kind == SectionKind_Network) {
        return true;
    }
    // This has to come before any feeding, or bytes from after the gap would be joined to a
    // section begun before it.
    if (discontinuity) {
        DropPartialSections(pid, kind);
    }
    if (kind == SectionKind_14496) {
        currentSLConfig = FindSectionSLConfig(pid);
        // Without an SL configuration the sections can't be interpreted, so the payload is passed
        // over with the span covering all of it.
        if (currentSLConfig == nullptr) {
            return true;
        }
    }
    // ProcessUnitStart reads payload[0] and computes size - 1, so an empty payload must not get
    // that far.
    if (payloadSize == 0) {
        return kind == SectionKind_PMT;
    }
    if (!header->IsPayloadUnitStart()) {
        return Feed(pid, kind, payload, payloadSize, false).delivered;
    }
    return ProcessUnitStart(pid, kind, payload, payloadSize, data, size);
}

bool TSTableSupervisor::ProcessUnitStart(uint16_t pid, uint32_t kind, const uint8_t* payload, uint32_t size,
                                         const uint8_t*& data, uint32_t& spanSize) {
    const uint32_t pointer = payload[0];
    // The pointer_field counts the bytes ahead of the first section. In a 184-byte payload 183
    // bytes follow it, so 183 is still accepted and means that no section starts here. A larger
    // value returns with the span still on the whole payload.
    if (pointer > size - 1) {
        return false;
    }
    const uint8_t* p = payload + 1;
    uint32_t rest = size - 1;
    bool delivered = false;
    if (pointer > 0) {
        // Only the delivery counts here. Where the next section starts is set by the pointer, not
        // by how many bytes this tail took.
        delivered = Feed(pid, kind, p, pointer, false).delivered;
    }
    p += pointer;
    rest -= pointer;

    data = p;
    spanSize = rest;
    const SectionStart first = ReadSectionStart(p, rest);
    // The span ends with the first section: with 183 bytes left and a 16-byte section it is 16.
    // When the section runs on into later packets, or its length can't be read, the span is all
    // that is left.
    if (first.totalSize != 0) {
        spanSize = std::min(rest, first.totalSize);
    }

    while (rest > 0 && *p != kStuffingByte) {
        const Fed fed = Feed(pid, kind, p, rest, true);
        delivered = delivered || fed.delivered;
        // A refused section gives no reliable place for the next one, and one that took nothing
        // would keep this loop going for ever.
        if (fed.refused || fed.taken == 0) {
            break;
        }
        p += fed.taken;
        rest -= fed.taken;
    }
    return delivered;
}

TSTableSupervisor::Fed TSTableSupervisor::Feed(uint16_t pid, uint32_t kind, const uint8_t* data, uint32_t size,
                                               bool start) {
    switch (kind) {
        case kKindPAT:
            return FeedPAT(data, size, start);
        case SectionKind_PMT:
            return FeedPMT(pid, data, size, start);
        case SectionKind_14496:
            return Feed14496(data, size, start);
        default:
            return Fed{};
    }
}

TSTableSupervisor::Fed TSTableSupervisor::FeedPAT(const uint8_t* data, uint32_t size, bool start) {
    Fed fed;
    // Bytes that continue nothing, as when reading begins in the middle of a section, are skipped
    // without counting as refused.
    if (!start && HasNothingToContinue(scratchPAT)) {
        return fed;
    }
    // Goes in as the bytes on offer and is read back as the bytes the section used, which tells
    // ProcessUnitStart where the next section begins.
    uint32_t taken = size;
    if (!scratchPAT.Parse(data, taken, start)) {
        fed.refused = true;
        return fed;
    }
    fed.taken = taken;
    if (!scratchPAT.IsComplete()) {
        return fed;
    }
    // Assembly takes place in scratchPAT, so a section that fails here leaves currentPAT as it
    // was. fed.taken is already set, so sections after the bad one are still read.
    if (!scratchPAT.ParseSection(scratchPAT.GetSectionData(), scratchPAT.GetAccumulatedSize())) {
        scratchPAT.Clear();
        return fed;
    }
    // A repeated PAT changes nothing: copying it would only cost allocations.
    if (!currentPAT.IsValid() || !currentPAT.HasSameSection(scratchPAT)) {
        currentPAT = scratchPAT;
    }
    // Called for repeated PATs too: Reset clears the registered PIDs but keeps currentPAT, and
    // this call is what registers them again.
    OnPAT(currentPAT);
    fed.delivered = true;
    return fed;
}

TSTableSupervisor::Fed TSTableSupervisor::FeedPMT(uint16_t pid, const uint8_t* data, uint32_t size, bool start) {
    Fed fed;
    auto it = pmtAccumulators.find(pid);
    if (start) {
        // A new start ends any comparison under way; otherwise the next continuation would be
        // measured against the count of the earlier repetition.
        EndRepeatCheck(pid);
        // The same section again: announced without being parsed. Only a
        // held section that is whole and valid and of the same program
        // counts, for PMTs of several programs may share the PID; and only
        // with the same bytes, for some muxers change a PMT without changing
        // its version.
        const SectionStart s = ReadSectionStart(data, size);
        if (it != pmtAccumulators.end() && s.readable && s.tableId == TSTablePMT::kTableId) {
            TSTablePMT& held = *it->second;
            if (held.IsComplete() && held.IsValid() && held.GetVersionNumber() == s.version &&
                held.GetTableIdExtension() == s.extension && held.GetAccumulatedSize() == s.totalSize) {
                // Only the bytes in this packet can be compared now. For a 400-byte section with
                // 183 bytes here, 183 are checked and the count is kept for the next packet.
                const uint32_t present = std::min(size, s.totalSize);
                if (std::memcmp(data, held.GetSectionData(), present) == 0) {
                    fed.taken = present;
                    if (present < s.totalSize) {
                        // The rest is compared as it comes.
                        StartRepeatCheck(pid, present);
                        return fed;
                    }
                    OnPMT(held);
                    fed.delivered = true;
                    return fed;
                }
            }
        }
        if (it == pmtAccumulators.end()) {
            it = pmtAccumulators.emplace(pid, std::make_unique<TSTablePMT>()).first;
        }
    } else if (it == pmtAccumulators.end()) {
        return fed;
    } else if (uint32_t* matched = FindRepeatCheck(pid)) {
        // On a mismatch matched keeps its old value, so the whole fragment is parsed again below,
        // including leading bytes that still agreed. If 183 bytes had matched, the held section is
        // cut to 183 and this fragment is appended to them.
        if (ContinueRepeat(*it->second, *matched, data, size, fed)) {
            if (*matched == it->second->GetAccumulatedSize()) {
                EndRepeatCheck(pid);
                OnPMT(*it->second);
                fed.delivered = true;
            }
            return fed;
        }
        // The repetition differs from here on: the section goes on from the
        // bytes that matched, as a new one.
        it->second->KeepFirstBytes(*matched);
        EndRepeatCheck(pid);
    } else if (HasNothingToContinue(*it->second)) {
        return fed;
    }

    TSTablePMT& table = *it->second;
    uint32_t taken = size;
    if (!table.Parse(data, taken, start)) {
        table.Clear();
        fed.refused = true;
        return fed;
    }
    fed.taken = taken;
    if (!table.IsComplete() || !table.ParseSection(table.GetSectionData(), table.GetAccumulatedSize())) {
        return fed;
    }
    // Must precede OnPMT, which uses this PID to find the record to count on and to tell whether
    // the stored copy has changed.
    table.SetPMTPID(pid);
    OnPMT(table);
    fed.delivered = true;
    return fed;
}

bool TSTableSupervisor::ContinueRepeat(const TSTablePMT& held, uint32_t& matched, const uint8_t* data, uint32_t size,
                                       Fed& fed) {
    // With 400 bytes held and 183 matched, a 184-byte fragment brings matched to 367 and the next
    // one compares only 33, so stuffing after the section is never compared. matched starts below
    // the held size and is capped here, so the subtraction can't wrap.
    const uint32_t n = std::min(size, held.GetAccumulatedSize() - matched);
    if (std::memcmp(data, held.GetSectionData() + matched, n) != 0) {
        return false;
    }
    matched += n;
    fed.taken = n;
    return true;
}

TSTableSupervisor::Fed TSTableSupervisor::Feed14496(const uint8_t* data, uint32_t size, bool start) {
    Fed fed;
    if (currentSLConfig == nullptr || (!start && HasNothingToContinue(section14496))) {
        return fed;
    }
    uint32_t taken = size;
    if (!section14496.Parse(data, taken, start)) {
        fed.refused = true;
        return fed;
    }
    fed.taken = taken;
    if (section14496.IsComplete()) {
        // A complete section counts as delivered only if OnSection accepts it.
        fed.delivered = section14496.OnSection(section14496.GetSectionData(), section14496.GetAccumulatedSize(),
                                               *currentSLConfig);
    }
    return fed;
}

void TSTableSupervisor::DropPartialSections(uint16_t pid, uint32_t kind) {
    switch (kind) {
        case kKindPAT:
            scratchPAT.DropPartialSection();
            break;
        case SectionKind_PMT: {
            // The matched count assumes that no bytes are missing. After a loss the next fragment
            // would be compared at the wrong offset.
            EndRepeatCheck(pid);
            const auto it = pmtAccumulators.find(pid);
            if (it != pmtAccumulators.end()) {
                it->second->DropPartialSection();
            }
            break;
        }
        case SectionKind_14496:
            section14496.DropPartialSection();
            break;
        default:
            break;
    }
}

void TSTableSupervisor::OnPAT(TSTablePAT& pat) {
    for (const TSTablePAT::Program& program : pat.GetPrograms()) {
        const uint32_t kind = program.programNumber != 0 ? SectionKind_PMT : SectionKind_Network;
        // PIDs are only added: one named by an earlier PAT stays registered until Reset, and a
        // repeated PAT leaves the counts alone.
        AddSectionPID(program.pid, SectionPID{kind, 0});
    }
}

void TSTableSupervisor::OnPMT(TSTablePMT& pmt) {
    const uint16_t pmtPID = pmt.GetPMTPID();
    // This lookup also guards the index below: a PID that is out of range or not registered is not
    // counted.
    if (FindSectionPID(pmtPID) != nullptr) {
        SectionPID& counted = sectionPIDs[pmtPID];
        ++counted.pmtCount;
        largestPMTCount = std::max(largestPMTCount, counted.pmtCount);
    }
    // The map needs a copy of its own, because the accumulator behind pmt is reused by the next
    // section on its PID, which may belong to another program. A program seen for the first time
    // gets an empty slot here, filled below.
    std::unique_ptr<TSTablePMT>& held = programMap[pmt.GetProgramNumber()];
    if (held != nullptr) {
        // Repeated PMTs are the rule: keep the copy (and every pointer into
        // it) unless something changed.
        if (held.get() != &pmt && (held->GetPMTPID() != pmt.GetPMTPID() || !held->HasSameSection(pmt))) {
            held->Assign(pmt);
        }
    } else {
        held = std::make_unique<TSTablePMT>(pmt);
    }
    RegisterSectionPIDs(pmt);
}

void TSTableSupervisor::RegisterSectionPIDs(const TSTablePMT& pmt) {
    bool carriesSL = false;
    for (uint32_t i = 0; i < pmt.GetEntryCount(); ++i) {
        carriesSL = carriesSL || IsSLStreamType(pmt.GetEntryPMT(i)->GetStreamType());
    }
    if (!carriesSL) {
        return;
    }
    // The IOD_descriptor alone, not the rest of the program loop.
    const SPL::TSDescriptorBase* descriptor = pmt.GetDescriptors().FindFirst(SPL_MPEG4::MPEG4DescriptorIOD::kTag);
    uint32_t consumed = 0;
    if (descriptor == nullptr || !iod.Parse(descriptor->GetData(), descriptor->GetSize(), consumed)) {
        return;
    }
    for (uint32_t k = 0; k < iod.GetESDescriptorCount(); ++k) {
        const SPL_MPEG4::MPEG4DescriptorES& es = iod.GetESDescriptor(k);
        const uint8_t streamType = es.decoderConfig.streamType;
        // Only object descriptor and scene description streams are registered as sections; the
        // other elementary streams keep their ordinary route.
        if (streamType != SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeObjectDescriptor &&
            streamType != SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeSceneDescription) {
            continue;
        }
        for (uint32_t i = 0; i < pmt.GetEntryCount(); ++i) {
            const TSTablePMT::EntryPMT& entry = *pmt.GetEntryPMT(i);
            const uint16_t esId = entry.GetSLESId();
            // ES_ID links the two tables: if the initial object descriptor gives ES_ID 3 to a
            // scene stream and an SL entry on PID 0x120 names 3, PID 0x120 is registered. Zero
            // stands for an entry without an ES_ID.
            if (IsSLStreamType(entry.GetStreamType()) && esId != 0 && esId == es.ES_ID) {
                AddSectionPID(entry.GetElementaryPID(), SectionPID{SectionKind_14496, 0});
            }
        }
    }
}

void TSTableSupervisor::Reset() {
    // Clearing the bits is enough: the old records stay in sectionPIDs but are overwritten when
    // their PID is registered again.
    sectionPIDBits.reset();
    largestPMTCount = 0;
    // What follows need not continue what came before.
    repeatChecked.reset();
}

void TSTableSupervisor::AddSectionPID(uint16_t pid, SectionPID record) {
    if (pid >= kSectionPIDBits || sectionPIDBits.test(pid)) {
        // The first registration wins, so a PID listed again under another kind keeps its first
        // kind and its count.
        return;
    }
    sectionPIDs[pid] = record;
    sectionPIDBits.set(pid);
    largestPMTCount = std::max(largestPMTCount, record.pmtCount);
}

const SPL_MPEG4::MPEG4DescriptorSLConfig* TSTableSupervisor::FindSectionSLConfig(uint16_t pid) const {
    for (const auto& [program, pmt] : programMap) {
        for (uint32_t i = 0; i < pmt->GetEntryCount(); ++i) {
            const TSTablePMT::EntryPMT& entry = *pmt->GetEntryPMT(i);
            const uint16_t esId = entry.GetSLESId();
            if (esId == 0 || entry.GetElementaryPID() != pid) {
                continue;
            }
            if (const SPL_MPEG4::MPEG4DescriptorES* es = iod.FindESDescriptor(esId)) {
                return &es->slConfig;
            }
            // The ES_ID of this entry is unknown to the initial object descriptor, so the search
            // moves on to the next program.
            break;
        }
    }
    return nullptr;
}

TSTableSupervisor::PMTAndEntry TSTableSupervisor::FindPMTAndEntry(uint16_t pid) const {
    for (const auto& [program, pmt] : programMap) {
        for (uint32_t i = 0; i < pmt->GetEntryCount(); ++i) {
            if (pmt->GetEntryPMT(i)->GetElementaryPID() == pid) {
                return PMTAndEntry{pmt.get(), pmt->GetEntryPMT(i)};
            }
        }
    }
    return PMTAndEntry{};
}

uint16_t TSTableSupervisor::GetProgramForPID(uint16_t pid) const {
    const PMTAndEntry found = FindPMTAndEntry(pid);
    return found.pmt != nullptr ? found.pmt->GetProgramNumber() : 0;
}

const TSTablePMT* TSTableSupervisor::FindProgramPMT(uint16_t programNumber) const {
    const auto it = programMap.find(programNumber);
    return it != programMap.end() ? it->second.get() : nullptr;
}

void TSTableSupervisor::StartRepeatCheck(uint16_t pid, uint32_t matched) {
    if (pid < kSectionPIDBits) {
        repeatMatched[pid] = matched;
        repeatChecked.set(pid);
    }
}

uint32_t* TSTableSupervisor::FindRepeatCheck(uint16_t pid) {
    // Points at the stored count itself, which is how ContinueRepeat advances it from packet to
    // packet.
    return pid < kSectionPIDBits && repeatChecked.test(pid) ? &repeatMatched[pid] : nullptr;
}

void TSTableSupervisor::EndRepeatCheck(uint16_t pid) {
    if (pid < kSectionPIDBits) {
        repeatChecked.reset(pid);
    }
}

const TSTableSupervisor::SectionPID* TSTableSupervisor::FindSectionPID(uint16_t pid) const {
    return pid < kSectionPIDBits && sectionPIDBits.test(pid) ? &sectionPIDs[pid] : nullptr;
}

uint32_t TSTableSupervisor::GetLargestPMTCount() const { return largestPMTCount; }

}  // namespace SPL_TS
