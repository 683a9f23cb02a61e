/*
 * Parses a program stream map into raw program descriptors and a list of entries, each with its
 * own descriptor loop. ParseSection uses a bit reader for the fields and byte offsets from data
 * for the descriptor loops, so both must advance in step. Each length is checked against the space
 * its enclosing length leaves before any bytes are copied. The length, version and current flag
 * live in the table base, which StoreBaseFields fills through a made-up section header.
 */
#include "parser/containers/ps/PSMap.h"

#include "parser/framework/BitstreamReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace SPL_PS {

namespace {

constexpr uint32_t kInfoOffset = 10;  // start code, length, flags, info length
// Bytes from the start code to the end of the CRC_32 besides the two loops.
constexpr uint32_t kOuterSize = 16;
constexpr uint32_t kEntryHeaderSize = 4;

}  // namespace

PSMap::EntryPSMap::EntryPSMap(const EntryPSMap& other) : SPL_TS::TSTableEntry(other) {
    streamType = other.streamType;
    elementaryStreamId = other.elementaryStreamId;
}

PSMap::EntryPSMap& PSMap::EntryPSMap::operator=(const EntryPSMap& other) {
    if (this != &other) {
        SPL_TS::TSTableEntry::operator=(other);
        streamType = other.streamType;
        elementaryStreamId = other.elementaryStreamId;
    }
    return *this;
}

void PSMap::EntryPSMap::SetDescriptors(const uint8_t* data, uint32_t length) {
    SetDescriptorBytes(data, length);
    SetValid(true);
}

uint32_t PSMap::EntryPSMap::GetSize() const { return GetDescriptors().GetTotalSize() + kEntryHeaderSize; }

PSMap::PSMap(const PSMap& other) : SPL_TS::TSTable(other) { CopyFields(other); }

PSMap& PSMap::operator=(const PSMap& other) {
    if (this != &other) {
        SPL_TS::TSTable::operator=(other);
        CopyFields(other);
    }
    return *this;
}

void PSMap::CopyFields(const PSMap& other) {
    programStreamInfoLength = other.programStreamInfoLength;
    elementaryStreamMapLength = other.elementaryStreamMapLength;
    programStreamDescriptors = other.programStreamDescriptors;
    entries = other.entries;
}

bool PSMap::IsMapStart(const uint8_t* data) {
    return data[0] == 0x00 && data[1] == 0x00 && data[2] == 0x01 && data[3] == kMapStreamId;
}

// The descriptor array keeps its old bytes; only its first programStreamInfoLength bytes have
// meaning.
void PSMap::Reset() {
    entries.clear();
    programStreamInfoLength = 0;
    elementaryStreamMapLength = 0;
    SPL_TS::TSTable::Reset();
}

// Lays the values out where a section header has them. Length 1018 (0x3FA) becomes the bytes 0x03
// and 0xFA, and version 3 with the current flag set becomes 0xC7. The 12 length bits suffice
// because ParseSection rejects lengths above 1018 first.
void PSMap::StoreBaseFields(uint16_t mapLength, uint8_t version, uint8_t currentNext) {
    // The table base takes its fields from a generic section header only.
    const uint8_t header[8] = {kMapStreamId,
                               static_cast<uint8_t>((mapLength >> 8) & 0x0F),
                               static_cast<uint8_t>(mapLength),
                               0xFF,
                               0xFF,
                               static_cast<uint8_t>(0xC0 | ((version & 0x1F) << 1) | (currentNext & 1)),
                               0,
                               0};
    ReadGenericHeader(header, sizeof header);
}

bool PSMap::ParseSection(const uint8_t* data, uint32_t size) {
    // Resetting before the checks means that rejected input also empties the map.
    Reset();
    if (data == nullptr || size < kInfoOffset || !IsMapStart(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    // The reader starts behind the start code; size is at least 10 here, so the subtraction cannot
    // wrap.
    reader.Init(data + 4, static_cast<int32_t>(std::min<uint32_t>(size - 4, INT32_MAX)));
    const uint16_t mapLength = static_cast<uint16_t>(reader.ReadBits(16));
    if (mapLength > kMaxMapLength) {
        return false;
    }
    const uint8_t currentNext = static_cast<uint8_t>(reader.ReadBits(1));
    reader.SkipBits(2);
    const uint8_t version = static_cast<uint8_t>(reader.ReadBits(5));
    // Stored before the remaining checks, so a parse that fails later can leave these base fields
    // set while the map stays invalid.
    StoreBaseFields(mapLength, version, currentNext);
    reader.SkipBits(7);
    if (reader.ReadBits(1) != 1) {
        return false;
    }

    // The test of mapLength against the fixed 10 bytes must come first, or the unsigned
    // subtraction after it would wrap. With mapLength 30, up to 20 bytes of descriptors pass.
    const uint32_t infoLength = reader.ReadBits(16);
    // Both loops lie inside program_stream_map_length, which the fixed fields
    // share; so the descriptors never exceed their 1018-byte array.
    if (mapLength < kFixedFieldsLength || infoLength > uint32_t{mapLength} - kFixedFieldsLength ||
        size < infoLength + kOuterSize) {
        return false;
    }
    programStreamInfoLength = static_cast<uint16_t>(infoLength);
    if (infoLength > 0) {
        std::memcpy(programStreamDescriptors.data(), data + kInfoOffset, infoLength);
        reader.SkipBits(infoLength * 8);
    }

    const uint32_t esMapLength = reader.ReadBits(16);
    // Only what the first loop left is available: mapLength 30 with 6 descriptor bytes leaves 14
    // for the entries.
    if (esMapLength > uint32_t{mapLength} - kFixedFieldsLength - infoLength) {
        return false;
    }
    elementaryStreamMapLength = static_cast<uint16_t>(esMapLength);
    // The 2 is the second loop's length field; with 6 descriptor bytes the first entry starts at
    // offset 18 and its descriptors at 22.
    const uint32_t loopStart = kInfoOffset + infoLength + 2;
    // A rest of fewer than 4 bytes cannot hold an entry header and is ignored.
    for (uint32_t e = 0; e + kEntryHeaderSize <= esMapLength;) {
        const uint8_t streamType = static_cast<uint8_t>(reader.ReadBits(8));
        const uint8_t streamId = static_cast<uint8_t>(reader.ReadBits(8));
        const uint32_t infoN = reader.ReadBits(16);
        // The first test keeps the descriptors inside the loop, the second keeps them and the
        // CRC_32 inside the given bytes. In a 14-byte loop the first entry may carry at most 10.
        if (infoN > esMapLength - (e + kEntryHeaderSize) || size < infoN + infoLength + e + kEntryHeaderSize + kOuterSize) {
            entries.clear();
            return false;
        }
        EntryPSMap entry(streamType, streamId);
        entry.SetDescriptors(data + loopStart + e + kEntryHeaderSize, infoN);
        // The descriptors were taken through the pointer, so the reader has to pass them to reach
        // the next entry header.
        reader.SkipBits(infoN * 8);
        entries.push_back(entry);
        e += kEntryHeaderSize + infoN;
    }
    SetValid(true);
    return true;
}

// Only the first matching entry is extended, even if an elementary_stream_id occurs twice; key2
// plays no part.
bool PSMap::AddEntryDescriptor(uint16_t key1, uint16_t /*key2*/, const SPL::TSDescriptorBase& descriptor,
                               bool toAddedList) {
    for (EntryPSMap& entry : entries) {
        if (entry.GetKey1() == key1) {
            entry.AddDescriptor(descriptor, toAddedList);
            return true;
        }
    }
    return false;
}

}  // namespace SPL_PS
