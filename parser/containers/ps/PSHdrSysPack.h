#pragma once
// The system header (00 00 01 BB) of an MPEG-2 program stream, the same in
// MPEG-1 system streams: rate and buffer bounds of the whole stream and one
// P-STD entry per elementary stream. It reuses the table base for its entry
// list's type but none of the base's section fields.

#include "parser/containers/ts/TSTable.h"
#include "parser/containers/ts/TSTableEntry.h"

#include <cstdint>
#include <vector>

namespace SPL {
class BitstreamReader;
}

namespace SPL_PS {

class PSHdrSysPack : public SPL_TS::TSTable {
public:
    static constexpr uint8_t kSystemHeaderStartCode = 0xBB;
    // Start code, header_length and the fixed fields up to the first entry.
    static constexpr uint32_t kFixedSize = 12;

    // One P-STD entry: stream_id, buffer bound scale and size bound.
    class EntryPSTD : public SPL_TS::TSTableEntry {
    public:
        static constexpr uint8_t kScaleBit = 0x04;

        EntryPSTD() = default;
        EntryPSTD(const EntryPSTD& other);
        EntryPSTD& operator=(const EntryPSTD& other);
        ~EntryPSTD() override = default;

        // stream_id 0, then the base's reset.
        void Reset() override;
        void WriteExtra(SPL::BitstreamWriter& writer) const override;
        uint32_t GetSize() const override { return 3; }
        uint16_t GetKey1() const override { return streamId; }

        // Reads the 24 bits of one entry; false when fewer are left or the
        // two '11' bits are not set.
        bool Parse(SPL::BitstreamReader& reader);

        uint8_t GetStreamId() const { return streamId; }
        uint8_t GetFlags() const { return flags; }
        uint8_t GetBufferBoundScale() const { return (flags & kScaleBit) != 0 ? 1 : 0; }
        uint16_t GetBufferSizeBound() const { return bufferSizeBound; }
        // The bound in bytes: units of 1024 with the scale bit, else 128.
        uint32_t GetBufferSizeBytes() const { return uint32_t{bufferSizeBound} * (GetBufferBoundScale() ? 1024 : 128); }

    private:
        uint8_t streamId = 0;
        uint8_t flags = 0;
        uint16_t bufferSizeBound = 0;
    };

    PSHdrSysPack() = default;
    PSHdrSysPack(const PSHdrSysPack& other);
    PSHdrSysPack& operator=(const PSHdrSysPack& other);
    ~PSHdrSysPack() override = default;

    static bool IsSystemHeaderStart(const uint8_t* data);

    // Empties the entry sequence and clears the valid flag.
    void Reset() override;
    // The header at data, size bytes available. False when fewer bytes are
    // given than header_length + 6, on a marker bit 0 or on a bad entry.
    // Entries are read while the next bit is 1, so the 0 bit that begins the
    // following start code ends them, as does the end of the bytes given.
    bool ParseSection(const uint8_t* data, uint32_t size) override;

    uint16_t GetHeaderLength() const { return headerLength; }
    // In units of 50 bytes per second.
    uint32_t GetRateBound() const { return rateBound; }
    uint32_t GetRateBitsPerSecond() const { return rateBitsPerSecond; }
    uint8_t GetAudioBound() const { return audioBound; }
    uint8_t GetFixedFlag() const { return fixedFlag; }
    uint8_t GetCSPSFlag() const { return CSPSFlag; }
    uint8_t GetSystemAudioLockFlag() const { return systemAudioLockFlag; }
    uint8_t GetSystemVideoLockFlag() const { return systemVideoLockFlag; }
    uint8_t GetVideoBound() const { return videoBound; }
    uint8_t GetPacketRateRestrictionFlag() const { return packetRateRestrictionFlag; }
    const std::vector<EntryPSTD>& GetEntries() const { return entries; }

private:
    void CopyFields(const PSHdrSysPack& other);

    uint16_t headerLength = 0;
    uint32_t rateBound = 0;
    uint32_t rateBitsPerSecond = 0;
    uint8_t audioBound = 0;
    uint8_t fixedFlag = 0;
    uint8_t CSPSFlag = 0;
    uint8_t systemAudioLockFlag = 0;
    uint8_t systemVideoLockFlag = 0;
    uint8_t videoBound = 0;
    uint8_t packetRateRestrictionFlag = 0;
    std::vector<EntryPSTD> entries;
};

}  // namespace SPL_PS
