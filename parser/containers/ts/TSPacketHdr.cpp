/*
 * Fills a packet header from raw bytes and manages the adaptation field it points to, which is
 * either an owned heap copy or the caller's object, as ownsAdaptationField records.
 */
#include "parser/containers/ts/TSPacketHdr.h"

namespace SPL_TS {

TSPacketHdr::TSPacketHdr(const TSPacketHdr& other) : SPL::BaseHeaderSimple(other) { CopyFrom(other); }

TSPacketHdr& TSPacketHdr::operator=(const TSPacketHdr& other) {
    // CopyFrom releases the current field first, so self-assignment would delete the very field it
    // is about to copy.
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

bool TSPacketHdr::Parse(const uint8_t* data, uint32_t size) {
    TSAdaptationField field;
    if (!ParseWithField(data, size, &field)) {
        return false;
    }
    // ParseWithField left the pointer on the local field, which dies on return, so an owned copy
    // replaces it.
    if (adaptationField != nullptr) {
        adaptationField = new TSAdaptationField(field);
        ownsAdaptationField = true;
    }
    return true;
}

bool TSPacketHdr::AttachField(const uint8_t* data, uint32_t size, TSAdaptationField* field) {
    // The field lies inside the packet and inside the bytes given.
    const uint32_t available = (size < kPacketSize ? size : kPacketSize) - kHeaderSize;
    if (field == nullptr || !field->Parse(data + kHeaderSize, available)) {
        return false;
    }
    adaptationField = field;
    ownsAdaptationField = false;
    SetValid(true);
    return true;
}

}  // namespace SPL_TS
