/*
 * Extracts object descriptors from complete sections and keeps them for lookup by ES_ID. OnSection
 * checks the section, steps over the SL packet header and hands the body of an update command to
 * the inherited descriptor parser, whose OnObjectDescriptor callback stores what it finds. The
 * descriptors build up from one section to the next, and FindESDescriptor searches them all.
 */
#include "parser/containers/ts/TSSection14496.h"

#include <algorithm>

#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "parser/containers/mpeg4/MPEG4HdrSyncLayer.h"

namespace SPL_TS {

namespace {

constexpr uint32_t kGenericHeaderSize = 8;
constexpr uint32_t kCRCSize = 4;
// A section's total size beyond its section_length: table_id and the
// section_length field.
constexpr uint32_t kSectionHeaderPrefix = 3;

}  // namespace

TSSection14496::TSSection14496(const TSSection14496& other)
    : TSTable(other), SPL_MPEG4::MPEG4DescriptorParser(other) {
    CopyObjectDescriptors(other);
}

TSSection14496& TSSection14496::operator=(const TSSection14496& other) {
    // CopyObjectDescriptors clears the list before reading the source, so self-assignment would
    // lose every descriptor.
    if (this != &other) {
        TSTable::operator=(other);
        CopyObjectDescriptors(other);
    }
    return *this;
}

void TSSection14496::CopyObjectDescriptors(const TSSection14496& other) {
    objectDescriptors.clear();
    for (const std::unique_ptr<SPL_MPEG4::MPEG4DescriptorOD>& od : other.objectDescriptors) {
        objectDescriptors.push_back(std::make_unique<SPL_MPEG4::MPEG4DescriptorOD>(*od));
    }
}

bool TSSection14496::OnSection(const uint8_t* section, uint32_t size,
                               const SPL_MPEG4::MPEG4DescriptorSLConfig& config) {
    Reset();
    if (section == nullptr) {
        return false;
    }
    ReadGenericHeader(section, size);
    if (GetTableId() != kTableId) {
        return false;
    }
    // The section ends at its declared length or at the bytes given, whichever is less. With
    // section_length 40 and size 188, end is 43 and the body is 43 - 4 - 8 = 31 bytes; an end
    // below 12 would make that subtraction wrap.
    const uint32_t end = std::min<uint32_t>(size, GetSectionLength() + kSectionHeaderPrefix);
    if (end < kGenericHeaderSize + kCRCSize) {
        return false;
    }
    const uint8_t* body = section + kGenericHeaderSize;
    const uint32_t bodySize = end - kCRCSize - kGenericHeaderSize;

    // A section holds whole access units: without an access-unit start flag
    // in the configuration, each one starts a unit.
    SPL_MPEG4::MPEG4HdrSyncLayer header;
    header.Parse(body, bodySize, config, 1);
    const uint32_t headerLength = header.GetHeaderLength();
    // Checked before the subtraction below, which would otherwise wrap to a huge commandSize.
    if (headerLength > bodySize) {
        return false;
    }
    const uint8_t* command = body + headerLength;
    const uint32_t commandSize = bodySize - headerLength;
    // An empty body or another command tag skips the parsing but still leaves the section valid.
    if (commandSize != 0 && command[0] == kObjectDescriptorUpdateTag) {
        SPL_MPEG4::MPEG4DescriptorHeader commandHeader;
        if (!commandHeader.Read(command, commandSize)) {
            return false;
        }
        SPL_MPEG4::MPEG4DescriptorParser::Parse(command + commandHeader.headerSize,
                                                commandHeader.GetContentWithin(commandSize));
    }
    SetValid(true);
    return true;
}

void TSSection14496::OnObjectDescriptor(const SPL_MPEG4::MPEG4DescriptorOD& od) {
    for (const std::unique_ptr<SPL_MPEG4::MPEG4DescriptorOD>& stored : objectDescriptors) {
        if (stored->ObjectDescriptorID == od.ObjectDescriptorID) {
            *stored = od;
            return;
        }
    }
    objectDescriptors.push_back(std::make_unique<SPL_MPEG4::MPEG4DescriptorOD>(od));
}

// The result points into a stored object descriptor, so it must not be kept beyond that
// descriptor's life or its replacement by an update.
const SPL_MPEG4::MPEG4DescriptorES* TSSection14496::FindESDescriptor(uint16_t esId) const {
    for (const std::unique_ptr<SPL_MPEG4::MPEG4DescriptorOD>& od : objectDescriptors) {
        if (const SPL_MPEG4::MPEG4DescriptorES* es = od->FindESDescriptor(esId)) {
            return es;
        }
    }
    return nullptr;
}

}  // namespace SPL_TS
