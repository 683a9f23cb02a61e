/*
 * Converts a filter registration to and from a flat byte block. The encoder first brings both
 * registration versions to one pin form, sizes the fixed part (header, pins, types, medium
 * offsets), then fills it while a pool hands out offsets for the GUIDs and mediums that are
 * appended last. The decoder walks the same layout and checks each count and offset against the
 * block's size before reading through it. The layout constants are shared, so a change to one side
 * has to be matched in the other.
 */
#include "platform/dshow/FilterData.h"

#include <cstring>

namespace Platform {

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kPinSize = 24;
constexpr size_t kTypeSize = 16;

// Writes the low byte first whatever the machine's byte order; GetDword reads it back the same
// way. The vector must already reach at + 4.
void PutDword(std::vector<BYTE>& out, size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    }
}

DWORD GetDword(const BYTE* bytes, size_t at) {
    return static_cast<DWORD>(bytes[at]) | (static_cast<DWORD>(bytes[at + 1]) << 8) |
           (static_cast<DWORD>(bytes[at + 2]) << 16) | (static_cast<DWORD>(bytes[at + 3]) << 24);
}

// GUIDs and mediums, each stored once, after the fixed part.
class Pool {
public:
    // The base is the size of the fixed part, so the offsets returned count from the start of the
    // whole block and are final before the pool is appended.
    explicit Pool(size_t base) : base_(base) {}
    DWORD Add(const void* entry, size_t size) {
        // Equal bytes share one entry, so two pins with the same major type refer to the same
        // offset. The size is compared first because GUIDs and mediums share the pool.
        for (const Entry& known : entries_) {
            if (known.bytes.size() == size && std::memcmp(known.bytes.data(), entry, size) == 0) {
                return known.offset;
            }
        }
        const auto* begin = static_cast<const BYTE*>(entry);
        entries_.push_back({static_cast<DWORD>(base_ + used_), std::vector<BYTE>(begin, begin + size)});
        used_ += size;
        return entries_.back().offset;
    }
    // A null GUID becomes offset 0, which cannot clash with an entry because the pool starts after
    // the header.
    DWORD AddGuid(const GUID* guid) { return guid == nullptr ? 0 : Add(guid, sizeof(GUID)); }
    void AppendTo(std::vector<BYTE>& out) const {
        for (const Entry& entry : entries_) out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    }

private:
    struct Entry {
        DWORD offset;
        std::vector<BYTE> bytes;
    };
    size_t base_;
    size_t used_ = 0;
    std::vector<Entry> entries_;
};

// One pin in the common form of both registration versions.
struct PinView {
    DWORD flags;
    DWORD instances;
    UINT typeCount;
    const REGPINTYPES* types;
    UINT mediumCount;
    const REGPINMEDIUM* mediums;
    const CLSID* category;
};

std::vector<PinView> Pins(const REGFILTER2& registration) {
    std::vector<PinView> pins;
    // Version 1 pins have separate booleans and no instance count, mediums or category, so those
    // become 0 and null. Any other version number is read through the version 2 fields.
    if (registration.dwVersion == 1) {
        for (ULONG i = 0; i < registration.cPins; ++i) {
            const REGFILTERPINS& pin = registration.rgPins[i];
            DWORD flags = 0;
            if (pin.bZero) flags |= REG_PINFLAG_B_ZERO;
            if (pin.bRendered) flags |= REG_PINFLAG_B_RENDERER;
            if (pin.bMany) flags |= REG_PINFLAG_B_MANY;
            if (pin.bOutput) flags |= REG_PINFLAG_B_OUTPUT;
            pins.push_back({flags, 0, pin.nMediaTypes, pin.lpMediaType, 0, nullptr, nullptr});
        }
    } else {
        for (ULONG i = 0; i < registration.cPins2; ++i) {
            const REGFILTERPINS2& pin = registration.rgPins2[i];
            pins.push_back({pin.dwFlags, pin.cInstances, pin.nMediaTypes, pin.lpMediaType, pin.nMediums,
                            pin.lpMedium, pin.clsPinCategory});
        }
    }
    return pins;
}

// Indexes above 9 run on through the character codes: 10 gives a colon. The decoder does not look
// at this byte.
BYTE Digit(size_t index) { return static_cast<BYTE>('0' + index); }

}  // namespace

