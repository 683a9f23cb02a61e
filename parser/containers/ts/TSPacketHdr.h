#pragma once
// The 4-byte header of a transport packet and its adaptation field. The
// header is always read as a 188-byte packet from the sync byte; the packet
// size is only the stride the parse loop moves by (188, 192 or 204).

#include <cstdint>

#include "parser/containers/ts/TSAdaptationField.h"
#include "parser/framework/BaseHeader.h"

namespace SPL_TS {

enum E_PIDClass : uint32_t {
    PIDClass_PAT = 0,        // 0x0000
    PIDClass_CAT = 1,        // 0x0001
    PIDClass_Reserved = 7,   // any other PID below 0x0010
    PIDClass_Ordinary = 8,   // elementary streams, PMTs, ...
    PIDClass_Null = 9,       // 0x1FFF
};

class TSPacketHdr final : public SPL::BaseHeaderSimple {
public:
    static constexpr uint8_t kSyncByte = 0x47;
    static constexpr uint32_t kPacketSize = 188;
    static constexpr uint32_t kHeaderSize = 4;
    static constexpr uint16_t kNullPID = 0x1FFF;

    TSPacketHdr() = default;
    // Deep for the adaptation field: the copy owns a copy of it.
    TSPacketHdr(const TSPacketHdr& other);
    TSPacketHdr& operator=(const TSPacketHdr& other);
    ~TSPacketHdr() override;

    static bool IsSyncByte(const uint8_t* data) { return data[0] == kSyncByte; }

    // Releases the adaptation field, then clears valid.
    void Reset() override {
        ReleaseAdaptationField();
        SPL::BaseHeaderSimple::Reset();
    }
    virtual void ReleaseAdaptationField() {
        if (ownsAdaptationField) {
            delete adaptationField;
        }
        adaptationField = nullptr;
        ownsAdaptationField = false;
    }
    // The header at data (the sync byte), size bytes available. An adaptation
    // field is parsed and kept as an owned copy. Fails without a sync byte,
    // with fewer than 4 bytes, or with an adaptation field that is invalid or
    // does not fit the packet and the bytes given.
    virtual bool Parse(const uint8_t* data, uint32_t size);
    // The same, but the adaptation field is parsed into the caller's object,
    // which is attached without ownership. Inline: the parse loop reads
    // every packet header through it.
    bool ParseWithField(const uint8_t* data, uint32_t size, TSAdaptationField* field) {
        if (!ParseFixedPart(data, size)) {
            return false;
        }
        const uint8_t control = GetAdaptationFieldControl();
        if (control == 2 || control == 3) {
            return AttachField(data, size, field);
        }
        SetValid(true);
        return true;
    }

    // adaptation_field_control 2 or 3 with a valid field attached.
    bool HasAdaptationField() const {
        const uint8_t control = GetAdaptationFieldControl();
        return (control == 2 || control == 3) && adaptationField != nullptr && adaptationField->IsValid();
    }
    // adaptation_field_control 1 or 3.
    bool HasPayload() const {
        const uint8_t control = GetAdaptationFieldControl();
        return control == 1 || control == 3;
    }
    // 4, or 5 + adaptation_field_length with a field attached.
    uint8_t GetHeaderSize() const {
        const uint8_t control = GetAdaptationFieldControl();
        if (control == 0 || control == 1 || adaptationField == nullptr) {
            return kHeaderSize;
        }
        return static_cast<uint8_t>(kHeaderSize + 1 + adaptationField->GetLength());
    }
    // 188 - header size, whatever the packet size.
    uint8_t GetPayloadSize() const { return static_cast<uint8_t>(kPacketSize - GetHeaderSize()); }
    E_PIDClass GetPIDClass() const {
        const uint16_t pid = GetPID();
        if (pid == 0x0000) {
            return PIDClass_PAT;
        }
        if (pid == 0x0001) {
            return PIDClass_CAT;
        }
        if (pid == kNullPID) {
            return PIDClass_Null;
        }
        return pid < 0x0010 ? PIDClass_Reserved : PIDClass_Ordinary;
    }

    uint16_t GetPID() const { return static_cast<uint16_t>(bytes12 & 0x1FFF); }
    bool GetTransportErrorIndicator() const { return (bytes12 & 0x8000) != 0; }
    bool IsPayloadUnitStart() const { return (bytes12 & 0x4000) != 0; }
    bool GetTransportPriority() const { return (bytes12 & 0x2000) != 0; }
    uint8_t GetScramblingControl() const { return static_cast<uint8_t>(byte3 >> 6); }
    uint8_t GetAdaptationFieldControl() const { return static_cast<uint8_t>((byte3 >> 4) & 0x03); }
    uint8_t GetContinuityCounter() const { return static_cast<uint8_t>(byte3 & 0x0F); }
    const TSAdaptationField* GetAdaptationField() const { return adaptationField; }

    uint32_t GetPacketSize() const { return packetSize; }
    void SetPacketSize(uint8_t size) { packetSize = size; }

private:
    bool ParseFixedPart(const uint8_t* data, uint32_t size) {
        Reset();
        if (data == nullptr || size < kHeaderSize || !IsSyncByte(data)) {
            return false;
        }
        bytes12 = static_cast<uint16_t>((data[1] << 8) | data[2]);
        byte3 = data[3];
        return true;
    }
    // The adaptation field behind a parsed fixed part, into field; valid
    // when it parses.
    bool AttachField(const uint8_t* data, uint32_t size, TSAdaptationField* field);
    void CopyFrom(const TSPacketHdr& other);

    TSAdaptationField* adaptationField = nullptr;
    uint8_t packetSize = kPacketSize;
    uint16_t bytes12 = 0;
    uint8_t byte3 = 0;
    bool ownsAdaptationField = false;
};

}  // namespace SPL_TS
