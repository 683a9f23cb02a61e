#pragma once
// Base of every table (PAT, PMT, ISO/IEC 14496 sections; the program stream
// map and the system header reuse it): accumulates one section across
// transport packets into its own buffer, reads the generic long section
// header, keeps two descriptor lists and owns a list of entries.

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/TSDescriptorsList.h"
#include "parser/containers/ts/TSTableEntry.h"
#include "parser/framework/BaseHeader.h"

namespace SPL_TS {

class TSTable : public SPL::BaseHeaderSimple {
public:
    // A section_length above this is refused (a 12-bit field never has one).
    static constexpr uint32_t kMaxSectionLength = 100000;
    // Spare bytes kept behind every accumulated section.
    static constexpr uint32_t kSpareBytes = 4;

    TSTable() = default;
    // Copies the header fields, the section accumulated so far (with room for
    // the rest, so the copy can go on accumulating) and both descriptor
    // lists; entries are copied by the derived tables.
    TSTable(const TSTable& other);
    TSTable& operator=(const TSTable& other);
    ~TSTable() override = default;

    // Accumulates one fragment. start: data is the first byte of a section,
    // whose generic header sets the expected size; else data continues the
    // section begun earlier. A start of fewer than 3 bytes (table_id, perhaps
    // the first byte of section_length) is kept, and the size read once the
    // continuation completes the field; until then GetExpectedSize() is 0.
    // On return size holds the bytes taken. False when a continuation has no
    // started section or the header is unusable.
    virtual bool Parse(const uint8_t* data, uint32_t& size, bool start);
    // Reads the generic header (through a Reset of the derived table first).
    // Always true here; derived tables parse their body too.
    virtual bool ParseSection(const uint8_t* data, uint32_t size);
    // Appends a copy of descriptor to the first entry whose keys match (key2
    // or an entry key2 of 0); false when none matches.
    virtual bool AddEntryDescriptor(uint16_t key1, uint16_t key2, const SPL::TSDescriptorBase& descriptor,
                                    bool toAddedList);

    // Keeps a buffer of at least n bytes; a smaller one is replaced (its bytes
    // dropped).
    void EnsureBuffer(uint32_t n);
    // Frees the section buffer, both descriptor lists and every entry.
    void Clear();
    // Forgets a section still being accumulated (its next piece was lost); a
    // complete one stays.
    void DropPartialSection();
    // Keeps only the first n bytes accumulated, so that the section goes on
    // from there with other bytes (n no more than those accumulated).
    void KeepFirstBytes(uint32_t n);

    bool IsComplete() const { return expected != 0 && accumulated == expected; }
    // Both hold a whole section of the same bytes (so copying one over the
    // other would change nothing that was parsed from them).
    bool HasSameSection(const TSTable& other) const;
    const uint8_t* GetSectionData() const { return buffer.get(); }
    uint32_t GetAccumulatedSize() const { return accumulated; }
    uint32_t GetExpectedSize() const { return expected; }
    uint32_t GetCapacity() const { return capacity; }

    uint8_t GetTableId() const { return tableId; }
    uint8_t GetSectionSyntaxIndicator() const { return sectionSyntaxIndicator; }
    uint8_t GetPrivateIndicator() const { return privateIndicator; }
    uint16_t GetSectionLength() const { return sectionLength; }
    uint16_t GetTableIdExtension() const { return tableIdExtension; }
    uint8_t GetVersionNumber() const { return versionNumber; }
    uint8_t GetCurrentNextIndicator() const { return currentNextIndicator; }
    uint8_t GetSectionNumber() const { return sectionNumber; }
    uint8_t GetLastSectionNumber() const { return lastSectionNumber; }
    uint32_t GetCRC32() const { return crc32; }

    const SPL::TSDescriptorsList& GetDescriptors() const { return descriptors; }
    const SPL::TSDescriptorsList& GetAddedDescriptors() const { return addedDescriptors; }
    void AddDescriptor(const SPL::TSDescriptorBase& descriptor) { addedDescriptors.Append(descriptor); }

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(entries.size()); }
    const TSTableEntry* GetEntry(uint32_t index) const { return entries[index].get(); }

protected:
    // The generic header alone, without any Reset.
    void ReadGenericHeader(const uint8_t* data, uint32_t size);
    void AppendEntry(std::unique_ptr<TSTableEntry> entry) { entries.push_back(std::move(entry)); }
    void DeleteEntries() { entries.clear(); }
    SPL::TSDescriptorsList& MutableDescriptors() { return descriptors; }
    TSTableEntry* MutableEntry(uint32_t index) { return entries[index].get(); }
    void SetCRC32(uint32_t value) { crc32 = value; }

private:
    bool StartSection(const uint8_t* data, uint32_t& size);
    bool ContinueSection(const uint8_t* data, uint32_t& size);
    // Completes table_id and section_length of a start cut inside them and
    // sets the expected size once they are whole; returns the bytes taken.
    uint32_t CompleteSizeField(const uint8_t* data, uint32_t size);
    void CopyFrom(const TSTable& other);

    uint8_t tableId = 0;
    uint8_t sectionSyntaxIndicator = 0;
    uint8_t privateIndicator = 0;
    uint16_t sectionLength = 0;
    uint16_t tableIdExtension = 0xFFFF;
    // 0x20 is no 5-bit version, so the first real one always differs.
    uint8_t versionNumber = 0x20;
    uint8_t currentNextIndicator = 0;
    uint8_t sectionNumber = 0;
    uint8_t lastSectionNumber = 0;
    uint32_t crc32 = 0;

    std::unique_ptr<uint8_t[]> buffer;
    uint32_t capacity = 0;
    uint32_t accumulated = 0;
    uint32_t expected = 0;

    SPL::TSDescriptorsList descriptors;
    SPL::TSDescriptorsList addedDescriptors;
    std::vector<std::unique_ptr<TSTableEntry>> entries;
};

// CRC-32/MPEG-2 over a whole section, its CRC_32 field included: good when
// the remainder is 0. An empty section is never good.
bool CheckSectionCRC(const uint8_t* data, uint32_t length);

// The CRC-32/MPEG-2 register after running data through it from 0xFFFFFFFF;
// a section writer stores this value as its CRC_32 field.
uint32_t ComputeSectionCRC(const uint8_t* data, uint32_t length);

}  // namespace SPL_TS
