/*
 * Tests how the parser base class walks through a buffer in search of sync positions. A small
 * subclass supplies the sync test, while the base class decides which offsets are tested, where
 * the search resumes after a hit and where it stops. After SetBuffer, FindNext is called until it
 * returns null; Skip and StartSearchAt move the position between searches. The stop position
 * matters as much as the hits, because it marks the first byte that still has to be searched with
 * more input.
 */
#include "parser/framework/BaseParserSimple.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Syncs on 0x47. Its test reads the last byte the minimum remaining allows,
// so a scan that tests a position too close to the end reads past an
// exact-size buffer, which the address sanitizer reports.
class ByteSyncParser : public SPL::BaseParserSimple {
public:
    ByteSyncParser(uint32_t step, uint32_t minimumRemaining)
        : SPL::BaseParserSimple(step, minimumRemaining), reach_(minimumRemaining) {}

    bool IsSync(const uint8_t* p) override {
        // The volatile sum keeps the compiler from dropping a read whose value is not needed.
        sink_ = static_cast<uint8_t>(sink_ + p[reach_]);
        return p[0] == 0x47;
    }

private:
    uint32_t reach_;
    volatile uint8_t sink_ = 0;
};

// An exact-size heap copy of bytes with 0x47 at the given offsets.
std::unique_ptr<uint8_t[]> Buffer(size_t size, std::vector<int> syncs) {
    // The parentheses set all bytes to zero, so 0x47 stands only at the given offsets.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]());
    for (int offset : syncs) {
        bytes[static_cast<size_t>(offset)] = 0x47;
    }
    return bytes;
}

// One buffer and the expected result: the offsets of all hits, and the position once the search
// has failed.
struct ScanCase {
    const char* name;
    uint32_t step;
    uint32_t minimumRemaining;
    int size;
    std::vector<int> syncs;
    bool endOfInput;
    std::vector<int> hits;
    int positionAfter;
};

