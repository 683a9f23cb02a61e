// The SL-packetised PES adapter: the SL header leaves the payload, the
// sample takes its composition time and access-unit start, and an SL header
// that does not fit in the packet's first piece drops the packet (the
// header reader itself never fails).
#include "filter/adapters/DPSPESStreamSL.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "parser/containers/mpeg4/MPEG4HdrSyncLayer.h"
#include "parser/framework/BitstreamWriter.h"
#include "tests/parser/containers/ps/PSTestSupport.h"

namespace {

using DMX::DeliveryRecord;
using PSTest::Bytes;
using SPL_MPEG4::MPEG4DescriptorSLConfig;

constexpr uint64_t kAt = 1880;

struct Delivered {
    int64_t position;
    Bytes bytes;
    uint8_t timed;
    int64_t start;
    uint8_t flag;
};

class Target : public DMX::PayloadTarget {
public:
    void Deliver(DMX::DemuxerPinOutput*, const DeliveryRecord& r, int64_t reference) override {
        EXPECT_EQ(reference, DeliveryRecord::kNone);
        records.push_back({r.position, Bytes(r.data, r.data + r.size), r.timed, r.start, r.flag});
    }
    std::vector<Delivered> records;
};

MPEG4DescriptorSLConfig Config(uint32_t resolution) {
    MPEG4DescriptorSLConfig c;
    c.useAccessUnitStartFlag = 1;
    c.useAccessUnitEndFlag = 1;
    c.useTimeStampsFlag = 1;
    c.timeStampResolution = resolution;
    c.timeStampLength = 33;
    c.valid = 1;
    return c;
}

Bytes SLHeader(const MPEG4DescriptorSLConfig& config, uint8_t start, uint8_t end, std::optional<uint64_t> cts) {
    SPL_MPEG4::MPEG4HdrSyncLayer h;
    h.accessUnitStartFlag = start;
    h.accessUnitEndFlag = end;
    h.compositionTimeStampFlag = cts ? 1 : 0;
    h.compositionTimeStamp = cts.value_or(0);
    Bytes bytes(32, 0);
    SPL::BitstreamWriter writer(bytes.data(), 32);
    h.Write(writer, config);
    bytes.resize(writer.GetPosition());
    return bytes;
}

class PESStreamSLAdapter : public ::testing::Test {
protected:
    void Make(const MPEG4DescriptorSLConfig& config, int32_t skip = 0) {
        SPL::StreamIdentifier id;
        id.Set(1, 0xFA, 0, 0x123, 1);
        stream = std::make_unique<DMX::DPSPESStreamSL>(id, nullptr, &target, nullptr, skip, config);
    }
    // A bounded PES packet (14 header bytes with its PTS) whose first piece
    // holds eventSize bytes.
    bool Packet(const Bytes& payload, uint32_t eventSize) {
        packet = PSTest::PesPacket({0xFA, 900, std::nullopt, payload});
        EXPECT_TRUE(header.Parse(packet.data(), static_cast<uint32_t>(packet.size()), true));
        event.SetHeader(&header);
        event.Set(kAt, packet.data(), eventSize, false, false);
        info.consumed = 0;
        return stream->OnPacket(&event, &info);
    }

    Target target;
    std::unique_ptr<DMX::DPSPESStreamSL> stream;
    Bytes packet;
    SPL_PS::PSPesPacket header;
    SPL_PS::PESHeaderEvent event;
    SPL::ConsumeInfo info;
};

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PESStreamSLAdapter, TheSLHeaderLeavesThePayloadAndGivesTimeAndUnitStart) {
    struct Case {
        uint32_t resolution;
        std::optional<uint64_t> cts;
        uint8_t start;
        int64_t expected;
    };
    const Case cases[] = {
        {90000, 900000, 1, 100000000},
        {0, 900000, 1, 100000000},      // no resolution: 90 kHz
        {1000, 1500, 1, 15000000},      // milliseconds
        {90000, std::nullopt, 1, DeliveryRecord::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        target.records.clear();
        Make(Config(c.resolution));
        const Bytes sl = SLHeader(Config(c.resolution), c.start, 1, c.cts);
        ASSERT_TRUE(Packet(Join(sl, Bytes(50, 0xAB)), static_cast<uint32_t>(14 + sl.size() + 50)));
        ASSERT_EQ(target.records.size(), 1u);
        const Delivered& d = target.records[0];
        EXPECT_EQ(d.position, static_cast<int64_t>(kAt));  // the packet's, not the payload's
        EXPECT_EQ(d.bytes, Bytes(50, 0xAB));
        EXPECT_EQ(d.timed, 1);
        EXPECT_EQ(d.start, c.expected);
        EXPECT_EQ(d.flag, c.start);
    }
}

TEST_F(PESStreamSLAdapter, AHeaderThatDoesNotFitDropsThePacketsFirstPiece) {
    const MPEG4DescriptorSLConfig config = Config(90000);
    const Bytes sl = SLHeader(config, 1, 1, 900000);
    ASSERT_GT(sl.size(), 2u);
    // First pieces that end inside the SL header, right at its end, and a
    // private header longer than the piece.
    for (uint32_t cut : {14u + 1u, 14u + static_cast<uint32_t>(sl.size())}) {
        target.records.clear();
        Make(config);
        EXPECT_TRUE(Packet(Join(sl, Bytes(20, 1)), cut));
        EXPECT_TRUE(target.records.empty()) << cut;
    }
    target.records.clear();
    Make(config, 4);
    EXPECT_TRUE(Packet(Bytes(3, 0), 14 + 3));
    EXPECT_TRUE(target.records.empty());
}

// Without an access-unit-start flag in the configuration, the last unit's
// end says whether the next packet starts one; a reset forgets it.
TEST_F(PESStreamSLAdapter, TheLastUnitEndStandsForAnAbsentStartFlag) {
    MPEG4DescriptorSLConfig config = Config(90000);
    config.useAccessUnitStartFlag = 0;
    Make(config);
    ASSERT_TRUE(Packet(Join(SLHeader(config, 0, 1, 900), Bytes(8, 2)), 100));
    ASSERT_TRUE(Packet(Join(SLHeader(config, 0, 0, 1800), Bytes(8, 2)), 100));
    ASSERT_TRUE(Packet(Join(SLHeader(config, 0, 1, 2700), Bytes(8, 2)), 100));
    stream->Reset();
    ASSERT_TRUE(Packet(Join(SLHeader(config, 0, 1, 3600), Bytes(8, 2)), 100));
    ASSERT_EQ(target.records.size(), 4u);
    EXPECT_EQ(target.records[0].flag, 0);
    EXPECT_EQ(target.records[1].flag, 1);
    EXPECT_EQ(target.records[2].flag, 0);
    EXPECT_EQ(target.records[3].flag, 0);
}

}  // namespace
