/*
 * Gathers one section from successive fragments and reads the header fields common to long
 * sections. Parse sends a first fragment to StartSection, which sizes the buffer from
 * section_length, and later ones to ContinueSection, which fills the buffer up to the expected
 * size. The pair accumulated and expected carries the state between calls: expected is 0 while the
 * size is unknown, and the section is complete when the two are equal. Parsing the body is a
 * separate step, done by calling ParseSection on the gathered bytes. The CRC functions at the end
 * work on plain bytes and need no table object.
 */
#include "parser/containers/ts/TSTable.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "parser/framework/BitstreamReader.h"

namespace SPL_TS {

namespace {

constexpr uint32_t kSectionHeaderPrefix = 3;  // table_id and section_length
// The largest section a 12-bit section_length describes.
constexpr uint32_t kLargestSection = 0xFFF + kSectionHeaderPrefix;

// Entry i is the CRC register after the byte i, placed in its top 8 bits, has been shifted out.
// For i = 1, 0x01000000 reaches 0x80000000 after seven shifts, and the eighth drops the top bit
// and leaves 0x04C11DB7.
std::array<uint32_t, 256> MakeCRCTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        table[i] = crc;
    }
    return table;
}

const std::array<uint32_t, 256> kCRCTable = MakeCRCTable();

}  // namespace

TSTable::TSTable(const TSTable& other) : SPL::BaseHeaderSimple(other) { CopyFrom(other); }

TSTable& TSTable::operator=(const TSTable& other) {
    if (this != &other) {
        SPL::BaseHeaderSimple::operator=(other);
        CopyFrom(other);
    }
    return *this;
}

// Clear also deletes this table's entries, and none are copied here, so a derived table has to
// append its own copies after this has run.
void TSTable::CopyFrom(const TSTable& other) {
    Clear();
    tableId = other.tableId;
    sectionSyntaxIndicator = other.sectionSyntaxIndicator;
    privateIndicator = other.privateIndicator;
    sectionLength = other.sectionLength;
    tableIdExtension = other.tableIdExtension;
    versionNumber = other.versionNumber;
    currentNextIndicator = other.currentNextIndicator;
    sectionNumber = other.sectionNumber;
    lastSectionNumber = other.lastSectionNumber;
    crc32 = other.crc32;
    expected = other.expected;
    if (other.accumulated != 0) {
        // Room for the rest of a section still being accumulated, so that a
        // continuation into the copy stays inside its buffer (any section
        // while its size is still unknown).
        const uint32_t rest = other.expected != 0 ? other.expected : kLargestSection;
        // EnsureBuffer zeroes accumulated when it allocates, so the count is set after the copy.
        // With 100 of 183 bytes gathered, the copy gets 187 bytes of room.
        EnsureBuffer(std::max(other.accumulated, rest + kSpareBytes));
        std::memcpy(buffer.get(), other.buffer.get(), other.accumulated);
        accumulated = other.accumulated;
    }
    descriptors = other.descriptors;
    addedDescriptors = other.addedDescriptors;
}

bool TSTable::Parse(const uint8_t* data, uint32_t& size, bool start) {
    if (data == nullptr) {
        size = 0;
        return false;
    }
    return start ? StartSection(data, size) : ContinueSection(data, size);
}

bool TSTable::StartSection(const uint8_t* data, uint32_t& size) {
    // Only the generic header, whatever the derived table parses.
    TSTable::ParseSection(data, size);
    if (size < kSectionHeaderPrefix) {
        // The packet ends inside table_id and section_length: the size
        // comes with the next piece.
        EnsureBuffer(kLargestSection + kSpareBytes);
        std::memcpy(buffer.get(), data, size);
        accumulated = size;
        expected = 0;
        return true;
    }
    // A 12-bit field never exceeds it; it bounds the buffer all the same.
    const uint32_t length = sectionLength;
    if (length > kMaxSectionLength) {
        size = 0;
        return false;
    }
    expected = length + kSectionHeaderPrefix;
    EnsureBuffer(expected + kSpareBytes);
    // Bytes behind the section are left to the caller through size: with a section_length of 13
    // and 183 bytes given, 16 are taken.
    const uint32_t taken = std::min(size, expected);
    std::memcpy(buffer.get(), data, taken);
    accumulated = taken;
    size = taken;
    return true;
}

bool TSTable::ContinueSection(const uint8_t* data, uint32_t& size) {
    // A section that is already complete passes this test; it then takes 0 bytes and the call
    // still succeeds.
    if (buffer == nullptr || accumulated == 0 || (expected != 0 && accumulated > expected)) {
        size = 0;
        return false;
    }
    uint32_t headerTaken = 0;
    if (expected == 0) {
        headerTaken = CompleteSizeField(data, size);
        if (expected == 0) {
            size = headerTaken;
            return true;
        }
    }
    const uint32_t left = expected - accumulated;
    // The size field may have used up the first bytes of this fragment, so they are subtracted
    // here and skipped in the source. The other two limits stop the copy at the section's end and
    // at the buffer's end.
    const uint32_t taken = std::min({size - headerTaken, left, capacity - accumulated});
    std::memcpy(buffer.get() + accumulated, data + headerTaken, taken);
    accumulated += taken;
    size = headerTaken + taken;
    return true;
}

