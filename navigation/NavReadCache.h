#pragma once
// The bytes of the navigation parser's recent reads, so that a scan pass
// starting inside bytes an earlier pass has just read takes them from
// memory instead of reading them from the source again. Sixteen pieces of
// at most 64 KiB, the oldest replaced first. Bytes a source has once
// delivered do not change (a growing source only appends), so a kept piece
// stays right until Clear.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace DMX {

class NavReadCache {
public:
    static constexpr size_t kPieces = 16;
    static constexpr uint32_t kLargestPiece = 0x10000;

    void Clear();
    // Copies the kept bytes from position on into target, at most length:
    // the count copied (0 when no piece holds position).
    uint32_t Copy(int64_t position, uint8_t* target, uint32_t length) const;
    // The first position in (position, end) where a kept piece starts;
    // end when none does.
    int64_t NextStart(int64_t position, int64_t end) const;
    // Keeps the bytes read at position (at most the largest piece's worth);
    // without memory for it nothing is kept.
    void Keep(int64_t position, const uint8_t* bytes, uint32_t length);

private:
    struct Piece {
        int64_t position = -1;
        std::vector<uint8_t> bytes;
    };
    std::array<Piece, kPieces> pieces_;
    size_t next_ = 0;
};

}  // namespace DMX
