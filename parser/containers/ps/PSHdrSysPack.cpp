/*
 * Reads a system header bit by bit into plain fields and then collects its three-byte stream
 * entries. ParseSection checks length and start code before it touches the object, resets it, and
 * sets the valid flag only after the last entry. A failure after the reset therefore leaves the
 * object invalid, though some fixed fields may already hold new values.
 */
#include "parser/containers/ps/PSHdrSysPack.h"

#include "parser/framework/BitstreamReader.h"

#include <algorithm>
#include <climits>

namespace SPL_PS {

PSHdrSysPack::EntryPSTD::EntryPSTD(const EntryPSTD& other) : SPL_TS::TSTableEntry(other) {
    streamId = other.streamId;
    flags = other.flags;
    bufferSizeBound = other.bufferSizeBound;
}

PSHdrSysPack::EntryPSTD& PSHdrSysPack::EntryPSTD::operator=(const EntryPSTD& other) {
    if (this != &other) {
        SPL_TS::TSTableEntry::operator=(other);
        streamId = other.streamId;
        flags = other.flags;
        bufferSizeBound = other.bufferSizeBound;
    }
    return *this;
}

// The flags and size bound keep their old values here; a successful Parse overwrites both.
void PSHdrSysPack::EntryPSTD::Reset() {
    streamId = 0;
    SPL_TS::TSTableEntry::Reset();
}

void PSHdrSysPack::EntryPSTD::WriteExtra(SPL::BitstreamWriter& /*writer*/) const {}

bool PSHdrSysPack::EntryPSTD::Parse(SPL::BitstreamReader& reader) {
    // Checking all 24 bits first keeps an entry from being built out of bits past the end.
    if (reader.GetBitsLeft() < 24) {
        return false;
    }
    streamId = static_cast<uint8_t>(reader.ReadBits(8));
    if (reader.ReadBits(2) != 3) {
        return false;
    }
    // The scale is kept as a flag bit that selects the unit: a bound of 230 means 235520 bytes
    // with it and 29440 without.
    flags = reader.ReadBits(1) ? kScaleBit : 0;
    bufferSizeBound = static_cast<uint16_t>(reader.ReadBits(13));
    SetValid(true);
    return true;
}

PSHdrSysPack::PSHdrSysPack(const PSHdrSysPack& other) : SPL_TS::TSTable(other) { CopyFields(other); }

PSHdrSysPack& PSHdrSysPack::operator=(const PSHdrSysPack& other) {
    if (this != &other) {
        SPL_TS::TSTable::operator=(other);
        CopyFields(other);
    }
    return *this;
}

void PSHdrSysPack::CopyFields(const PSHdrSysPack& other) {
    headerLength = other.headerLength;
    rateBound = other.rateBound;
    rateBitsPerSecond = other.rateBitsPerSecond;
    audioBound = other.audioBound;
    fixedFlag = other.fixedFlag;
    CSPSFlag = other.CSPSFlag;
    systemAudioLockFlag = other.systemAudioLockFlag;
    systemVideoLockFlag = other.systemVideoLockFlag;
    videoBound = other.videoBound;
    packetRateRestrictionFlag = other.packetRateRestrictionFlag;
    entries = other.entries;
}

// Reads four bytes unchecked, so the caller must have them; ParseSection tests the size first.
bool PSHdrSysPack::IsSystemHeaderStart(const uint8_t* data) {
    return data[0] == 0x00 && data[1] == 0x00 && data[2] == 0x01 && data[3] == kSystemHeaderStartCode;
}

void PSHdrSysPack::Reset() {
    entries.clear();
    SPL_TS::TSTable::Reset();
}

bool PSHdrSysPack::ParseSection(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size < kFixedSize || !IsSystemHeaderStart(data)) {
        return false;
    }
    Reset();
    SPL::BitstreamReader reader(false);
    reader.Init(data, static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)));
    reader.SkipBits(32);
    headerLength = static_cast<uint16_t>(reader.ReadBits(16));
    // The length counts the bytes after its own field, hence the 6 for start code and length. A
    // value of 18 needs 24 bytes: 12 fixed ones and four entries.
    if (size < uint32_t{headerLength} + 6) {
        return false;
    }
    auto marker = [&reader] { return reader.ReadBits(1) == 1; };
    if (!marker()) {
        return false;
    }
    rateBound = reader.ReadBits(22);
    // One unit is 50 bytes, or 400 bits, per second. The largest 22-bit value gives 1677721200,
    // which fits 32 bits.
    rateBitsPerSecond = rateBound * 400;
    if (!marker()) {
        return false;
    }
    audioBound = static_cast<uint8_t>(reader.ReadBits(6));
    fixedFlag = static_cast<uint8_t>(reader.ReadBits(1));
    CSPSFlag = static_cast<uint8_t>(reader.ReadBits(1));
    systemAudioLockFlag = static_cast<uint8_t>(reader.ReadBits(1));
    systemVideoLockFlag = static_cast<uint8_t>(reader.ReadBits(1));
    if (!marker()) {
        return false;
    }
    videoBound = static_cast<uint8_t>(reader.ReadBits(5));
    packetRateRestrictionFlag = static_cast<uint8_t>(reader.ReadBits(1));
    // These 7 bits complete the 12 fixed bytes, so the first entry starts on a byte boundary.
    reader.SkipBits(7);
    // A header that ends with the bytes given has no following start code
    // whose 0 bit would end the entries: the end of the bytes does.
    while (reader.GetBitsLeft() > 0 && reader.PeekBits(1) == 1) {
        EntryPSTD entry;
        if (!entry.Parse(reader)) {
            // Entries already read are dropped too, so a failed parse never leaves a partial list.
            entries.clear();
            return false;
        }
        entries.push_back(entry);
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_PS
