// The PES seek calculator: the scan processor's loop over recorded PES
// packet units, on hand-made packet layouts and on the audio and PES-only
// streams of program and transport streams, against ffprobe.

#include "analysis/seek/NavScanerCalculatorPES.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamPES.h"
#include "tests/analysis/seek/PesScan.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace DMX;
using PesScan::kNone;
using PesScan::Packet;

// One PES-only stream in a registry, with its calculator and recorder.
struct PesStream {
    // Members are destroyed in reverse order, so the recorder, which works on the stream's units,
    // goes before the root. The raw stream pointer is never deleted here.
    SRRoot root{nullptr};
    SRStreamPES* stream = nullptr;
    std::unique_ptr<PesScan::Recorder> recorder;

    // The defaults describe a source with no known bit rate and no known program start, so a test
    // that leaves them out exercises the calculator on packets alone. The length is the size of
    // the pretended source in bytes and may lie well past the last packet.
    PesStream(std::vector<Packet> packets, int64_t length, uint32_t bitRate = 0, int64_t startTime = kNone) {
        SPL::StreamIdentifier id;
        id.Set(1, 0xBD, 0xA0, 0, 0);
        stream = new SRStreamPES(id, 0);
        root.AddStream(stream);
        root.settings.bitRate = bitRate;
        stream->program->startTime = startTime;
        // The recorder is built last because it is bound to the units of the stream made above.
        // The packets are moved into it, so the parameter is spent after this line.
        recorder = std::make_unique<PesScan::Recorder>(stream->units, std::move(packets), length);
    }

    NavScanerCalculator& Calculator() { return *stream->GetCalculator(); }
    SRSeekResult& Result() { return stream->seekResult; }

    // Parses the whole source in one range.
    void RecordAll() { PesScan::RecordAll(*recorder); }

    // Leaves the byte position unknown, so only the time can aim the seek. The rounds argument
    // receives the number of scan rounds the search took, which the tests hold against a limit.
    HRESULT SeekTime(int64_t time, int& rounds) {
        NavSeekPosition target;
        target.unit = NavTimeUnit_MediaTime;
        target.time = time;
        target.bytePosition = kNone;
        return Seek(target, rounds);
    }
    // The mirror of SeekTime: the time is unknown and only the byte position can aim. Which of the
    // two is searched still depends on the seek method in the settings, which this call leaves
    // alone.
    HRESULT SeekByte(int64_t position, int& rounds) {
        NavSeekPosition target;
        target.unit = NavTimeUnit_Byte;
        target.bytePosition = position;
        target.time = kNone;
        return Seek(target, rounds);
    }
    // The order matters: the old result is cleared first, so that a field the new seek does not
    // write reads as unset instead of showing the value of the seek before it. Units recorded
    // earlier are not removed here, so a second seek on the same stream may find more of them than
    // the first.
    HRESULT Seek(const NavSeekPosition& target, int& rounds) {
        stream->ResetSeekResult();
        Calculator().SetSeekPosition(target);
        return PesScan::ScanLeader(Calculator(), *recorder, root.settings, rounds);
    }
};

// Packets every step bytes in [from, to), the first at time t0, each later
// one dt after the one before.
std::vector<Packet> Packets(int64_t from, int64_t to, int64_t step, int64_t t0, int64_t dt) {
    // The upper bound is excluded. From 0 to 20,480 in steps of 2,048 this gives ten packets, the
    // last at 18,432 with time t0 + 9 * dt. An empty range gives no packets.
    std::vector<Packet> packets;
    for (int64_t p = from, t = t0; p < to; p += step, t += dt) packets.push_back({p, t});
    return packets;
}

