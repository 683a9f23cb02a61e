#include "parser/containers/ts/TSPacketHdr.h"

namespace SPL_TS {

TSPacketHdr::TSPacketHdr(const TSPacketHdr& other) : SPL::BaseHeaderSimple(other) { CopyFrom(other); }

TSPacketHdr& TSPacketHdr::operator=(const TSPacketHdr& other) {
    if (this != &other) {
        SPL::BaseHeaderSimple::operator=(other);
        CopyFrom(other);
    }
    return *this;
}

TSPacketHdr::~TSPacketHdr() { TSPacketHdr::ReleaseAdaptationField(); }

void TSPacketHdr::CopyFrom(const TSPacketHdr& other) {
    ReleaseAdaptationField();
    packetSize = other.packetSize;
    bytes12 = other.bytes12;
    byte3 = other.byte3;
    if (other.adaptationField != nullptr) {
        adaptationField = new TSAdaptationField(*other.adaptationField);
        ownsAdaptationField = true;
    }
}

void TSPacketHdr::Reset() {
    ReleaseAdaptationField();
    SPL::BaseHeaderSimple::Reset();
}

void TSPacketHdr::ReleaseAdaptationField() {
    if (ownsAdaptationField) {
        delete adaptationField;
    }
    adaptationField = nullptr;
    ownsAdaptationField = false;
}

bool TSPacketHdr::ParseFixedPart(const uint8_t* data, uint32_t size) {
    Reset();
    if (data == nullptr || size < kHeaderSize || !IsSyncByte(data)) {
        return false;
    }
    bytes12 = static_cast<uint16_t>((data[1] << 8) | data[2]);
    byte3 = data[3];
    return true;
}

bool TSPacketHdr::Parse(const uint8_t* data, uint32_t size) {
    TSAdaptationField field;
    if (!ParseWithField(data, size, &field)) {
        return false;
    }
    if (adaptationField != nullptr) {
        adaptationField = new TSAdaptationField(field);
        ownsAdaptationField = true;
    }
    return true;
}

bool TSPacketHdr::ParseWithField(const uint8_t* data, uint32_t size, TSAdaptationField* field) {
    if (!ParseFixedPart(data, size)) {
        return false;
    }
    const uint8_t control = GetAdaptationFieldControl();
    if (control == 2 || control == 3) {
        // The field lies inside the packet and inside the bytes given.
        const uint32_t available = (size < kPacketSize ? size : kPacketSize) - kHeaderSize;
        if (field == nullptr || !field->Parse(data + kHeaderSize, available)) {
            return false;
        }
        adaptationField = field;
        ownsAdaptationField = false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_TS
