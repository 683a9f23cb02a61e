/*
 * Checks how a detector keeps its flag and its private copy of the header bytes. SetData replaces
 * the copy without touching the flag, and Reset clears both. Assign, the copy constructor and
 * operator= carry data over only from a source that reports itself detected; otherwise the target
 * ends up undetected and empty. Most checks compare contents through DataOf and look at the raw
 * pointer where null or a separate buffer matters.
 */
#include "parser/framework/BaseStreamDetector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const uint8_t kHeader[] = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0x15};

// Gives an empty vector for a null pointer, so tests that care about null check GetData
// themselves.
std::vector<uint8_t> DataOf(const SPL::BaseStreamDetector& d) {
    return d.GetData() == nullptr ? std::vector<uint8_t>{}
                                  : std::vector<uint8_t>(d.GetData(), d.GetData() + d.GetDataSize());
}

// A detector whose IsDetected depends on more than the flag, as several formats do.
class GatedDetector : public SPL::BaseStreamDetector {
public:
    // Can answer false while the base flag is true, which lets a test tell the virtual call from a
    // direct look at the flag.
    bool IsDetected() const override { return headerValid && BaseStreamDetector::IsDetected(); }
    bool headerValid = true;
};

TEST(BaseStreamDetectorTest, StartsEmptyAndUndetected) {
    SPL::BaseStreamDetector detector;
    EXPECT_FALSE(detector.IsDetected());
    EXPECT_EQ(detector.GetData(), nullptr);
    EXPECT_EQ(detector.GetDataSize(), 0u);
}

TEST(BaseStreamDetectorTest, SetDataCopiesAndKeepsTheFlag) {
    SPL::BaseStreamDetector detector;
    detector.SetDetected(true);
    std::vector<uint8_t> source(kHeader, kHeader + sizeof kHeader);
    detector.SetData(source.data(), static_cast<uint32_t>(source.size()));
    // Overwrites the source after the call; a detector that kept only the pointer would now show
    // zeros.
    source.assign(source.size(), 0);
    EXPECT_TRUE(detector.IsDetected());
    EXPECT_EQ(DataOf(detector), std::vector<uint8_t>(kHeader, kHeader + sizeof kHeader));
}

TEST(BaseStreamDetectorTest, SetDataEdgeSizes) {
    SPL::BaseStreamDetector detector;
    detector.SetData(kHeader, sizeof kHeader);
    // Size zero drops the earlier copy and leaves a null pointer, not an empty block.
    detector.SetData(kHeader, 0);
    EXPECT_EQ(detector.GetData(), nullptr);
    EXPECT_EQ(detector.GetDataSize(), 0u);

    // A null source with a size still yields a buffer of that size; its contents are not checked
    // here.
    detector.SetData(nullptr, 5);
    ASSERT_NE(detector.GetData(), nullptr);
    EXPECT_EQ(detector.GetDataSize(), 5u);

    // A source inside the current copy.
    detector.SetData(kHeader, sizeof kHeader);
    // The source lies in the buffer being replaced, so its bytes must be taken before that buffer
    // is freed. Offset 3 and length 2 select B3 16.
    detector.SetData(detector.GetData() + 3, 2);
    EXPECT_EQ(DataOf(detector), (std::vector<uint8_t>{0xB3, 0x16}));
}

TEST(BaseStreamDetectorTest, ResetClearsDataAndFlag) {
    SPL::BaseStreamDetector detector;
    detector.SetData(kHeader, sizeof kHeader);
    detector.SetDetected(true);
    detector.Reset();
    EXPECT_FALSE(detector.IsDetected());
    EXPECT_EQ(detector.GetData(), nullptr);
    EXPECT_EQ(detector.GetDataSize(), 0u);
}

