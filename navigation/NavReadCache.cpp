/*
 * Serves repeated reads from a ring of recently read byte ranges. Keep fills the slot at next_ and
 * steps on, Copy answers from a single piece, and NextStart tells where the next kept range begins
 * after a gap.
 */
#include "navigation/NavReadCache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace DMX {

void NavReadCache::Clear() {
    for (Piece& piece : pieces_) {
        piece.position = -1;
        piece.bytes.clear();
    }
    next_ = 0;
}

uint32_t NavReadCache::Copy(int64_t position, uint8_t* target, uint32_t length) const {
    if (position < 0 || length == 0) return 0;
    uint32_t best = 0;
    const Piece* from = nullptr;
    for (const Piece& piece : pieces_) {
        if (piece.position < 0 || position < piece.position) continue;
        const int64_t offset = position - piece.position;
        if (offset >= static_cast<int64_t>(piece.bytes.size())) continue;
        const auto held = static_cast<uint32_t>(
            std::min<int64_t>(static_cast<int64_t>(piece.bytes.size()) - offset, length));
        // Pieces may overlap, so the one reaching furthest from position wins. With 200-byte
        // pieces at 0 and 100, position 150 has 50 bytes in the first and 150 in the second.
        if (held > best) {
            best = held;
            from = &piece;
        }
    }
    if (from != nullptr) std::memcpy(target, from->bytes.data() + (position - from->position), best);
    return best;
}

int64_t NavReadCache::NextStart(int64_t position, int64_t end) const {
    int64_t first = end;
    for (const Piece& piece : pieces_) {
        if (piece.position > position && piece.position < first) first = piece.position;
    }
    return first;
}

void NavReadCache::Keep(int64_t position, const uint8_t* bytes, uint32_t length) {
    if (position < 0 || length == 0) return;
    length = std::min(length, kLargestPiece);
    Piece& piece = pieces_[next_];
    next_ = (next_ + 1) % kPieces;
    try {
        piece.bytes.assign(bytes, bytes + length);
        piece.position = position;
    } catch (const std::bad_alloc&) {
        // A failed assign leaves the vector's contents unspecified, so the slot is emptied rather
        // than left under its old position.
        piece.position = -1;
        piece.bytes.clear();
    }
}

}  // namespace DMX
