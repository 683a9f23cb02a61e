/*
 * Tests the event and header base classes that the parsers build on. An event describes a piece of
 * input by position, data pointer, size and two flags; a header event adds a pointer to a header
 * record, and its class tells the kind of header. The tests look up that kind through base
 * pointers, also after copies and assignments. A header record has a life of its own: it becomes
 * valid by a successful Parse and invalid by Reset.
 */
#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseHeader.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A header record whose Parse follows the library's rule: Reset first, valid
// only when the whole header was read and checked.
class TwoByteHeader : public SPL::BaseHeaderSimple {
public:
    uint16_t value = 0;

    void Reset() override {
        // The base class clears the valid flag, which this class could otherwise forget when it
        // clears its own field.
        SPL::BaseHeaderSimple::Reset();
        value = 0;
    }
    virtual bool Parse(const uint8_t* data, int32_t size) {
        // Resetting before the checks means that a failed call leaves no value of an earlier
        // header behind.
        Reset();
        // The size is tested first, so data[0] is not read from an empty input.
        if (size < 2 || data[0] != 0x47) {
            return false;
        }
        value = static_cast<uint16_t>(data[0] << 8 | data[1]);
        // Comes last, when the value is complete: 0x47 and 0x11 give 0x4711.
        SetValid(true);
        return true;
    }
};

// Adds nothing; it only gives the event template a second, different type.
class OtherHeader : public SPL::BaseHeaderSimple {};

TEST(BaseEventTest, NewEventIsEmpty) {
    const SPL::BaseEvent event;
    EXPECT_EQ(event.GetPosition(), 0u);
    EXPECT_EQ(event.GetData(), nullptr);
    EXPECT_EQ(event.GetSize(), 0u);
    EXPECT_FALSE(event.IsDiscontinuity());
    EXPECT_FALSE(event.IsRandomAccess());
}

TEST(BaseEventTest, SetOverwritesAllFields) {
    const uint8_t bytes[4] = {};
    SPL::BaseEvent event;
    // Both flags are set here so that the second call has to clear one of them. Its position of 2
    // to the power of 32 would become 0 if it were kept in 32 bits.
    event.Set(1000, bytes, 4, true, true);
    event.Set(0x1'0000'0000ull, bytes + 1, 3, false, true);
    EXPECT_EQ(event.GetPosition(), 0x1'0000'0000ull);
    EXPECT_EQ(event.GetData(), bytes + 1);
    EXPECT_EQ(event.GetSize(), 3u);
    EXPECT_FALSE(event.IsDiscontinuity());
    EXPECT_TRUE(event.IsRandomAccess());
}

TEST(BaseEventTest, HeaderEventsAreToldApartByType) {
    TwoByteHeader header;
    SPL::BaseEventParser<TwoByteHeader> mine(&header);
    SPL::BaseEventParser<OtherHeader> other;
    SPL::BaseEvent* events[] = {&mine, &other};
    EXPECT_NE(dynamic_cast<SPL::BaseEventParser<TwoByteHeader>*>(events[0]), nullptr);
    EXPECT_EQ(dynamic_cast<SPL::BaseEventParser<TwoByteHeader>*>(events[1]), nullptr);
    // The event refers to the caller's record and does not copy it; without one the pointer is
    // null.
    EXPECT_EQ(mine.GetHeader(), &header);
    EXPECT_EQ(other.GetHeader(), nullptr);
    EXPECT_EQ(other.GetSize(), 0u);
}

// The checked cast by kind answers as the run-time type test does, also for
// copies: a copy sliced to a plain event, or a plain event assigned from a
// header event, is no header event, and an assigned header event keeps its
// own kind.
TEST(BaseEventTest, EventAsMatchesOnlyTheEventsOwnClass) {
    using Mine = SPL::BaseEventParser<TwoByteHeader>;
    using Other = SPL::BaseEventParser<OtherHeader>;
    TwoByteHeader header;
    Mine mine(&header);
    Other other;
    SPL::BaseEvent plain;
    const uint8_t bytes[2] = {};
    // Gives the event recognisable values, so that the copies below show which fields were carried
    // over.
    mine.Set(7, bytes, 2, true, false);

    EXPECT_EQ(SPL::EventAs<Mine>(&mine), &mine);
    EXPECT_EQ(SPL::EventAs<Mine>(static_cast<SPL::BaseEvent*>(&other)), nullptr);
    EXPECT_EQ(SPL::EventAs<Other>(static_cast<SPL::BaseEvent*>(&mine)), nullptr);
    EXPECT_EQ(SPL::EventAs<Mine>(&plain), nullptr);
    EXPECT_EQ(SPL::EventAs<Mine>(static_cast<SPL::BaseEvent*>(nullptr)), nullptr);

    // Slicing copies the position and the other plain fields but not the kind. Otherwise the cast
    // would treat an object without a header pointer as a header event.
    SPL::BaseEvent sliced(mine);
    EXPECT_EQ(SPL::EventAs<Mine>(&sliced), nullptr);
    EXPECT_EQ(sliced.GetPosition(), 7u);
    plain = mine;
    EXPECT_EQ(SPL::EventAs<Mine>(&plain), nullptr);
    EXPECT_EQ(plain.GetSize(), 2u);
    // Assigning through the base reference changes the plain fields only. The object is still of
    // its own class, so its kind has to stay.
    static_cast<SPL::BaseEvent&>(other) = mine;
    EXPECT_NE(SPL::EventAs<Other>(&other), nullptr);
    EXPECT_EQ(SPL::EventAs<Mine>(static_cast<SPL::BaseEvent*>(&other)), nullptr);
    EXPECT_TRUE(other.IsDiscontinuity());

    // A copy of the full class keeps the kind and points to the same header record.
    const Mine copy(mine);
    EXPECT_EQ(SPL::EventAs<Mine>(static_cast<const SPL::BaseEvent*>(&copy)), &copy);
    EXPECT_EQ(copy.GetHeader(), &header);
}

TEST(BaseHeaderTest, ValidOnlyAfterASuccessfulParse) {
    const uint8_t good[] = {0x47, 0x11};
    const uint8_t bad[] = {0x48, 0x11};
    struct Step {
        const uint8_t* data;
        int32_t size;
        bool valid;
    };
    // A good header stands before each bad one, so every failure has a valid record to invalidate.
    // The last row has the right bytes but a size of 1.
    const Step steps[] = {{good, 2, true}, {bad, 2, false}, {good, 2, true}, {good, 1, false}};
    TwoByteHeader header;
    EXPECT_FALSE(header.IsValid());
    for (const auto& step : steps) {
        EXPECT_EQ(header.Parse(step.data, step.size), step.valid);
        EXPECT_EQ(header.IsValid(), step.valid);
    }
    header.Parse(good, 2);
    TwoByteHeader copy = header;
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.value, 0x4711);
    // Resetting the original leaves the copy valid, as each record has its own flag and value.
    header.Reset();
    EXPECT_FALSE(header.IsValid());
    EXPECT_TRUE(copy.IsValid());
}

}  // namespace
