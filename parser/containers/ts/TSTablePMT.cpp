/*
 * Parses a program map into program-level descriptors and one EntryPMT per elementary stream, and
 * writes single entries back out. ParseSection resets the table, reads the generic header, then
 * runs ParseProgramInfo before ParseEntries, because the entries start where the program-level
 * loop ends. The section may still be partial, and a failure leaves the entries read so far in
 * place but the table not marked valid. Copies are deep: each entry is cloned after the base class
 * has dropped the old ones.
 */
#include "parser/containers/ts/TSTablePMT.h"

#include <cstring>
#include <memory>

#include "parser/framework/BitstreamReader.h"
#include "parser/framework/BitstreamWriter.h"

namespace SPL_TS {

namespace {

constexpr uint32_t kProgramInfoOffset = 12;  // generic header, PCR_PID, program_info_length
constexpr uint32_t kMaxESInfoLength = 4096;

}  // namespace

TSTablePMT::EntryPMT::EntryPMT(const EntryPMT& other) : TSTableEntry() { *this = other; }

TSTablePMT::EntryPMT& TSTablePMT::EntryPMT::operator=(const EntryPMT& other) {
    if (this != &other) {
        Reset();
        streamType = other.streamType;
        elementaryPID = other.elementaryPID;
        TSTableEntry::Assign(other);
    }
    return *this;
}

// The bytes 1B E1 00 F0 00 give stream type 0x1B, PID 0x100 and no descriptors. When the length
// check fails, the type and PID just read remain set, but the entry is not marked valid.
bool TSTablePMT::EntryPMT::Parse(const uint8_t* data, uint32_t size) {
    Reset();
    if (data == nullptr || size < kHeaderSize) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data, static_cast<int32_t>(kHeaderSize));
    streamType = static_cast<uint8_t>(reader.ReadBits(8));
    reader.SkipBits(3);
    elementaryPID = static_cast<uint16_t>(reader.ReadBits(13));
    reader.SkipBits(4);
    const uint32_t esInfoLength = reader.ReadBits(12);
    // A 12-bit length is at most 4095, so the comparison with the remaining size is the one that
    // decides. The earlier size check keeps that subtraction from wrapping.
    if (esInfoLength > kMaxESInfoLength || esInfoLength > size - kHeaderSize) {
        return false;
    }
    // This resets the base entry, which does not touch streamType or elementaryPID, so they may be
    // read before it. The valid flag is set afterwards.
    SetDescriptorBytes(data + kHeaderSize, esInfoLength);
    SetValid(true);
    return true;
}

void TSTablePMT::EntryPMT::Write(SPL::BitstreamWriter& writer) {
    // Summed up front because the length field precedes the descriptors. It comes from the parsed
    // lists, not the raw bytes, so it matches what is written below.
    const uint32_t esInfoLength = GetDescriptors().GetTotalSize() + GetAddedDescriptors().GetTotalSize();
    writer.PutBits(streamType, 8);
    writer.PutBits(7, 3);
    writer.PutBits(elementaryPID, 13);
    writer.PutBits(15, 4);
    writer.PutBits(esInfoLength, 12);
    GetDescriptors().Write(writer);
    GetAddedDescriptors().Write(writer);
    ClearAddedDescriptors();
}

// After Write the added list is empty, so the size must be asked for before writing to include
// added descriptors.
uint32_t TSTablePMT::EntryPMT::GetSize() const {
    return EntryPMT::kHeaderSize + GetDescriptors().GetTotalSize() + GetAddedDescriptors().GetTotalSize();
}

uint16_t TSTablePMT::EntryPMT::GetSLESId() const {
    const SPL::TSDescriptorBase* sl = GetDescriptors().FindFirst(SPL::TSDescriptorBase::kTagSL);
    // Both the declared length and the bytes really held are checked before the body is read. A
    // body of 01 2C yields 300.
    if (sl == nullptr || sl->GetLength() != 2 || sl->GetBodySize() < 2) {
        return 0;
    }
    return static_cast<uint16_t>((sl->GetBody()[0] << 8) | sl->GetBody()[1]);
}

TSTablePMT::TSTablePMT(const TSTablePMT& other) : TSTable(other) { CopyFrom(other); }

TSTablePMT& TSTablePMT::operator=(const TSTablePMT& other) {
    if (this != &other) {
        TSTable::operator=(other);
        CopyFrom(other);
    }
    return *this;
}

// Must follow the base copy, which clears the entries; otherwise the clones would be appended
// behind the old ones.
void TSTablePMT::CopyFrom(const TSTablePMT& other) {
    pmtPID = other.pmtPID;
    pcrPID = other.pcrPID;
    programInfoLength = other.programInfoLength;
    programInfo = other.programInfo;
    for (uint32_t i = 0; i < other.GetEntryCount(); ++i) {
        AppendEntry(std::make_unique<EntryPMT>(*other.GetEntryPMT(i)));
    }
}

// The section buffer, both PIDs and the added descriptors survive, so ParseSection can be given
// this table's own gathered bytes.
void TSTablePMT::Reset() {
    DeleteEntries();
    MutableDescriptors().Clear();
    programInfoLength = 0;
    TSTable::Reset();
}

bool TSTablePMT::ParseSection(const uint8_t* section, uint32_t size) {
    Reset();
    ReadGenericHeader(section, size);
    if (section == nullptr || GetTableId() != kTableId) {
        return false;
    }
    if (!ParseProgramInfo(section, size) || !ParseEntries(section, size)) {
        return false;
    }
    SetValid(true);
    return true;
}

bool TSTablePMT::ParseProgramInfo(const uint8_t* section, uint32_t size) {
    if (size < kProgramInfoOffset) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(section + 8, 4);
    reader.SkipBits(3);
    pcrPID = static_cast<uint16_t>(reader.ReadBits(13));
    reader.SkipBits(4);
    const uint16_t length = static_cast<uint16_t>(reader.ReadBits(12));
    if (length > kMaxProgramInfoLength || length > size - kProgramInfoOffset) {
        return false;
    }
    programInfoLength = length;
    if (length == 0) {
        return true;
    }
    std::memcpy(programInfo.data(), section + kProgramInfoOffset, length);
    // A loop whose last descriptor runs past program_info_length is refused.
    return MutableDescriptors().AppendLoop(programInfo.data(), length);
}

bool TSTablePMT::ParseEntries(const uint8_t* section, uint32_t size) {
    uint32_t offset = kProgramInfoOffset + programInfoLength;
    // Cannot wrap, since ParseProgramInfo has already shown that the program-level loop lies
    // within size.
    uint32_t rest = size - offset;
    // section_length counts from byte 3 and ends with the 4-byte CRC_32, so
    // fewer than 5 bytes left here means no further entry.
    int32_t left = static_cast<int32_t>(GetSectionLength()) - static_cast<int32_t>(offset);
    // With a section_length of 18 and no program-level descriptors, left starts at 6; one 5-byte
    // entry brings it to 1 and the loop ends before the CRC.
    while (left >= static_cast<int32_t>(EntryPMT::kHeaderSize)) {
        auto entry = std::make_unique<EntryPMT>();
        if (!entry->Parse(section + offset, rest)) {
            return false;
        }
        // The step uses the raw byte count, so a cut-off last descriptor missing from the parsed
        // list does not shift the next entry.
        const uint32_t step = EntryPMT::kHeaderSize + entry->GetDescriptorBytesSize();
        AppendEntry(std::move(entry));
        left -= static_cast<int32_t>(step);
        rest -= step;
        offset += step;
    }
    return true;
}

}  // namespace SPL_TS