TEST(BaseParserSimpleTest, FindNextReportsSyncsWithMoreThanMinimumRemainingBehind) {
    // An offset is tested while more than the minimum remains from it on: with 20 bytes and a
    // minimum of 4 the last one is 15, and the search stops at 16. After a hit it resumes one step
    // further, so with step 4 a hit at 0 hides a sync at 2. At the end of the input the minimum no
    // longer applies, and a step beyond the end is cut to the size, as with 10 + 4 in 12 bytes.
    const ScanCase cases[] = {
        {"empty buffer", 1, 4, 0, {}, false, {}, 0},
        {"exactly minimum remaining is not searched", 1, 4, 4, {0}, false, {}, 0},
        {"one more is tested at offset 0 only", 1, 4, 5, {0, 1}, false, {0}, 1},
        {"one more, sync at offset 1 only", 1, 4, 5, {1}, false, {}, 1},
        {"last tested offset", 1, 4, 20, {15, 16}, false, {15}, 16},
        {"syncs closer than step: the second is not reported", 4, 10, 40, {0, 2, 4}, false, {0, 4}, 30},
        {"search resumes at hit plus step", 2, 3, 12, {0, 1, 2, 3}, false, {0, 2}, 9},
        {"no sync stops at size minus minimum remaining", 1, 6, 30, {}, false, {}, 24},
        {"end of input tests the last bytes", 1, 4, 10, {5, 7, 9}, true, {5, 7, 9}, 10},
        {"end of input, short buffer", 1, 204, 3, {0, 2}, true, {0, 2}, 3},
        {"end of input with a step past the end", 4, 10, 12, {10}, true, {10}, 12},
        {"end of input without syncs", 1, 4, 10, {}, true, {}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = Buffer(static_cast<size_t>(c.size), c.syncs);
        ByteSyncParser parser(c.step, c.minimumRemaining);
        parser.SetEndOfInput(c.endOfInput);
        parser.SetBuffer(bytes.get(), c.size);
        std::vector<int> hits;
        while (const uint8_t* hit = parser.FindNext()) {
            hits.push_back(static_cast<int>(hit - bytes.get()));
            // The available bytes count from the start of the hit, although the position has
            // already moved on by the step.
            EXPECT_EQ(parser.GetAvailable(), c.size - hits.back());
            EXPECT_EQ(parser.GetLength(), parser.GetAvailable());
            EXPECT_LE(parser.GetPosition(), c.size);
        }
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(parser.GetPosition(), c.positionAfter);
        // A search that has failed once must fail again without moving the position.
        EXPECT_EQ(parser.FindNext(), nullptr);
        EXPECT_EQ(parser.GetPosition(), c.positionAfter);
    }
}

TEST(BaseParserSimpleTest, StartSearchAtPassesTheBytesBeforeItButNeverThePlaceAFailedSearchStops) {
    struct StartCase {
        const char* name;
        int size;
        std::vector<int> syncs;
        uint32_t start;
        std::vector<int> hits;
        int positionAfter;
    };
    // step 1, minimum remaining 4: a failed search stops at size - 4.
    const StartCase cases[] = {
        {"at the buffer start", 20, {3, 9}, 0, {3, 9}, 16},
        {"on a sync", 20, {3, 9}, 9, {9}, 16},
        {"between syncs", 20, {3, 9}, 4, {9}, 16},
        {"the last tested offset", 20, {16}, 15, {}, 16},
        {"past the last tested offset", 20, {}, 18, {}, 16},
        {"past the buffer end", 20, {}, 40, {}, 16},
        {"buffer of minimum remaining only", 4, {}, 3, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = Buffer(static_cast<size_t>(c.size), c.syncs);
        ByteSyncParser parser(1, 4);
        parser.SetBuffer(bytes.get(), c.size);
        parser.StartSearchAt(c.start);
        std::vector<int> hits;
        while (const uint8_t* hit = parser.FindNext()) {
            hits.push_back(static_cast<int>(hit - bytes.get()));
        }
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(parser.GetPosition(), c.positionAfter);
    }
}

TEST(BaseParserSimpleTest, SkipToTheEndAfterAHitEndsTheSearch) {
    auto bytes = Buffer(50, {10, 30});
    ByteSyncParser parser(1, 4);
    parser.SetBuffer(bytes.get(), 50);
    ASSERT_EQ(parser.FindNext(), bytes.get() + 10);
    EXPECT_EQ(parser.GetAvailable(), 40);
    EXPECT_EQ(parser.GetRemaining(), 39);
    // The available count and Skip both start from the hit, so 10 + 40 lands exactly on the end.
    // The remaining count starts from the position, which is already at 11, and is therefore one
    // less.
    parser.Skip(parser.GetAvailable());
    EXPECT_EQ(parser.GetPosition(), 50);
    EXPECT_EQ(parser.GetRemaining(), 0);
    EXPECT_EQ(parser.FindNext(), nullptr);
}

TEST(BaseParserSimpleTest, SkipCountsFromTheHeaderStartAndStaysInTheBuffer) {
    struct Case {
        const char* name;
        int n;
        int position;
    };
    // With step 4 the position after the hit at 10 is 14. Skip goes back to the hit before it
    // adds, so 7 leads to 17 and not to 21. Both ends of the buffer limit the result.
    const Case cases[] = {
        {"inside", 7, 17},
        {"more than remains stops at the end", 1000, 50},
        {"zero returns to the header start", 0, 10},
        {"negative never goes before the buffer", -30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = Buffer(50, {10});
        ByteSyncParser parser(4, 4);
        parser.SetBuffer(bytes.get(), 50);
        ASSERT_EQ(parser.FindNext(), bytes.get() + 10);
        parser.Skip(c.n);
        EXPECT_EQ(parser.GetPosition(), c.position);
    }
}

TEST(BaseParserSimpleTest, SkipBeforeAnyHitNeverWrapsBelowTheStart) {
    auto bytes = Buffer(50, {});
    ByteSyncParser parser(4, 4);
    parser.SetBuffer(bytes.get(), 50);
    // Without a hit there is no header to count from, and the position minus the step would be
    // negative. The count starts at 0 instead, so 2 leads to 2.
    parser.Skip(2);
    EXPECT_EQ(parser.GetPosition(), 2);
    // The header start would be 2 - 4: it is the buffer start instead.
    parser.Skip(1);
    EXPECT_EQ(parser.GetPosition(), 1);
    EXPECT_EQ(parser.GetAvailable(), 50);
    parser.Skip(-1);
    EXPECT_EQ(parser.GetPosition(), 0);
}

TEST(BaseParserSimpleTest, ResetForgetsTheBuffer) {
    auto bytes = Buffer(50, {10});
    ByteSyncParser parser(1, 4);
    parser.SetEndOfInput(true);
    parser.SetBuffer(bytes.get(), 50);
    parser.FindNext();
    // Clears the end-of-input mark together with the buffer, so the next input starts under the
    // normal minimum again.
    parser.Reset();
    EXPECT_FALSE(parser.IsEndOfInput());
    EXPECT_EQ(parser.GetPosition(), 0);
    EXPECT_EQ(parser.GetAvailable(), 0);
    EXPECT_EQ(parser.FindNext(), nullptr);
    // A null pointer with a size and a buffer with a negative size both count as empty, so the
    // search ends without reading.
    parser.SetBuffer(nullptr, 10);
    EXPECT_EQ(parser.FindNext(), nullptr);
    parser.SetBuffer(bytes.get(), -1);
    EXPECT_EQ(parser.FindNext(), nullptr);
}

}  // namespace