// If 02 B0 was kept and the next piece begins with 12, one byte is taken and expected becomes
// 0x012 + 3 = 21. The sectionLength member is not updated here; it keeps what was read from the
// short start until ParseSection runs on the whole section.
uint32_t TSTable::CompleteSizeField(const uint8_t* data, uint32_t size) {
    const uint32_t taken = std::min(size, kSectionHeaderPrefix - std::min(accumulated, kSectionHeaderPrefix));
    if (capacity < kLargestSection) {
        return 0;
    }
    std::memcpy(buffer.get() + accumulated, data, taken);
    accumulated += taken;
    if (accumulated < kSectionHeaderPrefix) {
        return taken;
    }
    expected = (((buffer[1] & 0x0Fu) << 8) | buffer[2]) + kSectionHeaderPrefix;
    return taken;
}

// The expected size stays, so a complete section becomes incomplete again and accepts a
// continuation. Cutting to 0 bytes makes ContinueSection refuse until a new start.
void TSTable::KeepFirstBytes(uint32_t n) { accumulated = std::min(accumulated, n); }

// The buffer itself is kept, so the next section can reuse it if it is large enough.
void TSTable::DropPartialSection() {
    if (accumulated != 0 && !IsComplete()) {
        accumulated = 0;
        expected = 0;
    }
}

bool TSTable::ParseSection(const uint8_t* data, uint32_t size) {
    Reset();
    ReadGenericHeader(data, size);
    SetValid(true);
    return true;
}

// Consumes 64 bits, the 8 bytes before a table's own fields. The length is clamped because the
// reader takes a signed 32-bit size.
void TSTable::ReadGenericHeader(const uint8_t* data, uint32_t size) {
    SPL::BitstreamReader reader(false);
    reader.Init(data, static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)));
    tableId = static_cast<uint8_t>(reader.ReadBits(8));
    sectionSyntaxIndicator = static_cast<uint8_t>(reader.ReadBits(1));
    privateIndicator = static_cast<uint8_t>(reader.ReadBits(1));
    reader.SkipBits(2);
    sectionLength = static_cast<uint16_t>(reader.ReadBits(12));
    tableIdExtension = static_cast<uint16_t>(reader.ReadBits(16));
    reader.SkipBits(2);
    versionNumber = static_cast<uint8_t>(reader.ReadBits(5));
    currentNextIndicator = static_cast<uint8_t>(reader.ReadBits(1));
    sectionNumber = static_cast<uint8_t>(reader.ReadBits(8));
    lastSectionNumber = static_cast<uint8_t>(reader.ReadBits(8));
}

bool TSTable::AddEntryDescriptor(uint16_t key1, uint16_t key2, const SPL::TSDescriptorBase& descriptor,
                                 bool toAddedList) {
    for (const std::unique_ptr<TSTableEntry>& entry : entries) {
        // An entry whose key2 is 0 accepts whatever key2 was asked for. The first match in list
        // order wins, even if a later entry matches both keys exactly.
        if (entry->GetKey1() == key1 && (entry->GetKey2() == key2 || entry->GetKey2() == 0)) {
            entry->AddDescriptor(descriptor, toAddedList);
            return true;
        }
    }
    return false;
}

bool TSTable::HasSameSection(const TSTable& other) const {
    return IsComplete() && other.IsComplete() && accumulated == other.accumulated &&
           std::memcmp(buffer.get(), other.buffer.get(), accumulated) == 0;
}

void TSTable::EnsureBuffer(uint32_t n) {
    if (buffer != nullptr && capacity >= n) {
        return;
    }
    // Pointer and counters are cleared before allocating, so a throwing new leaves an empty but
    // consistent buffer. The expected size is not touched; callers set it themselves.
    buffer.reset();
    accumulated = 0;
    capacity = 0;
    buffer.reset(new uint8_t[n == 0 ? 1 : n]());
    capacity = n;
}

void TSTable::Clear() {
    buffer.reset();
    capacity = 0;
    accumulated = 0;
    expected = 0;
    descriptors.Clear();
    addedDescriptors.Clear();
    entries.clear();
}

uint32_t ComputeSectionCRC(const uint8_t* data, uint32_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; ++i) {
        // The register's top byte, combined with the next data byte, selects the entry. A first
        // byte of 0x00 meets the initial 0xFF and so uses entry 255.
        crc = kCRCTable[((crc >> 24) ^ data[i]) & 0xFFu] ^ (crc << 8);
    }
    return crc;
}

bool CheckSectionCRC(const uint8_t* data, uint32_t length) {
    return data != nullptr && length != 0 && ComputeSectionCRC(data, length) == 0;
}

}  // namespace SPL_TS
