// The navigation parser's read cache: what it copies, where the next kept
// piece starts, and which piece goes when it is full.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "navigation/NavReadCache.h"

namespace {

using DMX::NavReadCache;

// Byte i holds (first + i) mod 256, so one copied byte shows which piece served a read and from
// what offset.
std::vector<uint8_t> Bytes(size_t size, uint8_t first) {
    std::vector<uint8_t> out(size);
    std::iota(out.begin(), out.end(), first);
    return out;
}

TEST(NavReadCacheTest, CopiesFromThePieceHoldingThePositionAsFarAsItGoes) {
    NavReadCache cache;
    const std::vector<uint8_t> a = Bytes(1000, 0);
    const std::vector<uint8_t> b = Bytes(3000, 7);
    // This piece covers 10000 to 10999 and the next 10500 to 13499, so positions 10500 to 10999
    // lie in both.
    cache.Keep(10000, a.data(), 1000);
    cache.Keep(10500, b.data(), 3000);
    struct Case {
        int64_t position;
        uint32_t length;
        uint32_t copied;
        uint8_t first;
    };
    // Where two pieces hold the position, the one that holds more serves.
    for (const Case c : {Case{10000, 100, 100, 0}, Case{10600, 5000, 2900, 7 + 100}, Case{10999, 10, 10, (7 + 499) & 0xFF},
                         Case{9999, 10, 0, 0}, Case{13500, 10, 0, 0}, Case{-1, 10, 0, 0}}) {
        std::vector<uint8_t> target(c.length, 0xEE);
        // At 10600 the second piece has 3000 - 100 = 2900 bytes left against 400 in the first, so
        // 2900 of the 5000 asked for arrive. 13500 is one past the last byte held and copies
        // nothing.
        EXPECT_EQ(cache.Copy(c.position, target.data(), c.length), c.copied) << c.position;
        if (c.copied > 0) {
            EXPECT_EQ(target[0], c.first) << c.position;
        }
    }
    // The answer is the nearest start strictly after the position, or the given limit when no
    // piece starts later.
    EXPECT_EQ(cache.NextStart(9000, 20000), 10000);
    EXPECT_EQ(cache.NextStart(10000, 20000), 10500);
    EXPECT_EQ(cache.NextStart(10500, 20000), 20000);
    cache.Clear();
    std::vector<uint8_t> target(10);
    EXPECT_EQ(cache.Copy(10000, target.data(), 10), 0u);
}

TEST(NavReadCacheTest, AFullCacheReplacesItsOldestPieceAndKeepsAtMostOneRead) {
    NavReadCache cache;
    const std::vector<uint8_t> big = Bytes(NavReadCache::kLargestPiece + 100, 0);
    // The bound is inclusive, so one piece more than the cache holds goes in and the piece at
    // position 0 has to give way.
    for (size_t i = 0; i <= NavReadCache::kPieces; ++i) {
        cache.Keep(static_cast<int64_t>(i) * 0x100000, big.data(), static_cast<uint32_t>(big.size()));
    }
    std::vector<uint8_t> target(big.size());
    EXPECT_EQ(cache.Copy(0, target.data(), 10), 0u);
    // The piece was offered with 100 bytes more than the limit; its head is kept and the excess
    // dropped.
    EXPECT_EQ(cache.Copy(0x100000, target.data(), static_cast<uint32_t>(target.size())), NavReadCache::kLargestPiece);
    EXPECT_EQ(cache.Copy(static_cast<int64_t>(NavReadCache::kPieces) * 0x100000, target.data(), 10), 10u);
}

}  // namespace