std::vector<BYTE> EncodeFilterData(const REGFILTER2& registration) {
    const std::vector<PinView> pins = Pins(registration);
    // The fixed part must be measured before the first offset is handed out. One pin with one type
    // and one medium takes 16 + 24 + 16 + 4 = 60 bytes, so the first pool entry lies at offset 60
    // and, if it is a GUID, the next at 76.
    size_t fixed = kHeaderSize;
    for (const PinView& pin : pins) {
        fixed += kPinSize + kTypeSize * pin.typeCount + 4 * pin.mediumCount;
    }
    // The zero fill supplies the fields that are not written below: the last four header bytes and
    // bytes 4 to 7 of each type entry.
    std::vector<BYTE> out(fixed, 0);
    Pool pool(fixed);
    PutDword(out, 0, 2);
    PutDword(out, 4, registration.dwMerit);
    PutDword(out, 8, static_cast<DWORD>(pins.size()));
    size_t at = kHeaderSize;
    for (size_t p = 0; p < pins.size(); ++p) {
        const PinView& pin = pins[p];
        out[at] = Digit(p);
        out[at + 1] = 'p';
        out[at + 2] = 'i';
        out[at + 3] = '3';
        PutDword(out, at + 4, pin.flags);
        PutDword(out, at + 8, pin.instances);
        PutDword(out, at + 12, pin.typeCount);
        PutDword(out, at + 16, pin.mediumCount);
        PutDword(out, at + 20, pool.AddGuid(pin.category));
        at += kPinSize;
        for (UINT t = 0; t < pin.typeCount; ++t) {
            out[at] = Digit(t);
            out[at + 1] = 't';
            out[at + 2] = 'y';
            out[at + 3] = '3';
            PutDword(out, at + 8, pool.AddGuid(pin.types[t].clsMajorType));
            PutDword(out, at + 12, pool.AddGuid(pin.types[t].clsMinorType));
            at += kTypeSize;
        }
        for (UINT m = 0; m < pin.mediumCount; ++m) {
            PutDword(out, at, pool.Add(&pin.mediums[m], sizeof(REGPINMEDIUM)));
            at += 4;
        }
    }
    // Appending in the order of Add makes the real positions match the offsets already written.
    pool.AppendTo(out);
    return out;
}

// On failure the output may hold the version, the merit and the pins read so far, so use it only
// when the result is true.
bool DecodeFilterData(const BYTE* bytes, size_t size, FilterData& decoded) {
    decoded = FilterData{};
    if (bytes == nullptr || size < kHeaderSize) {
        return false;
    }
    auto guidAt = [&](DWORD offset, GUID& guid) {
        if (offset == 0) {
            guid = GUID_NULL;
            return true;
        }
        // The first test keeps size - offset from wrapping below zero. With 100 bytes, offset 90
        // leaves 10, too few for a GUID.
        if (offset > size || size - offset < sizeof(GUID)) {
            return false;
        }
        std::memcpy(&guid, bytes + offset, sizeof(GUID));
        return true;
    };
    decoded.version = GetDword(bytes, 0);
    decoded.merit = GetDword(bytes, 4);
    const DWORD pinCount = GetDword(bytes, 8);
    // Dividing the room left, rather than multiplying the count, keeps a huge count from
    // overflowing the check.
    if (decoded.version != 2 || pinCount > (size - kHeaderSize) / kPinSize) {
        return false;
    }
    size_t at = kHeaderSize;
    for (DWORD p = 0; p < pinCount; ++p) {
        // The pin count check covered bare pin records; types and mediums of earlier pins use up
        // room as well, so each pin is checked again. The steps below never move at past size, so
        // the subtraction cannot wrap.
        if (size - at < kPinSize || bytes[at + 1] != 'p' || bytes[at + 2] != 'i' || bytes[at + 3] != '3') {
            return false;
        }
        FilterDataPin pin;
        pin.flags = GetDword(bytes, at + 4);
        pin.instances = GetDword(bytes, at + 8);
        const DWORD typeCount = GetDword(bytes, at + 12);
        const DWORD mediumCount = GetDword(bytes, at + 16);
        const DWORD categoryOffset = GetDword(bytes, at + 20);
        pin.hasCategory = categoryOffset != 0;
        if (!guidAt(categoryOffset, pin.category)) {
            return false;
        }
        at += kPinSize;
        if (typeCount > (size - at) / kTypeSize) {
            return false;
        }
        for (DWORD t = 0; t < typeCount; ++t) {
            if (bytes[at + 1] != 't' || bytes[at + 2] != 'y' || bytes[at + 3] != '3') {
                return false;
            }
            std::pair<GUID, GUID> type;
            if (!guidAt(GetDword(bytes, at + 8), type.first) || !guidAt(GetDword(bytes, at + 12), type.second)) {
                return false;
            }
            pin.mediaTypes.push_back(type);
            at += kTypeSize;
        }
        if (mediumCount > (size - at) / 4) {
            return false;
        }
        for (DWORD m = 0; m < mediumCount; ++m) {
            const DWORD offset = GetDword(bytes, at);
            // Unlike a GUID, a medium has no "none" form, so offset 0 is an error here.
            if (offset == 0 || offset > size || size - offset < sizeof(REGPINMEDIUM)) {
                return false;
            }
            REGPINMEDIUM medium;
            std::memcpy(&medium, bytes + offset, sizeof medium);
            pin.mediums.push_back(medium);
            at += 4;
        }
        decoded.pins.push_back(std::move(pin));
    }
    return true;
}

}  // namespace Platform
