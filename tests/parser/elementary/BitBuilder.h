#pragma once
// Builds header bytes for the video header tests: a start code followed by
// bit fields, most significant bit first; and the small byte-vector helpers
// those tests share.

#include "parser/framework/BitstreamWriter.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace VideoTest {

struct Field {
    uint64_t value;
    uint8_t bits;
};

// 00 00 01 code, then the fields, padded with zero bits to a whole byte, then
// padBytes zero bytes.
inline std::vector<uint8_t> StartCodeWith(uint8_t code, const std::vector<Field>& fields, size_t padBytes = 0) {
    size_t bits = 0;
    for (const Field& f : fields) bits += f.bits;
    std::vector<uint8_t> bytes(4 + (bits + 7) / 8 + padBytes, 0);
    bytes[2] = 1;
    bytes[3] = code;
    SPL::BitstreamWriter writer(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4));
    for (const Field& f : fields) writer.PutBits(f.value, f.bits);
    return bytes;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The size as the parsers take it.
inline int32_t Size(const std::vector<uint8_t>& bytes) { return static_cast<int32_t>(bytes.size()); }

// The bytes from index from up to index to.
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

}  // namespace VideoTest
