// The container adapters over real multiplexes: the container parser of the
// library splits the stream, the adapter under test takes one elementary
// stream's packets, and a recording target keeps what it delivers. The
// bytes must equal ffmpeg's own extraction of the stream.

#include "filter/adapters/DPSPESStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filter/adapters/DPSProgramStream.h"
#include "filter/adapters/DSSESStream.h"
#include "filter/adapters/DStreamEPVA.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "parser/framework/ParserProcessor.h"
#include "tests/filter/support/RecordingTarget.h"
#include "tests/parser/elementary/VideoTestSupport.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/support/TestData.h"

namespace {

using DMX::DeliveryRecord;

using AdapterTest::Delivered;
using AdapterTest::RecordingTarget;

using PSLoop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                    SPL_PS::PSProgramStream>;
using SSLoop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;
using PVALoop = SPL::ParserProcessor<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>;

// The other three fields stay 0, and so does the substream unless one is given. Program stream
// cases with private substreams pass both ids, the system stream and PVA tests only the first.
SPL::StreamIdentifier Id(uint8_t streamId, uint8_t substreamId = 0) {
    SPL::StreamIdentifier id;
    id.Set(0, streamId, substreamId, 0, 0);
    return id;
}

// Takes the first stream with that codec name, so a file with two streams of one codec is only
// ever compared against the first. A missing codec records a non-fatal failure and returns a
// default OracleStream, so the caller's comparisons still run after it.
TestData::OracleStream Oracle(const std::vector<TestData::OracleStream>& streams, const std::string& codec) {
    for (const TestData::OracleStream& s : streams) {
        if (s.codecName == codec) return s;
    }
    ADD_FAILURE() << "no " << codec;
    return TestData::OracleStream();
}

// One elementary stream of a multiplex. A substreamId of 0 stands for a stream without substreams,
// and skip is the count of bytes between the start of a packet's payload and the elementary data.
struct PSCase {
    const char* file;
    uint8_t streamId;
    uint8_t substreamId;
    int32_t skip;
    const char* codec;
};

// The parameter is the size of the pieces the file is fed in.
class ProgramStreamAdapter : public testing::TestWithParam<size_t> {};

// 2048 matches the packs; 1000 and 65536 cut packet and substream headers
// wherever they fall.
TEST_P(ProgramStreamAdapter, PayloadsLessTheirPrivateHeaderEqualTheExtraction) {
    // The first two cases route by substream and drop four bytes per packet. The third takes the
    // video of the first file with nothing to drop, so both ways through the adapter run over the
    // same multiplex.
    const PSCase cases[] = {
        {"mpeg2_ac3_lpcm.vob", 0xBD, 0x80, 4, "ac3"},
        {"dvd_ac3_lpcm_mp2.vob", 0xBD, 0x80, 4, "ac3"},
        {"mpeg2_ac3_lpcm.vob", 0xE0, 0, 0, "mpeg2video"},
    };
    for (const PSCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.codec);
        const std::vector<uint8_t> file = TestData::ReadFile(c.file);
        RecordingTarget target;
        PSLoop loop;
        // The stream receives the adapter as a raw pointer and the test never deletes it. The
        // adapter is given the address of target, so target is declared before the loop: locals
        // are destroyed in reverse order, and the target outlives the loop.
        loop.GetStream().AddStream(new DMX::DPSPESStream(Id(c.streamId, c.substreamId), nullptr, &target, nullptr, c.skip));
        VideoTest::Feed(loop, file, GetParam());
        const TestData::OracleStream oracle = Oracle(TestData::ReadStreamsOracle(c.file), c.codec);
        const std::vector<uint8_t> bytes = target.Bytes();
        // The size is compared as well as the hash because a hash mismatch alone would not tell
        // whether bytes are lost, added or changed.
        EXPECT_EQ(bytes.size(), oracle.bytes);
        EXPECT_EQ(TestData::Sha256Hex(bytes), oracle.sha256);

        // One timed record per packet with a PTS, at its payload; continuation
        // bytes carry no reference time; the plain adapter's clock stays 0.
        const auto packets = PesPayloads::FromProgramStream(file, c.streamId, c.substreamId ? c.substreamId : -1);
        // Counts the records that carry a start time, as the checks inside the loop pass just as
        // well when there are none.
        size_t timed = 0;
        for (const Delivered& d : target.records) {
            if (d.start != DeliveryRecord::kNone) {
                ++timed;
                EXPECT_EQ(d.timed, 1);
                EXPECT_EQ(d.reference, 0);
            } else {
                EXPECT_EQ(d.reference, DeliveryRecord::kNone);
            }
        }
        EXPECT_GT(timed, 0u);
        // Only an upper bound, since a packet without a PTS gives no timed record.
        EXPECT_LE(timed, packets.size());
        // The oracle's position is that of the payload with the private header still in front. The
        // first delivered byte must therefore lie skip bytes further on: 4 for the AC-3 cases, 0
        // for the video.
        EXPECT_EQ(target.records.front().position, static_cast<int64_t>(packets.front().position) + c.skip);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ProgramStreamAdapter, testing::Values(1000u, 2048u, 65536u));

// An input that ends inside the private header of a substream packet: the
// rest of the header is skipped at the start of the next input, not
// delivered.
TEST(ProgramStreamAdapterCut, PrivateHeaderCutByTheInputEnd) {
    const std::vector<uint8_t> file = TestData::ReadFile("mpeg2_ac3_lpcm.vob");
    const auto packets = PesPayloads::FromProgramStream(file, 0xBD, 0x80);
    // The cut is made in packets[2], and at least one whole packet has to follow it, so that a
    // wrong skip count would also show in later data.
    ASSERT_GT(packets.size(), 3u);
    // 0 ends the input just before the four header bytes and 4 just after them, so these two are
    // the borders. 1 to 3 leave 3, 2 and 1 header bytes for the next input.
    for (size_t cut = 0; cut <= 4; ++cut) {
        SCOPED_TRACE(cut);
        const size_t at = static_cast<size_t>(packets[2].position) + cut;
        RecordingTarget target;
        PSLoop loop;
        loop.GetStream().AddStream(new DMX::DPSPESStream(Id(0xBD, 0x80), nullptr, &target, nullptr, 4));
        const std::vector<uint8_t> head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
        // This input is not flagged as the end, so the parser may leave a tail it cannot finish
        // yet.
        loop.Process(0, head.data(), static_cast<int32_t>(head.size()), false, false);
        const size_t processed = static_cast<size_t>(loop.GetProcessedSize());
        // Resumes where the parser stopped, not at the cut: bytes it left must be presented again
        // or they would be lost. If it took everything with cut at 2, rest starts two bytes into
        // the private header, and the adapter has to remember that two more are to be dropped.
        const std::vector<uint8_t> rest(file.begin() + static_cast<std::ptrdiff_t>(processed), file.end());
        VideoTest::Feed(loop, rest, 65536);  // positions restart; only the bytes count here
        const TestData::OracleStream oracle = Oracle(TestData::ReadStreamsOracle("mpeg2_ac3_lpcm.vob"), "ac3");
        // One hash over what both inputs delivered. A header byte let through or a payload byte
        // dropped at the seam changes it.
        EXPECT_EQ(TestData::Sha256Hex(target.Bytes()), oracle.sha256);
    }
}

TEST(SystemStreamAdapter, AudioPacketsEqualTheExtraction) {
    const std::vector<uint8_t> file = TestData::ReadFile("mpeg1_mp2.mpg");
    for (size_t chunk : {1000u, 2048u, 65536u}) {
        RecordingTarget target;
        SSLoop loop;
        // Audio packets of a system stream have no private header here, hence a skip of 0 and no
        // substream.
        loop.GetStream().AddStream(new DMX::DSSESStream(Id(0xC0), nullptr, &target, nullptr, 0));
        VideoTest::Feed(loop, file, chunk);
        const TestData::OracleStream oracle = Oracle(TestData::ReadStreamsOracle("mpeg1_mp2.mpg"), "mp2");
        EXPECT_EQ(TestData::Sha256Hex(target.Bytes()), oracle.sha256) << chunk;
        ASSERT_FALSE(target.records.empty());
        // The first record must be a timed one for its start to be compared. A 90 kHz tick is
        // 1000/9 units of 100 ns, written as 2000/18 so that adding 9 rounds to the nearest: 47698
        // gives 95396009 / 18 = 5299778.
        EXPECT_EQ(target.records.front().timed, 1);
        // The first audio PTS: ffprobe's first audio packet, 47698 at 90 kHz.
        EXPECT_EQ(target.records.front().start, (47698 * 2000 + 9) / 18);
        // Unlike the program stream adapter above, this one gives no reference time even on its
        // timed records.
        for (const Delivered& d : target.records) EXPECT_EQ(d.reference, DeliveryRecord::kNone);
    }
}

// Substream header bytes are stripped here too (a hand-made id routed like
// a substream: its first byte stands for the private header).
TEST(SystemStreamAdapter, HeaderBytesToSkipAreStripped) {
    const std::vector<uint8_t> file = TestData::ReadFile("mpeg1_mp2.mpg");
    RecordingTarget whole;
    RecordingTarget stripped;
    SSLoop a;
    a.GetStream().AddStream(new DMX::DSSESStream(Id(0xC0), nullptr, &whole, nullptr, 0));
    VideoTest::Feed(a, file, 2048);
    SSLoop b;
    // The only difference from the first run is the skip of 4. File and piece size are the same,
    // so the records of the first run can serve to work out what this one should deliver.
    b.GetStream().AddStream(new DMX::DSSESStream(Id(0xC0), nullptr, &stripped, nullptr, 4));
    VideoTest::Feed(b, file, 2048);
    std::vector<uint8_t> expected;
    size_t packets = 0;
    for (const Delivered& d : whole.records) {
        // A timed record is taken as the start of a packet and loses four bytes, an untimed one as
        // its continuation and stays whole. The very first record counts as a start even if it is
        // untimed. A start record must hold at least four bytes for the iterator arithmetic to be
        // valid.
        if (d.timed != 0 || packets == 0) {
            ++packets;
            expected.insert(expected.end(), d.bytes.begin() + 4, d.bytes.end());
        } else {
            expected.insert(expected.end(), d.bytes.begin(), d.bytes.end());
        }
    }
    EXPECT_EQ(stripped.Bytes(), expected);
}

TEST(PVAAdapter, AudioAndVideoEqualTheExtraction) {
    const std::vector<uint8_t> file = TestData::ReadFile("pva_mpeg2_mp2.pva");
    const auto oracle = TestData::ReadStreamsOracle("pva_mpeg2_mp2.pva");
    for (size_t chunk : {1000u, 65536u}) {
        RecordingTarget video;
        RecordingTarget audio;
        PVALoop loop;
        // Both adapters hang on one loop, so the routing is tested too: a packet handed to the
        // wrong one would spoil both hashes.
        loop.GetStream().AddStream(new DMX::DStreamEPVA(Id(1), nullptr, &video, nullptr, 0));
        loop.GetStream().AddStream(new DMX::DStreamEPVA(Id(2), nullptr, &audio, nullptr, 0));
        VideoTest::Feed(loop, file, chunk);
        EXPECT_EQ(TestData::Sha256Hex(video.Bytes()), Oracle(oracle, "mpeg2video").sha256) << chunk;
        EXPECT_EQ(TestData::Sha256Hex(audio.Bytes()), Oracle(oracle, "mp2").sha256) << chunk;
        ASSERT_FALSE(audio.records.empty());
        // Only the presence of a time is checked here, not its value.
        EXPECT_NE(audio.records.front().start, DeliveryRecord::kNone);
    }
}

}  // namespace

