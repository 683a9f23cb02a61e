#pragma once
// The binary form in which a filter mapper keeps a filter's registration
// under its category ("FilterData"): version 2, the merit, and per pin its
// flags, instance count, media types, mediums and category, with every
// GUID and medium stored once in a pool at the end and referred to by its
// offset from the start (0 for none).

#include <cstddef>
#include <vector>

#include "platform/dshow/Sdk.h"

namespace Platform {

// Encodes a registration of version 1 (REGFILTERPINS) or 2 (REGFILTERPINS2).
std::vector<BYTE> EncodeFilterData(const REGFILTER2& registration);

struct FilterDataPin {
    DWORD flags = 0;  // REG_PINFLAG_B_*
    DWORD instances = 0;
    std::vector<std::pair<GUID, GUID>> mediaTypes;  // major type, subtype
    std::vector<REGPINMEDIUM> mediums;
    bool hasCategory = false;
    GUID category{};
};

struct FilterData {
    DWORD version = 0;
    DWORD merit = 0;
    std::vector<FilterDataPin> pins;
};

// Reads what EncodeFilterData (or a system filter mapper) wrote; false,
// with nothing read outside the bytes, for anything malformed.
bool DecodeFilterData(const BYTE* bytes, size_t size, FilterData& decoded);

}  // namespace Platform
