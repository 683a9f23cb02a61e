// The MPEG video consumer against trying its seven headers in order, over
// every start code of real streams: slices and the other values no header
// reads, each met after headers that parsed.
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using SPL_VES::VESParserConsumer;

// The seven headers, parsed in the consumer's order until one takes the
// bytes: the header the consumer answers with, and the state it leaves.
struct InOrder {
    SPL_VES::VESPictureHdr picture;
    SPL_VES::VESPictureCodingExt pictureCodingExt;
    SPL_VES::VESSeqHdr seq;
    SPL_VES::VESSeqExt seqExt;
    SPL_VES::VESGop gop;
    SPL_VES::VESHdrSeqDisplayExt seqDisplayExt;
    SPL_VES::VESHdrUserData userData;

    // The index of the header that parsed, or -1.
    int Offer(const uint8_t* data, int32_t size) {
        if (picture.Parse(data, size)) return 0;
        if (pictureCodingExt.Parse(data, size)) return 1;
        if (seq.Parse(data, size, true)) return 2;
        if (seqExt.Parse(data, size, true)) return 3;
        if (gop.Parse(data, size, true)) return 4;
        if (seqDisplayExt.Parse(data, size, true)) return 5;
        if (userData.Parse(data, size)) return 6;
        return -1;
    }
};

// The index of the header the event carries, -1 for none.
int HeaderOf(SPL::BaseEvent* event) {
    if (event == nullptr) return -1;
    if (SPL::EventAs<SPL_VES::VESPictureHdrEvent>(event) != nullptr) return 0;
    if (SPL::EventAs<SPL_VES::VESPictureCodingExtEvent>(event) != nullptr) return 1;
    if (SPL::EventAs<SPL_VES::VESSeqHdrEvent>(event) != nullptr) return 2;
    if (SPL::EventAs<SPL_VES::VESSeqExtEvent>(event) != nullptr) return 3;
    if (SPL::EventAs<SPL_VES::VESGopEvent>(event) != nullptr) return 4;
    if (SPL::EventAs<SPL_VES::VESSeqDisplayExtEvent>(event) != nullptr) return 5;
    if (SPL::EventAs<SPL_VES::VESUserDataEvent>(event) != nullptr) return 6;
    return -2;
}

TEST(VESParserConsumerTest, AnswersAndLeavesEveryHeaderAsTryingThemInOrder) {
    for (const std::string name : {"mpeg2_dispext.m2v", "mpeg2_interlaced.m2v", "mpeg1.m1v"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        ASSERT_FALSE(bytes.empty());
        VESParserConsumer consumer;
        InOrder expected;
        SPL_VES::VESParser parser;
        parser.SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        int unread = 0;
        int offered = 0;
        while (const uint8_t* p = parser.FindNextStartCode(nullptr)) {
            const auto available = static_cast<int32_t>(bytes.data() + bytes.size() - p);
            const int want = expected.Offer(p, available);
            ASSERT_EQ(HeaderOf(consumer.OnHeader(static_cast<uint64_t>(p - bytes.data()), p, available)), want)
                << "start code " << int{p[3]} << " at " << (p - bytes.data());
            unread += want < 0 ? 1 : 0;
            ++offered;
            EXPECT_EQ(consumer.GetPictureHdr().IsValid(), expected.picture.IsValid());
            EXPECT_EQ(consumer.GetPictureHdr().pictureType, expected.picture.pictureType);
            EXPECT_EQ(consumer.GetPictureCodingExt().IsValid(), expected.pictureCodingExt.IsValid());
            EXPECT_EQ(consumer.GetSeqHdr().IsValid(), expected.seq.IsValid());
            EXPECT_EQ(consumer.GetSeqExt().IsValid(), expected.seqExt.IsValid());
            EXPECT_EQ(consumer.GetGop().IsValid(), expected.gop.IsValid());
            EXPECT_EQ(consumer.GetSeqDisplayExt().IsValid(), expected.seqDisplayExt.IsValid());
            EXPECT_EQ(consumer.GetUserData().IsValid(), expected.userData.IsValid());
        }
        // Slices and headers both met.
        EXPECT_GT(unread, 0);
        EXPECT_GT(offered, unread);
    }
}

}  // namespace