TEST(NavScanerCalculatorPES, TimeTargetsOnAFullyRecordedStream) {
    PesStream s(Packets(0, 20480, 2048, 1'000'000, 200'000), 20480);  // 10 packets, 1.0 s to 2.8 s
    s.RecordAll();
    struct Row {
        int64_t target;
        int64_t position;
        int64_t offset;
    };
    // The offset is the packet's time minus the target. For 1,500,000 the choice is the packet of
    // 1,400,000, two steps in at 2 * 2,048 = 4,096, and the offset is -100,000. Past the last
    // packet it is not the difference (2,800,000 - 9,000,000) but 0.
    const Row rows[] = {
        {1'400'000, 4096, 0},          // on a packet's time
        {1'500'000, 4096, -100'000},   // between: the earlier packet
        {500'000, 0, 500'000},         // before every packet: the first, positive offset
        {1'000'000, 0, 0},
        {9'000'000, 18432, 0},         // after every packet: the last, offset 0
        {2'800'000, 18432, 0},
    };
    for (const Row& r : rows) {
        int rounds = 0;
        ASSERT_EQ(s.SeekTime(r.target, rounds), S_OK) << r.target;
        EXPECT_EQ(rounds, 0) << r.target;  // nothing to scan
        EXPECT_EQ(s.Result().startPosition, r.position) << r.target;
        EXPECT_EQ(s.Result().targetPosition, r.position) << r.target;
        EXPECT_EQ(s.Result().referenceOffset, r.offset) << r.target;
        EXPECT_EQ(s.Result().targetTime, s.Result().referenceTime);
        EXPECT_EQ(s.Result().seekPositions.size(), 0u);
    }
}

TEST(NavScanerCalculatorPES, TheProgramStartTimeIsAddedToTheTarget) {
    // The clock of these packets starts at 11,000,000 and the program at 10,000,000. The target
    // 1,400,000 becomes 11,400,000, the time of the third packet, at 4,096. Without the addition
    // the target would lie before every packet and the first one would be chosen.
    PesStream s(Packets(0, 20480, 2048, 11'000'000, 200'000), 20480, 0, 10'000'000);
    s.RecordAll();
    int rounds = 0;
    ASSERT_EQ(s.SeekTime(1'400'000, rounds), S_OK);
    EXPECT_EQ(s.Result().startPosition, 4096);
    EXPECT_EQ(s.Result().targetTime, 11'400'000);
}

TEST(NavScanerCalculatorPES, ByteTargetsTakeTheNearerPacketTheEarlierOnATie) {
    PesStream s(Packets(0, 20480, 2048, 0, 200'000), 20480);
    s.RecordAll();
    s.root.settings.seekMethod = NavSeekMethod_Position;
    struct Row {
        int64_t target, position;
    };
    // The midpoint between 4,096 and 6,144 is 5,120, 1,024 bytes from each, so the earlier packet
    // is kept. One byte on, the distances are 1,025 and 1,023 and the later packet wins. Both
    // 19,000 and 30,000 lie past the last packet at 18,432.
    const Row rows[] = {{4096, 4096}, {5000, 4096}, {5120, 4096}, {5121, 6144}, {0, 0}, {30000, 18432}, {19000, 18432}};
    for (const Row& r : rows) {
        int rounds = 0;
        ASSERT_EQ(s.SeekByte(r.target, rounds), S_OK) << r.target;
        EXPECT_EQ(s.Result().startPosition, r.position) << r.target;
        EXPECT_EQ(s.Result().targetPosition, kNone);  // by position only the start is written
    }
}

TEST(NavScanerCalculatorPES, ABareStreamTargetWithoutTimeSearchesByPosition) {
    // A byte target at bit rate 0 keeps its unknown time: seeking by
    // timestamps cannot aim at it.
    PesStream s(Packets(0, 20480, 2048, 0, 200'000), 20480);
    s.RecordAll();
    int rounds = 0;
    // 8,000 lies 1,856 bytes after the packet at 6,144 and 192 before the one at 8,192, so the
    // nearer rule picks the later packet. A search for the last packet at or before the target
    // would give 6,144.
    ASSERT_EQ(s.SeekByte(8000, rounds), S_OK);
    EXPECT_EQ(s.Result().startPosition, 8192);
    // The fallback holds for this seek only: the shared setting must still say timestamps
    // afterwards, unlike in the test where the timestamps contradict the byte order.
    EXPECT_EQ(s.root.settings.seekMethod, static_cast<uint32_t>(NavSeekMethod_Timestamps));
}

TEST(NavScanerCalculatorPES, GapsAreScannedFromTheAnalysisPasses) {
    // 2 MB of packets every 2 KB, 20 ms each; only the head and tail recorded.
    const int64_t length = 2'000'000;
    // The stated 8 Mbit/s is about ten times the real rate of the packets (2,048 bytes in 20 ms,
    // some 819 kbit/s). A place computed from it lands far too late, so the search has to correct
    // itself from the packets it finds.
    PesStream s(Packets(0, length, 2048, 0, 200'000), length, 8'000'000);
    PesScan::RecordAnalysis(*s.recorder);
    // The source has 977 packets. Fewer than 100 recorded units proves that the middle is still a
    // gap; without this check the seeks could succeed with nothing to scan.
    ASSERT_LT(s.stream->units.size(), 100u);
    // One stream serves all the targets, so units recorded for an earlier one can help a later
    // one. The round limit therefore has to hold both for a nearly empty middle and for a partly
    // filled one.
    for (int64_t target : {0LL, 3'333'333LL, 50'000'000LL, 100'000'000LL, 193'000'000LL}) {
        int rounds = 0;
        ASSERT_EQ(s.SeekTime(target, rounds), S_OK) << target;
        // Packet n lies at n * 2,048 with time n * 200,000. For 3,333,333 the division gives 16
        // and the position 32,768. The minimum keeps the index at the last packet, 976, for a
        // target past the end.
        const int64_t expected = std::min<int64_t>(target / 200'000, (length - 1) / 2048) * 2048;
        EXPECT_EQ(s.Result().startPosition, expected) << target;
        EXPECT_LT(rounds, 30) << target;
    }
}

TEST(NavScanerCalculatorPES, BackwardWindowsMoveAtLowBitRates) {
    // No packet of the stream in [100,000, 200,000): the nearest packet to
    // 150,000 is found stepping back over the gap from the one at 200,704.
    std::vector<Packet> packets = Packets(0, 100'000, 2048, 0, 200'000);
    const std::vector<Packet> later = Packets(200'704, 400'000, 2048, 10'000'000, 200'000);
    packets.insert(packets.end(), later.begin(), later.end());
    // At these rates a second of the stream is 0, 12.5 or 125 bytes. A window sized from the rate
    // alone would hardly move over a gap of about 100,000 bytes, and the round limit below would
    // catch a search that creeps or stands still.
    for (uint32_t bitRate : {0u, 100u, 1000u}) {
        PesStream s(packets, 400'000, bitRate);
        PesScan::RecordAnalysis(*s.recorder);
        s.root.settings.seekMethod = NavSeekMethod_Position;
        int rounds = 0;
        ASSERT_EQ(s.SeekByte(150'000, rounds), S_OK) << bitRate;
        EXPECT_EQ(s.Result().startPosition, 200'704) << bitRate;  // 51,696 before, 50,704 after: the later is nearer
        EXPECT_LT(rounds, 30) << bitRate;
    }
}

TEST(NavScanerCalculatorPES, TimestampsAgainstTheByteOrderSwitchToPositions) {
    // The clock wraps half-way: times fall while positions rise.
    std::vector<Packet> packets = Packets(0, 200'000, 2048, 95'000'000'000, 200'000);
    const std::vector<Packet> wrapped = Packets(200'704, 400'000, 2048, 1'000'000, 200'000);
    packets.insert(packets.end(), wrapped.begin(), wrapped.end());
    PesStream s(packets, 400'000, 1'000'000);
    PesScan::RecordAnalysis(*s.recorder);
    NavSeekPosition target;
    target.unit = NavTimeUnit_MediaTime;
    target.time = 95'010'000'000;
    // The two halves of the target disagree on purpose. By time it is the packet at 102,400 (50
    // steps of 200,000 after the first), by bytes it lies in the second run of packets. The result
    // therefore shows which of the two was used.
    target.bytePosition = 300'000;
    int rounds = 0;
    s.Calculator().SetSeekPosition(target);
    ASSERT_EQ(PesScan::ScanLeader(s.Calculator(), *s.recorder, s.root.settings, rounds), S_OK);
    // Here the scan itself changes the shared setting, so seeks that follow with these settings go
    // by position too.
    EXPECT_EQ(s.root.settings.seekMethod, static_cast<uint32_t>(NavSeekMethod_Position));
    // 299,008 is 992 bytes before 300,000 and the next packet, at 301,056, is 1,056 after it.
    EXPECT_EQ(s.Result().startPosition, 299'008);
}

TEST(NavScanerCalculatorPES, AnEmptyCollectionFails) {
    PesStream s({}, 1000);
    int64_t start = 0;
    int64_t end = 0;
    NavSeekPosition target;
    s.Calculator().SetSeekPosition(target);
    // With no unit to measure from, each of the three calls has to report failure under either
    // seek method, not hand back a range that would start a scan.
    EXPECT_EQ(s.Calculator().CalculateScanRange(&start, &end), E_FAIL);
    s.root.settings.seekMethod = NavSeekMethod_Position;
    EXPECT_EQ(s.Calculator().CalculateScanRange(&start, &end), E_FAIL);
    EXPECT_EQ(s.Calculator().CalculateScanRangeAt(&start, &end, 0, 0), E_FAIL);
}

// ---- followers ----

// Packets every 10,000 bytes in [0, 1 MB) at 10 ms each, and in [4.6 MB, 5 MB).
std::vector<Packet> FollowerPackets() {
    // The first run ends at 990,000 with time 9,900,000, and the second begins at 4,600,000 with
    // 10,000,000. Times are nearly continuous while positions jump by 3.6 MB, so a small step in
    // time can mean a large one in bytes.
    std::vector<Packet> packets = Packets(0, 1'000'000, 10'000, 0, 100'000);
    const std::vector<Packet> distant = Packets(4'600'000, 5'000'000, 10'000, 10'000'000, 100'000);
    packets.insert(packets.end(), distant.begin(), distant.end());
    return packets;
}

TEST(NavScanerCalculatorPES, FollowerCases) {
    struct Row {
        const char* name;
        int64_t position, time;
        int64_t start, target;
    };
    // In the first row time decides: 5,550,000 falls in the packet at 550,000, not at the leader's
    // 500,000. In the next two the packets that time leads to lie across the jump, so the start
    // stays at the leader's position and no target is set. In the last, even the final packet
    // (13,900,000) is 36,100,000 away, more than 3 s, and neither position is written.
    const Row rows[] = {
        {"near", 500'000, 5'550'000, 550'000, 550'000},
        {"locate beyond 2,000,000 bytes", 1'050'000, 10'500'000, 1'050'000, kNone},
        {"refine beyond 3,000,000 bytes", 900'000, 9'950'000, 900'000, kNone},
        {"packet time beyond 3 s", 500'000, 50'000'000, kNone, kNone},
    };
    for (const Row& r : rows) {
        PesStream s(FollowerPackets(), 5'000'000);
        s.RecordAll();
        s.stream->ResetSeekResult();
        int rounds = 0;
        // Success does not mean that a place was found: the last row also returns S_OK, with both
        // positions left unknown. A caller has to look at the positions.
        ASSERT_EQ(PesScan::ScanFollower(s.Calculator(), *s.recorder, r.position, r.time, rounds), S_OK) << r.name;
        EXPECT_EQ(rounds, 0) << r.name;
        EXPECT_EQ(s.Result().startPosition, r.start) << r.name;
        EXPECT_EQ(s.Result().targetPosition, r.target) << r.name;
    }
}

TEST(NavScanerCalculatorPES, AFollowerWithoutTimeKeepsItsOwnTarget) {
    PesStream s(FollowerPackets(), 5'000'000);
    s.RecordAll();
    NavSeekPosition own;
    // The follower's own time leads to 300,000, its own byte position to 0 and the leader's
    // position to 800,000. Three different answers make it visible which one was taken.
    own.time = 3'000'000;
    own.bytePosition = 0;
    s.Calculator().SetSeekPosition(own);
    int rounds = 0;
    ASSERT_EQ(PesScan::ScanFollower(s.Calculator(), *s.recorder, 800'000, kNone, rounds), S_OK);
    EXPECT_EQ(s.Result().startPosition, 300'000);  // by its own time

    // Neither time known: by the leader's position.
    own.time = kNone;
    s.Calculator().SetSeekPosition(own);
    // Clears the 300,000 left by the first half, so the next expectation cannot be met or
    // disturbed by an old value.
    s.stream->ResetSeekResult();
    ASSERT_EQ(PesScan::ScanFollower(s.Calculator(), *s.recorder, 804'000, kNone, rounds), S_OK);
    EXPECT_EQ(s.Result().startPosition, 800'000);
}

TEST(NavScanerCalculatorPES, AFollowerPastTheLastPacketTakesTheLastTimedOne) {
    PesStream s(Packets(0, 100'000, 10'000, 0, 100'000), 200'000);
    s.RecordAll();
    int rounds = 0;
    // The packets end at 90,000 with time 900,000, so the leader is past them in both bytes and
    // time. As for a leader past the end, the offset is 0 and not -50,000.
    ASSERT_EQ(PesScan::ScanFollower(s.Calculator(), *s.recorder, 150'000, 950'000, rounds), S_OK);
    EXPECT_EQ(s.Result().startPosition, 90'000);
    EXPECT_EQ(s.Result().referenceOffset, 0);
}

// ---- real streams ----

TEST(NavScanerCalculatorPESRealWrap, PtsWrappingMidFileSwitchToPositions) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mp2_ptswrap.ts");
    ASSERT_FALSE(bytes.empty());
    const auto streams = PesScan::ReadTransportStream(bytes);
    const std::vector<Packet> probe = PesScan::ProbePackets("mp2_ptswrap.ts", 0);
    ASSERT_FALSE(probe.empty());
    std::vector<Packet> packets;
    for (const auto& [pid, list] : streams) {
        // The stream is recognised by the position of its first packet, so the test needs no fixed
        // PID.
        if (!list.empty() && list.front().position == probe.front().position) packets = list;
    }
    ASSERT_FALSE(packets.empty());
    // The clock runs past 2^33 on the way: the last packet's time lies before the first's.
    ASSERT_LT(packets.back().time, packets.front().time);
    const auto length = static_cast<int64_t>(bytes.size());
    PesStream s(packets, length, 64'000, packets.front().time);
    PesScan::RecordAnalysis(*s.recorder);
    NavSeekPosition target;
    target.unit = NavTimeUnit_MediaTime;
    target.time = 20'000'000;
    // The conversion has to come before the target is handed to the calculator. The byte position
    // is what counts once the times are given up, and the expected packet below is worked out from
    // this same target.
    target.ConvertUnits(0, 80'000);
    int rounds = 0;
    s.Calculator().SetSeekPosition(target);
    ASSERT_EQ(PesScan::ScanLeader(s.Calculator(), *s.recorder, s.root.settings, rounds), S_OK);
    EXPECT_EQ(s.root.settings.seekMethod, static_cast<uint32_t>(NavSeekMethod_Position));
    int64_t expected = packets.front().position;
    // Finds the last packet at or before the target, then takes the one after it only if it is
    // strictly nearer, so a tie keeps the earlier. The break relies on packets in rising position
    // order. For a target before the first packet the comparison fails and the first is kept.
    for (const Packet& p : packets) {
        if (p.position <= target.bytePosition) {
            expected = p.position;
        } else {
            if (p.position - target.bytePosition < target.bytePosition - expected) expected = p.position;
            break;
        }
    }
    EXPECT_EQ(s.Result().startPosition, expected);
    EXPECT_LT(rounds, 20);
}

// The transport flag picks the reader for the container. The probe index selects the stream asked
// of ffprobe, so one file can serve several cases.
struct RealCase {
    const char* name;
    bool transport;
    int probeIndex;
};

class NavScanerCalculatorPESReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(NavScanerCalculatorPESReal, TimeAndByteTargetsAgainstFfprobe) {
    const RealCase& c = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(c.name);
    ASSERT_FALSE(bytes.empty());
    const auto streams = c.transport ? PesScan::ReadTransportStream(bytes) : PesScan::ReadProgramStream(bytes);
    const std::vector<Packet> probe = PesScan::ProbePackets(c.name, c.probeIndex);
    ASSERT_FALSE(probe.empty());
    // The stream ffprobe's first packet lies in; every packet ffprobe places
    // is one of its PES packets, with the same time.
    std::vector<Packet> packets;
    for (const auto& [key, list] : streams) {
        // Any packet may match, not just the first, because ffprobe's first packet need not be the
        // first PES packet of the stream.
        if (std::any_of(list.begin(), list.end(), [&](const Packet& p) { return p.position == probe.front().position; })) {
            packets = list;
        }
    }
    ASSERT_FALSE(packets.empty());
    // Its packets with a PTS are ffprobe's, with the same times (ffprobe
    // also gives a time to a packet without one: those are left out).
    std::vector<Packet> timed;
    for (const Packet& p : packets) {
        // Packets without a time stay in the full list, which the byte targets below are checked
        // against. The time targets are checked against the timed list alone.
        if (p.time == kNone) continue;
        timed.push_back(p);
        const auto found =
            std::find_if(probe.begin(), probe.end(), [&](const Packet& q) { return q.position == p.position; });
        ASSERT_NE(found, probe.end()) << p.position;
        ASSERT_EQ(found->time, p.time) << p.position;
    }
    // The loop above shows that each timed packet is known to ffprobe. This is the other
    // direction: ffprobe may list at most one packet more than were read with a time.
    ASSERT_GE(timed.size() + 1, probe.size());
    // Seconds become units of 100 ns, and the added half rounds instead of cutting off: 1.4 s
    // gives 14,000,000 even if the product comes out slightly below it.
    const auto startTime = static_cast<int64_t>(std::stod(PesScan::FlatValue(c.name, "format.start_time")) * 10'000'000.0 + 0.5);
    const auto bitRate = static_cast<uint32_t>(std::stoul(PesScan::FlatValue(c.name, "format.bit_rate")));
    const auto length = static_cast<int64_t>(bytes.size());
    const int64_t last = timed.back().time - startTime;
    // Half-second steps, carried on far enough that the final target lies past the last packet.
    // With the last at 12,000,000 the targets are 0, 5,000,000, 10,000,000 and 15,000,000.
    for (int64_t target = 0; target <= last + 5'000'000; target += 5'000'000) {
        // A new stream for each target, so every search starts from the analysis passes alone and
        // its rounds are not reduced by an earlier seek.
        PesStream s(packets, length, bitRate, startTime);
        PesScan::RecordAnalysis(*s.recorder);
        int rounds = 0;
        ASSERT_EQ(s.SeekTime(target, rounds), S_OK) << target;
        const int64_t t = target + startTime;
        // Starting from the first timed packet covers targets before it, which then get a positive
        // offset. Otherwise the last packet in file order whose time is not past the target is
        // chosen.
        auto chosen = timed.front();
        for (const Packet& p : timed) {
            if (p.time <= t) chosen = p;
        }
        const bool beyond = chosen.position == timed.back().position && t >= timed.back().time;
        EXPECT_EQ(s.Result().startPosition, chosen.position) << target;
        EXPECT_EQ(s.Result().targetPosition, chosen.position) << target;
        EXPECT_EQ(s.Result().targetTime, chosen.time) << target;
        EXPECT_EQ(s.Result().referenceOffset, beyond ? 0 : chosen.time - t) << target;
        EXPECT_EQ(s.root.settings.seekMethod, static_cast<uint32_t>(NavSeekMethod_Timestamps));
        EXPECT_LT(rounds, 20) << target;
    }
    for (int64_t target = 0; target < length; target += 100'000) {
        PesStream s(packets, length, bitRate, startTime);
        PesScan::RecordAnalysis(*s.recorder);
        s.root.settings.seekMethod = NavSeekMethod_Position;
        int rounds = 0;
        ASSERT_EQ(s.SeekByte(target, rounds), S_OK) << target;
        int64_t expected = packets.front().position;
        for (const Packet& p : packets) {
            if (p.position <= target) {
                expected = p.position;
            } else {
                if (p.position - target < target - expected) expected = p.position;
                break;
            }
        }
        EXPECT_EQ(s.Result().startPosition, expected) << target;
        EXPECT_LT(rounds, 20) << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, NavScanerCalculatorPESReal,
                         ::testing::Values(RealCase{"dvd_ac3_lpcm_mp2.vob", false, 1},
                                           RealCase{"dvd_ac3_lpcm_mp2.vob", false, 2},
                                           RealCase{"dvd_ac3_lpcm_mp2.vob", false, 3},
                                           RealCase{"dvd_dts.vob", false, 1},
                                           RealCase{"mpeg2_ac3_lpcm.vob", false, 2},
                                           RealCase{"mpeg2_mp2.ts", true, 1},
                                           RealCase{"h264_aac.ts", true, 1},
                                           RealCase{"mpeg2_mp2_30s.ts", true, 1},
                                           RealCase{"mpeg2_mp2_30s.vob", false, 1},
                                           RealCase{"h264_aac_30s.ts", true, 1}),
                         [](const ::testing::TestParamInfo<RealCase>& info) {
                             std::string n = std::string(info.param.name) + "_" + std::to_string(info.param.probeIndex);
                             // Test names may hold only letters, digits and underscores, so
                             // "dvd_dts.vob" with index 1 becomes dvd_dts_vob_1. The index keeps
                             // cases on the same file apart, and the cast is needed because
                             // isalnum is undefined for negative values.
                             std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return n;
                         });

}  // namespace