namespace {

// Pack positions and SCR bases (90 kHz) of a program stream, read directly.
struct Pack {
    size_t position;
    uint64_t scr;
};
// Walks the file byte by byte without the library's parser, so the expected clock values do not
// depend on the code under test. Packs come out in file order.
std::vector<Pack> Packs(const std::vector<uint8_t>& file) {
    std::vector<Pack> packs;
    // Written as i + 10 <= size because size - 10 would wrap around for a file shorter than ten
    // bytes.
    for (size_t i = 0; i + 10 <= file.size(); ++i) {
        // The top two bits after the start code must be 01, which marks an MPEG-2 pack; the MPEG-1
        // pack header starts differently and is passed over.
        if (file[i] == 0 && file[i + 1] == 0 && file[i + 2] == 1 && file[i + 3] == 0xBA && (file[i + 4] & 0xC0) == 0x40) {
            const uint8_t* p = &file[i + 4];
            // The 33 bits are spread over five bytes with marker bits between them, which the
            // masks drop. The casts come before the shifts because bit 32 does not fit a 32-bit
            // value. Example: 44 00 0C 04 04 gives 0x08 << 12 = 32768 plus 0x04 << 5 = 128, so
            // 32896.
            const uint64_t scr = (uint64_t(p[0] & 0x38) << 27) | (uint64_t(p[0] & 0x03) << 28) | (uint64_t(p[1]) << 20) |
                                 (uint64_t(p[2] & 0xF8) << 12) | (uint64_t(p[2] & 0x03) << 13) | (uint64_t(p[3]) << 5) |
                                 (uint64_t(p[4]) >> 3);
            packs.push_back({i, scr});
        }
    }
    return packs;
}

using DPSLoop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                     DMX::DPSProgramStream>;

TEST(ProgramStreamClock, FirstAndLastSCRInEitherReadingOrder) {
    const std::vector<uint8_t> file = TestData::ReadFile("mpeg2_ac3_lpcm.vob");
    const std::vector<Pack> packs = Packs(file);
    ASSERT_GT(packs.size(), 10u);
    const Pack first = packs.front();
    const Pack last = packs.back();
    // Shared by both reading orders, since the result must not depend on the order in which the
    // packs arrive.
    auto check = [&](const DMX::DPSProgramStream& stream) {
        EXPECT_EQ(stream.GetFirstClockSample().position, static_cast<int64_t>(first.position));
        EXPECT_EQ(stream.GetFirstClockSample().time, DMX::Time90kTo100ns(first.scr));
        EXPECT_EQ(stream.GetLastClockSample().position, static_cast<int64_t>(last.position));
        EXPECT_EQ(stream.GetLastClockSample().time, DMX::Time90kTo100ns(last.scr));
    };
    {
        DPSLoop loop;
        VideoTest::Feed(loop, file, 65536);
        check(loop.GetStream());
    }
    {
        // Backwards, one pack at a time, each a discontinuity.
        DPSLoop loop;
        // Testing before decrementing lets the unsigned k run from size - 1 down to 0 without
        // wrapping.
        for (size_t k = packs.size(); k-- > 0;) {
            // A pack reaches up to the next one, the last up to the end of the file.
            const size_t end = k + 1 < packs.size() ? packs[k + 1].position : file.size();
            // Each pack is passed with its true file position. The last clock sample comes with
            // the first call and must survive all later ones, while the first sample has to move
            // down with every call.
            loop.ProcessEndOfInput(packs[k].position, file.data() + packs[k].position,
                                   static_cast<int32_t>(end - packs[k].position), true, false);
        }
        check(loop.GetStream());
    }
}

}  // namespace
