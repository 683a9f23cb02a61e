#pragma once
// Program map table: one program's PCR PID, program-level descriptors and
// elementary streams. Its CRC_32 is not checked: streams whose PMTs carry a
// bad CRC still play.

#include <array>
#include <cstdint>

#include "parser/containers/ts/TSTable.h"

namespace SPL_TS {

class TSTablePMT : public TSTable {
public:
    static constexpr uint8_t kTableId = 0x02;
    static constexpr uint32_t kMaxProgramInfoLength = 4095;

    // One elementary stream: stream_type, elementary_PID and its ES-level
    // descriptors (raw bytes as received, parsed list, added list).
    class EntryPMT : public TSTableEntry {
    public:
        EntryPMT() = default;
        EntryPMT(uint8_t streamType, uint16_t elementaryPID) : streamType(streamType), elementaryPID(elementaryPID) {}
        EntryPMT(const EntryPMT& other);
        EntryPMT& operator=(const EntryPMT& other);
        ~EntryPMT() override = default;

        static constexpr uint32_t kHeaderSize = 5;

        // The entry at data: stream_type, elementary_PID, ES_info_length and
        // the ES_info bytes, all of which must lie within size.
        bool Parse(const uint8_t* data, uint32_t size);

        // Entry header and every descriptor of both lists; the added list is
        // then emptied (added descriptors are written once).
        virtual void Write(SPL::BitstreamWriter& writer);
        // 5 + the byte size of both descriptor lists.
        uint32_t GetSize() const override;
        uint16_t GetKey1() const override { return elementaryPID; }
        uint16_t GetKey2() const override { return 0; }

        // ES_ID of the entry's SL_descriptor (tag 0x1E, length 2); 0 without one.
        uint16_t GetSLESId() const;

        uint8_t GetStreamType() const { return streamType; }
        uint16_t GetElementaryPID() const { return elementaryPID; }

    private:
        uint8_t streamType = 0;
        uint16_t elementaryPID = 0;
    };

    TSTablePMT() = default;
    TSTablePMT(const TSTablePMT& other);
    TSTablePMT& operator=(const TSTablePMT& other);
    ~TSTablePMT() override = default;

    void Assign(const TSTablePMT& other) { *this = other; }

    // Deletes the entries and the program-level descriptors.
    void Reset() override;
    // A section of size bytes (complete or still being accumulated). Fails on
    // a wrong table_id, a program-level loop that does not end exactly at
    // program_info_length, or an entry that runs past the bytes given (the
    // entries before it stay).
    bool ParseSection(const uint8_t* section, uint32_t size) override;

    uint16_t GetProgramNumber() const { return GetTableIdExtension(); }
    // The PID the section arrived on, set by whoever feeds the table.
    uint16_t GetPMTPID() const { return pmtPID; }
    void SetPMTPID(uint16_t pid) { pmtPID = pid; }
    uint16_t GetPCRPID() const { return pcrPID; }
    uint16_t GetProgramInfoLength() const { return programInfoLength; }
    const uint8_t* GetProgramInfo() const { return programInfo.data(); }

    const EntryPMT* GetEntryPMT(uint32_t index) const { return static_cast<const EntryPMT*>(GetEntry(index)); }

private:
    bool ParseProgramInfo(const uint8_t* section, uint32_t size);
    bool ParseEntries(const uint8_t* section, uint32_t size);
    void CopyFrom(const TSTablePMT& other);

    uint16_t pmtPID = 0;
    uint16_t pcrPID = 0;
    uint16_t programInfoLength = 0;
    std::array<uint8_t, kMaxProgramInfoLength + 1> programInfo{};
};

}  // namespace SPL_TS
