#pragma once
// The program stream map (00 00 01 BC): each elementary stream's stream_type
// and descriptors. program_stream_map_length, program_stream_map_version and
// current_next_indicator are kept in the table base's section_length,
// version_number and current_next_indicator. Its CRC_32 is not checked.

#include "parser/containers/ts/TSTable.h"
#include "parser/containers/ts/TSTableEntry.h"

#include <array>
#include <cstdint>
#include <vector>

namespace SPL_PS {

class PSMap : public SPL_TS::TSTable {
public:
    static constexpr uint8_t kMapStreamId = 0xBC;
    // The largest program_stream_map_length a stream may carry.
    static constexpr uint16_t kMaxMapLength = 1018;
    // Bytes that program_stream_map_length counts besides the two loops:
    // flags and version, the two loop lengths and the CRC_32.
    static constexpr uint16_t kFixedFieldsLength = 10;

    // One elementary stream of the map: stream_type, elementary_stream_id
    // and its descriptors.
    class EntryPSMap : public SPL_TS::TSTableEntry {
    public:
        EntryPSMap() = default;
        EntryPSMap(uint8_t streamType, uint8_t elementaryStreamId)
            : streamType(streamType), elementaryStreamId(elementaryStreamId) {}
        EntryPSMap(const EntryPSMap& other);
        EntryPSMap& operator=(const EntryPSMap& other);
        ~EntryPSMap() override = default;

        // Keeps a copy of the entry's descriptor loop, parses it and marks the
        // entry valid.
        void SetDescriptors(const uint8_t* data, uint32_t length);

        // The byte size of its descriptor list + 4.
        uint32_t GetSize() const override;
        uint16_t GetKey1() const override { return elementaryStreamId; }

        uint8_t GetStreamType() const { return streamType; }
        uint8_t GetElementaryStreamId() const { return elementaryStreamId; }

    private:
        uint8_t streamType = 0;
        uint8_t elementaryStreamId = 0;
    };

    PSMap() = default;
    PSMap(const PSMap& other);
    PSMap& operator=(const PSMap& other);
    ~PSMap() override = default;

    static bool IsMapStart(const uint8_t* data);

    // Empties the entries, sets both loop lengths to 0, clears valid.
    void Reset() override;
    // The map at data, size bytes available. False when
    // program_stream_map_length is above 1018, on a marker bit 0, when the
    // two loops do not fit inside program_stream_map_length, or when a loop
    // and the CRC_32 would leave the bytes given.
    bool ParseSection(const uint8_t* data, uint32_t size) override;
    // Appends a copy of descriptor to the first entry with elementary_stream_id
    // key1; false when there is none.
    bool AddEntryDescriptor(uint16_t key1, uint16_t key2, const SPL::TSDescriptorBase& descriptor,
                            bool toAddedList) override;

    uint16_t GetProgramStreamMapLength() const { return GetSectionLength(); }
    uint8_t GetProgramStreamMapVersion() const { return GetVersionNumber(); }
    uint16_t GetProgramStreamInfoLength() const { return programStreamInfoLength; }
    uint16_t GetElementaryStreamMapLength() const { return elementaryStreamMapLength; }
    // The program-stream descriptors, raw.
    const uint8_t* GetProgramStreamDescriptors() const { return programStreamDescriptors.data(); }
    const std::vector<EntryPSMap>& GetEntries() const { return entries; }

private:
    void CopyFields(const PSMap& other);
    void StoreBaseFields(uint16_t mapLength, uint8_t version, uint8_t currentNext);

    uint16_t programStreamInfoLength = 0;
    uint16_t elementaryStreamMapLength = 0;
    std::array<uint8_t, kMaxMapLength> programStreamDescriptors{};
    std::vector<EntryPSMap> entries;
};

}  // namespace SPL_PS