TEST(BaseStreamDetectorTest, AssignFromItselfChangesNothing) {
    SPL::BaseStreamDetector detector;
    detector.SetData(kHeader, sizeof kHeader);
    detector.SetDetected(true);
    // The same pointer afterwards shows that self-assignment neither freed nor reallocated the
    // buffer.
    const uint8_t* before = detector.GetData();
    detector.Assign(detector);
    EXPECT_EQ(detector.GetData(), before);
    EXPECT_TRUE(detector.IsDetected());
    EXPECT_EQ(DataOf(detector), std::vector<uint8_t>(kHeader, kHeader + sizeof kHeader));
}

// The target's flag and data follow the source, whatever the target held.
TEST(BaseStreamDetectorTest, AssignFollowsTheSource) {
    // Each row sets up both sides. In the row false, true, true, true the source has data but is
    // undetected, so the target must lose both its flag and its AA BB.
    struct Case {
        bool sourceDetected;
        bool sourceHasData;
        bool targetDetected;
        bool targetHasData;
    };
    const Case cases[] = {
        {true, true, false, false},  {true, true, true, true},  {true, false, false, true},
        {false, true, false, false}, {false, true, true, true}, {false, false, true, true},
    };
    const uint8_t other[] = {0xAA, 0xBB};
    for (const Case& c : cases) {
        SPL::BaseStreamDetector source;
        source.SetDetected(c.sourceDetected);
        if (c.sourceHasData) {
            source.SetData(kHeader, sizeof kHeader);
        }
        SPL::BaseStreamDetector target;
        target.SetDetected(c.targetDetected);
        if (c.targetHasData) {
            target.SetData(other, sizeof other);
        }
        target.Assign(source);
        // Names the row in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(testing::Message() << "source " << c.sourceDetected << "/" << c.sourceHasData << ", target "
                                        << c.targetDetected << "/" << c.targetHasData);
        EXPECT_EQ(target.IsDetected(), c.sourceDetected);
        // Data moves only when the source is detected and has some; each other combination leaves
        // the target with null and size 0.
        if (c.sourceDetected && c.sourceHasData) {
            EXPECT_EQ(DataOf(target), std::vector<uint8_t>(kHeader, kHeader + sizeof kHeader));
            // Equal bytes at different addresses: the target has its own buffer.
            EXPECT_NE(target.GetData(), source.GetData());
        } else {
            EXPECT_EQ(target.GetData(), nullptr);
            EXPECT_EQ(target.GetDataSize(), 0u);
        }
    }
}

TEST(BaseStreamDetectorTest, CopiesOwnTheirData) {
    SPL::BaseStreamDetector detected;
    detected.SetData(kHeader, sizeof kHeader);
    detected.SetDetected(true);
    SPL::BaseStreamDetector copy(detected);
    // Clearing the original must not reach the copy made from it.
    detected.Reset();
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_EQ(DataOf(copy), std::vector<uint8_t>(kHeader, kHeader + sizeof kHeader));

    SPL::BaseStreamDetector undetected;
    undetected.SetData(kHeader, sizeof kHeader);
    SPL::BaseStreamDetector assigned;
    assigned.SetDetected(true);
    // The source holds bytes but is not detected, so operator= clears the target's flag and brings
    // no data.
    assigned = undetected;
    EXPECT_FALSE(assigned.IsDetected());
    EXPECT_EQ(assigned.GetData(), nullptr);
}

TEST(BaseStreamDetectorTest, AssignAsksTheSourcesOwnIsDetected) {
    GatedDetector source;
    source.SetData(kHeader, sizeof kHeader);
    source.SetDetected(true);
    // The base flag stays true and only the override says no, so a copy that read the flag
    // directly would wrongly carry the header over.
    source.headerValid = false;
    SPL::BaseStreamDetector target;
    target.SetDetected(true);
    target.Assign(source);
    EXPECT_FALSE(target.IsDetected());
    EXPECT_EQ(target.GetData(), nullptr);

    // Same source and data as before; only the override's answer changes, and now the header is
    // copied.
    source.headerValid = true;
    target.Assign(source);
    EXPECT_TRUE(target.IsDetected());
    EXPECT_EQ(target.GetDataSize(), sizeof kHeader);
}

}  // namespace
