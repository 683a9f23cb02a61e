// PES packets, pack headers and system headers of real streams made by
// ffmpeg, read through the library's headers and PES streams and compared
// with ffprobe's packets (pts, dts, pos) and ffmpeg's own extraction.

#include "parser/containers/ps/PSPESStream.h"
#include "parser/framework/ParserProcessor.h"

#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using PSTest::Bytes;
using PSTest::PayloadCollector;
using Key = PSTest::Container::Key;
using Loop = SPL::ParserProcessor<PSTest::Parser, PSTest::Consumer, PSTest::Container>;

// Files whose packs are MPEG-2. The MPEG-1 files have their own test below, since strict parsing
// reads nothing but padding from them.
const char* const kProgramStreams[] = {"mpeg2_ac3_lpcm.vob", "dvd_ac3_lpcm_mp2.vob", "dvd_ac3_lpcm_mp2.dvd.mpg",
                                       "dvd_dts.vob",        "h264_ac3.vob",         "mpeg4_mp2.vob"};

// ffprobe's id of a program-stream stream: 0x1xx for a stream_id, the
// substream id of private_stream_1 below 0x100.
Key KeyOf(uint32_t probeId) {
    // The cast keeps the low byte: 0x1E0 becomes (0xE0, 0), while 0x80 becomes (0xBD, 0x80). The
    // result has the same form as the keys Container::OnEvent builds from the parsed headers, so
    // both sides can be looked up in one map.
    return probeId >= 0x100 ? Key(static_cast<uint8_t>(probeId), 0) : Key(0xBD, static_cast<uint8_t>(probeId));
}

// Runs a program stream through a parse loop in chunks and collects every
// PES stream's headers and payload (without the substream header of
// private_stream_1, as ffmpeg's extraction has it).
struct PSRun {
    // Declared before loop and so destroyed after it: the streams inside the loop are given raw
    // pointers to these collectors. The unique_ptr keeps each collector's address fixed while the
    // map grows.
    std::map<Key, std::unique_ptr<PayloadCollector>> collectors;
    std::unique_ptr<Loop> loop;

    // The whole source is parsed inside the constructor, so the results are complete once the
    // object exists. The collectors keep a pointer to source, which therefore has to outlive this
    // object.
    PSRun(const Bytes& source, const std::function<size_t()>& chunks) {
        loop = std::make_unique<Loop>();
        // Must be set before Feed. Container calls it when a key first appears and before it
        // passes on that packet's header event, so the collector also sees the first header.
        loop->GetStream().onNewStream = [this, &source](const Key& key, SPL_PS::PSPESStream& stream) {
            // In these files the private_stream_1 payloads start with a 4-byte substream header.
            // The collector drops it from every packet, not just from the first.
            auto collector = std::make_unique<PayloadCollector>(key.first == 0xBD ? 4 : 0);
            collector->source = &source;
            stream.AddListener(collector.get());
            collectors[key] = std::move(collector);
        };
        PSTest::Feed(*loop, source, chunks);
    }
    const PSTest::Container& Container() { return loop->GetStream(); }
};

// Each call builds fresh generators, so every file is cut with the same random sequence and a
// failure can be repeated.
std::vector<std::pair<std::string, std::function<size_t()>>> Chunkings() {
    // Feed limits a chunk to what is left of the source, so 1 << 30 delivers these files in one
    // call. The last generator gives 1 to 9 bytes at a time, which cuts start codes, headers and
    // substream headers in many places.
    return {{"whole", [] { return size_t{1} << 30; }},
            {"2048", [] { return size_t{2048}; }},
            {"1000", [] { return size_t{1000}; }},
            {"61", [] { return size_t{61}; }},
            {"random", PSTest::RandomChunks(12345, 4096)},
            {"tiny random", PSTest::RandomChunks(777, 9)}};
}

// The ASSERTs here return from this function only, so a caller goes on with its next chunking
// after a failure.
void ExpectPayloadsMatchExtraction(const std::string& name, const Bytes& source,
                                   std::map<Key, std::unique_ptr<PayloadCollector>>& collectors) {
    const auto oracle = TestData::ReadStreamsOracle(name);
    const auto ids = PSTest::ReadProbeStreamIds(name);
    // An empty oracle would let the loop below pass without comparing anything.
    ASSERT_FALSE(oracle.empty());
    for (const auto& expected : oracle) {
        if (expected.bytes == 0) {
            continue;  // the DVD navigation stream, which ffmpeg extracts as nothing
        }
        SCOPED_TRACE(expected.codecName);
        const Key key = KeyOf(ids.at(expected.index));
        // Checked before the lookup below, because operator[] would insert a null collector for a
        // missing key and the dereference would crash the test.
        ASSERT_TRUE(collectors.count(key)) << "no PES stream " << int(key.first) << "/" << int(key.second);
        const PayloadCollector& c = *collectors[key];
        // The size is compared apart from the hash so that a failure shows whether bytes were lost
        // or added, or only changed.
        EXPECT_EQ(c.payload.size(), expected.bytes);
        EXPECT_EQ(TestData::Sha256Hex(c.payload), expected.sha256);
        // Counts the pieces whose reported position does not lead back to the same bytes in the
        // source. The hash alone would not notice wrong positions.
        EXPECT_EQ(c.misplaced, 0u);
    }
    (void)source;
}

TEST(PSRealStreamsTest, PayloadsOfProgramStreamsMatchTheExtractionInAnyChunking) {
    for (const char* name : kProgramStreams) {
        const Bytes source = TestData::ReadFile(name);
        for (const auto& [label, chunks] : Chunkings()) {
            SCOPED_TRACE(std::string(name) + " in chunks " + label);
            // A new loop for every chunking: no parser state is carried over, and the result may
            // not depend on where the input was cut.
            PSRun run(source, chunks);
            ExpectPayloadsMatchExtraction(name, source, run.collectors);
        }
    }
}

TEST(PSRealStreamsTest, HeadersOfProgramStreamsMatchFFprobe) {
    for (const char* name : kProgramStreams) {
        SCOPED_TRACE(name);
        const Bytes source = TestData::ReadFile(name);
        PSRun run(source, [] { return size_t{2048}; });
        const auto ids = PSTest::ReadProbeStreamIds(name);
        // Headers by stream and by the position of their PES packet, which is what ffprobe gives
        // as pos for a program stream.
        std::map<Key, std::map<uint64_t, PayloadCollector::Header>> byPosition;
        for (const auto& [key, collector] : run.collectors) {
            for (const auto& h : collector->headers) {
                byPosition[key][h.position] = h;
            }
        }
        int compared = 0;
        for (const PSTest::ProbePacket& p : PSTest::ReadProbePackets(name)) {
            // A packet without a position cannot be tied to a PES header, and one whose stream has
            // no id in the probe file has no key.
            if (!p.pos || !ids.count(p.streamIndex)) {
                continue;
            }
            const Key key = KeyOf(ids.at(p.streamIndex));
            // For a stream that was never seen, operator[] adds an empty map, so the search ends
            // at end() and the ASSERT below reports it instead of an exception.
            const auto found = byPosition[key].find(static_cast<uint64_t>(*p.pos));
            ASSERT_NE(found, byPosition[key].end()) << "no PES header at " << *p.pos;
            const PayloadCollector::Header& h = found->second;
            if (!h.pts) {
                continue;  // ffmpeg interpolates the time of a packet without PTS
            }
            ++compared;
            // p.pts is an optional: if ffprobe gave no value, the comparison is unequal and the
            // test fails.
            EXPECT_EQ(p.pts, static_cast<int64_t>(*h.pts)) << "at " << *p.pos;
            // A PES header carries a DTS only where it differs from the PTS, so a missing DTS
            // stands for the PTS.
            EXPECT_EQ(p.dts, static_cast<int64_t>(h.dts ? *h.dts : *h.pts)) << "at " << *p.pos;
        }
        // Keeps the test from passing when nearly all packets were skipped by the two continues
        // above.
        EXPECT_GT(compared, 15);
    }
}

// Sets every video packet's PES_packet_length to 0, walking the packs and
// packets by their lengths so that payload bytes that look like start codes
// are left alone. Returns how many packets changed; *end receives where the
// last video packet ends.
int MakeVideoUnbounded(Bytes& source, size_t* end) {
    int changed = 0;
    // Fourteen bytes must be left because the pack branch reads p[13]. A shorter tail, such as a
    // 4-byte end code without a length field, is not looked at.
    for (size_t i = 0; i + 14 <= source.size();) {
        const uint8_t* p = source.data() + i;
        EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1) << "at " << i;
        // The EXPECT above only records the failure. Without a start code here there is no length
        // to go on with, so the walk stops.
        if (!(p[0] == 0 && p[1] == 0 && p[2] == 1)) return changed;
        if (SPL_PS::PSPackHeader::IsPackStart(p)) {
            // The low three bits of byte 13 count the stuffing bytes after the 14-byte header:
            // 0xF8 advances 14 bytes, 0xFB advances 17.
            i += 14 + (p[13] & 7);
            continue;
        }
        // Has to be read before the field is cleared, since p points into source and the step to
        // the next packet still needs it. Bytes 07 EC give 2028, so the next packet starts at i +
        // 2034.
        const size_t length = size_t{p[4]} << 8 | p[5];
        // Video stream_ids are 0xE0 to 0xEF. The mask matters for h264_ac3.vob, whose video is
        // 0xE2. *end is written only in this branch, so it keeps the caller's value when there is
        // no video.
        if ((p[3] & 0xF0) == 0xE0) {
            source[i + 4] = source[i + 5] = 0;
            ++changed;
            *end = i + 6 + length;
        }
        i += 6 + length;
    }
    return changed;
}

// The id 0xE2 in h264_ac3.vob makes sure that more than the usual 0xE0 is handled as video.
const char* const kVideoStreams[] = {"mpeg2_ac3_lpcm.vob", "dvd_ac3_lpcm_mp2.dvd.mpg", "h264_ac3.vob"};

TEST(PSRealStreamsTest, UnboundedVideoPacketsEndAtTheNextStartCode) {
    // The same streams with every video packet's PES_packet_length set to 0:
    // each packet then ends where the next pack or PES packet begins.
    for (const char* name : kVideoStreams) {
        // A copy that can be changed. Only length fields are cleared, never payload bytes, so the
        // oracle of the untouched file still applies.
        Bytes source = TestData::ReadFile(name);
        size_t end = 0;
        // Proves that the rewrite took place. Otherwise the test would only repeat the one with
        // bounded packets.
        ASSERT_GT(MakeVideoUnbounded(source, &end), 5);
        for (const auto& [label, chunks] : Chunkings()) {
            SCOPED_TRACE(std::string(name) + " in chunks " + label);
            // The end of an unbounded packet is known only once the next start code has been seen,
            // and the small chunkings cut through that start code.
            PSRun run(source, chunks);
            ExpectPayloadsMatchExtraction(name, source, run.collectors);
        }
    }
}

TEST(PSRealStreamsTest, UnboundedVideoPacketAtTheEndOfTheSource) {
    // The unbounded copies cut where their last video packet ends: nothing
    // follows that packet, and the video is still ffmpeg's to the last byte.
    for (const char* name : kVideoStreams) {
        Bytes source = TestData::ReadFile(name);
        size_t end = 0;
        ASSERT_GT(MakeVideoUnbounded(source, &end), 5);
        // end is the offset just past the last video payload byte. Packets of other streams behind
        // it are lost with the cut, so only the video is compared below.
        source.resize(end);
        const auto oracle = TestData::ReadStreamsOracle(name);
        const auto ids = PSTest::ReadProbeStreamIds(name);
        const auto video = std::find_if(oracle.begin(), oracle.end(),
                                        [](const TestData::OracleStream& s) { return s.codecType == "video"; });
        ASSERT_NE(video, oracle.end()) << name;
        const Key key = KeyOf(ids.at(video->index));
        for (const auto& [label, chunks] : Chunkings()) {
            SCOPED_TRACE(std::string(name) + " in chunks " + label);
            // With no start code behind the last packet, it is the ProcessEndOfInput call at the
            // end of Feed that tells the loop no more data will come.
            PSRun run(source, chunks);
            ASSERT_TRUE(run.collectors.count(key));
            const PayloadCollector& c = *run.collectors[key];
            EXPECT_EQ(c.payload.size(), video->bytes);
            EXPECT_EQ(TestData::Sha256Hex(c.payload), video->sha256);
        }
    }
}

TEST(PSRealStreamsTest, PackHeadersOfProgramStreams) {
    for (const char* name : kProgramStreams) {
        SCOPED_TRACE(name);
        const Bytes source = TestData::ReadFile(name);
        size_t packStarts = 0;
        // Tries every byte offset, not only pack boundaries, and leaves five readable bytes at
        // each. The count below agrees only if no payload in these files looks like a pack start.
        for (size_t i = 0; i + 5 <= source.size(); ++i) {
            packStarts += SPL_PS::PSPackHeader::IsPackStart(source.data() + i) ? 1 : 0;
        }
        PSRun run(source, PSTest::RandomChunks(7, 3000));
        const auto& packs = run.Container().packs;
        ASSERT_EQ(packs.size(), packStarts);
        uint64_t last = 0;
        for (size_t i = 0; i < packs.size(); ++i) {
            const SPL_PS::PSPackHeader& pack = packs[i].second;
            EXPECT_TRUE(pack.IsValid());
            // The extension counts 27 MHz ticks within one 90 kHz tick and so runs from 0 to 299.
            EXPECT_LT(pack.GetSCRExtension(), 300);
            EXPECT_EQ(pack.GetProgramMuxRate(), packs[0].second.GetProgramMuxRate());
            // The first pack has no predecessor, and its SCR may be 0, which would not be greater
            // than the initial value of last.
            if (i > 0) {
                // Base and extension are compared as one number, base * 300 + extension: base 100
                // with extension 299 is 30299, and base 101 with extension 0 is 30300.
                EXPECT_GT(pack.GetSCR27MHz(), last);
            }
            last = pack.GetSCR27MHz();
        }
        // Every pack's SCR comes before the PTS of the first PES packet.
        uint64_t firstPts = ~uint64_t{0};
        // The smallest PTS over all streams, because the streams are interleaved and the first
        // packet in the file need not have the earliest time.
        for (const auto& [key, collector] : run.collectors) {
            for (const auto& h : collector->headers) {
                if (h.pts) {
                    firstPts = std::min(firstPts, *h.pts);
                }
            }
        }
        // Both values are in 90 kHz units, so the SCR base can be compared with a PTS without
        // conversion.
        EXPECT_LT(packs[0].second.GetSCRBase(), firstPts);
        // Selects dvd_ac3_lpcm_mp2.dvd.mpg alone. The names that begin with "dvd_" lack the
        // leading dot, and the fixed pack size is not expected of them.
        if (std::string(name).find(".dvd.") != std::string::npos) {
            for (size_t i = 0; i < packs.size(); ++i) {
                EXPECT_EQ(packs[i].first, 2048 * i);  // 2048-byte DVD packs
            }
        }
    }
}

TEST(PSRealStreamsTest, SystemHeadersOfProgramStreams) {
    // A scale of 0 counts the buffer bound in units of 128 bytes, 1 in units of 1024. So 4096
    // bytes is a bound of 32 at scale 0, and 230 * 1024 is a bound of 230 at scale 1.
    struct Entry {
        uint8_t streamId;
        uint8_t scale;
        uint32_t bytes;
    };
    // audioBound counts audio streams, not entries: the first case has 2 but lists only 0xBD,
    // since both of its audio streams travel in private_stream_1.
    struct Case {
        const char* name;
        uint8_t audioBound;
        uint8_t videoBound;
        std::vector<Entry> entries;
    };
    // What ffmpeg's muxers declare: 230 KiB for video, 4 KiB for audio, and
    // for DVDs every video stream (0xB9), every audio stream (0xB8), private
    // stream 1 (without a bound) and private stream 2.
    const Case cases[] = {
        {"mpeg2_ac3_lpcm.vob", 2, 1, {{0xE0, 1, 230 * 1024}, {0xBD, 0, 4096}}},
        {"dvd_ac3_lpcm_mp2.vob", 3, 1, {{0xE0, 1, 230 * 1024}, {0xBD, 0, 4096}, {0xC0, 0, 4096}}},
        {"dvd_ac3_lpcm_mp2.dvd.mpg",
         3,
         1,
         {{0xB9, 1, 230 * 1024}, {0xB8, 0, 4096}, {0xBD, 0, 0}, {0xBF, 1, 2 * 1024}}},
        {"dvd_dts.vob", 1, 1, {{0xE0, 1, 230 * 1024}, {0xBD, 0, 4096}}},
        {"h264_ac3.vob", 1, 1, {{0xE2, 1, 230 * 1024}, {0xBD, 0, 4096}}},
        {"mpeg4_mp2.vob", 1, 1, {{0xE0, 1, 230 * 1024}, {0xC0, 0, 4096}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes source = TestData::ReadFile(c.name);
        PSRun run(source, [] { return size_t{4096}; });
        const auto& headers = run.Container().systemHeaders;
        ASSERT_FALSE(headers.empty());
        EXPECT_EQ(headers[0].first, 14u);  // right after the first pack header
        // Every system header of a file has to match the same expectation, not just the first one.
        for (const auto& [position, h] : headers) {
            EXPECT_TRUE(h.IsValid());
            EXPECT_EQ(h.GetAudioBound(), c.audioBound);
            EXPECT_EQ(h.GetVideoBound(), c.videoBound);
            // The rate bound is in units of 50 bytes per second, which is 400 bits per second.
            EXPECT_EQ(h.GetRateBitsPerSecond(), h.GetRateBound() * 400);
            // The stream's rate never exceeds the bound.
            EXPECT_LE(run.Container().packs[0].second.GetProgramMuxRate(), h.GetRateBound());
            // Six fixed bytes follow the length field, then three for each entry: two entries give
            // 12, four give 18.
            EXPECT_EQ(h.GetHeaderLength(), 6 + 3 * c.entries.size());
            // An ASSERT, because the loop below indexes the parsed entries by the expected count.
            ASSERT_EQ(h.GetEntries().size(), c.entries.size());
            for (size_t i = 0; i < c.entries.size(); ++i) {
                EXPECT_EQ(h.GetEntries()[i].GetStreamId(), c.entries[i].streamId);
                EXPECT_EQ(h.GetEntries()[i].GetBufferBoundScale(), c.entries[i].scale);
                EXPECT_EQ(h.GetEntries()[i].GetBufferSizeBytes(), c.entries[i].bytes);
            }
        }
    }
}

TEST(PSRealStreamsTest, MPEG1SystemStreamsHaveNoMPEG2HeadersButTheSameSystemHeader) {
    // entryIds and audioBounds run in parallel, with one element for each system header in file
    // order.
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> entryIds;  // per system header
        std::vector<uint8_t> audioBounds;
    };
    const Case cases[] = {
        {"mpeg1_mp2.mpg", {{0xE0, 0xC0}}, {1}},
        {"mpeg1_2mp2.mpg", {{0xE0, 0xC0, 0xC1}}, {2}},
        // The VCD layout: a video-only and an audio-only system header.
        {"mpeg1_vcd.mpg", {{0xE0}, {0xC0}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes source = TestData::ReadFile(c.name);
        PSRun run(source, [] { return size_t{1500}; });
        EXPECT_TRUE(run.Container().packs.empty());  // MPEG-1 packs are not MPEG-2 packs
        // MPEG-1 packet headers never begin '10': refused in strict mode.
        // Only padding, which has no optional header in either form, is read.
        for (const auto& [key, collector] : run.collectors) {
            // The loop may also run zero times: a file without padding produces no PES stream at
            // all.
            EXPECT_EQ(key.first, SPL_PS::PSPesPacket::kPaddingStream);
        }
        const auto& headers = run.Container().systemHeaders;
        ASSERT_EQ(headers.size(), c.entryIds.size());
        for (size_t k = 0; k < headers.size(); ++k) {
            const SPL_PS::PSHdrSysPack& h = headers[k].second;
            // An audio bound of 0 is valid and expected for the video-only header of the VCD file.
            EXPECT_EQ(h.GetAudioBound(), c.audioBounds[k]);
            ASSERT_EQ(h.GetEntries().size(), c.entryIds[k].size());
            for (size_t i = 0; i < c.entryIds[k].size(); ++i) {
                EXPECT_EQ(h.GetEntries()[i].GetStreamId(), c.entryIds[k][i]);
            }
        }
    }
}

// ---- PES packets carried in transport streams (PID mode) ----

struct TSCase {
    const char* name;
    // Distance between packet starts: 188 for plain transport packets, 192 where four extra bytes
    // precede each one.
    uint32_t stride;
};
const TSCase kTransportStreams[] = {{"mpeg2_mp2.ts", 188},    {"h264_aac.ts", 188},          {"h264_latm.ts", 188},
                                    {"mpeg2_ac3_systemb.ts", 188}, {"eac3.ts", 188},       {"two_programs.ts", 188},
                                    {"s302m.ts", 188},        {"mpeg2_mp2.m2ts", 192},       {"h264_ac3.m2ts", 192},
                                    {"pcm_bluray.m2ts", 192}};

// Each PID's PES packets through a PES stream in PID mode: the payload of a
// unit-start packet is the header event, later payloads go to OnData.
struct TSRun {
    // Packets of different PIDs are interleaved, so each PID needs its own header, event and
    // consume info to continue where its last packet stopped.
    struct PerPID {
        std::unique_ptr<SPL_PS::PSPESStream> stream;
        std::unique_ptr<PayloadCollector> collector;
        SPL_PS::PSPesPacket header;
        SPL_PS::PESHeaderEvent event;
        SPL::ConsumeInfo info;
    };
    // The event of each entry points at the header beside it. Map nodes do not move, so the
    // pointer stays valid while more PIDs are added.
    std::map<uint16_t, PerPID> pids;
    // Needed because the collector records where the PES data starts while ffprobe gives the start
    // of the packet around it: 380 and 376 for a packet without adaptation field at a stride of
    // 188.
    std::map<uint64_t, uint64_t> packetOfPayload;  // payload position to packet position

    TSRun(const Bytes& source, uint32_t stride, const std::map<int, uint32_t>& wanted) {
        for (const auto& [index, pid] : wanted) {
            PerPID& p = pids[static_cast<uint16_t>(pid)];
            SPL::StreamIdentifier id;
            // The stream is identified by its PID, where Container passes a stream_id and
            // substream id and leaves the PID at 0.
            id.Set(1, 0, 0, pid, 1);
            p.stream = std::make_unique<SPL_PS::PSPESStream>(id, nullptr);
            p.collector = std::make_unique<PayloadCollector>();
            p.collector->source = &source;
            p.stream->AddListener(p.collector.get());
            p.event.SetHeader(&p.header);
        }
        Walk(source, stride);
    }

    // A function of its own because ASSERT macros return without a value, which a constructor does
    // not allow.
    void Walk(const Bytes& source, uint32_t stride) {
        for (const PSTest::TSPayload& t : PSTest::WalkTransportStream(source, stride)) {
            // find, not operator[], so that PIDs nobody asked for, such as those of tables, are
            // passed over and not added.
            auto found = pids.find(t.pid);
            if (found == pids.end()) {
                continue;
            }
            PerPID& p = found->second;
            if (t.unitStart) {
                // The parse sees this one transport payload only, so the optional PES header has
                // to fit in it.
                ASSERT_TRUE(p.header.Parse(t.data, t.size, true)) << "at " << t.packetPosition;
                packetOfPayload[t.payloadPosition] = t.packetPosition;
                // The event covers the whole payload, header and first payload bytes together,
                // which is why all t.size bytes are expected to be consumed.
                p.event.Set(t.payloadPosition, t.data, t.size, false, false);
                p.info.consumed = 0;
                ASSERT_TRUE(p.stream->OnEvent(&p.event, &p.info));
                EXPECT_EQ(p.info.consumed, static_cast<int32_t>(t.size));
            } else if (p.info.remaining != 0) {
                // Reached only while info.remaining, left by the PID's previous call, is not zero.
                // Payloads outside a PES packet are thereby skipped. consumed is cleared because
                // info is reused from call to call.
                p.info.consumed = 0;
                EXPECT_TRUE(p.stream->OnData(t.payloadPosition, t.data, static_cast<int32_t>(t.size), &p.info, false));
                EXPECT_EQ(p.info.consumed, static_cast<int32_t>(t.size)) << "at " << t.packetPosition;
            }
        }
    }
};

TEST(PSRealStreamsTest, PESPacketsOfTransportStreamsMatchFFprobeAndTheExtraction) {
    for (const TSCase& c : kTransportStreams) {
        SCOPED_TRACE(c.name);
        const Bytes source = TestData::ReadFile(c.name);
        const auto ids = PSTest::ReadProbeStreamIds(c.name);
        TSRun run(source, c.stride, ids);

        for (const auto& expected : TestData::ReadStreamsOracle(c.name)) {
            SCOPED_TRACE(expected.codecName);
            // ffprobe's id for a transport stream's stream is the PID, so the id serves directly
            // as the key.
            const PayloadCollector& collector = *run.pids.at(static_cast<uint16_t>(ids.at(expected.index))).collector;
            EXPECT_EQ(collector.payload.size(), expected.bytes);
            EXPECT_EQ(TestData::Sha256Hex(collector.payload), expected.sha256);
            EXPECT_EQ(collector.misplaced, 0u);
        }

        // One map is enough for all PIDs, since a transport packet belongs to exactly one PID and
        // two headers cannot share a position.
        std::map<uint64_t, PayloadCollector::Header> byPacket;
        for (const auto& [pid, p] : run.pids) {
            for (const auto& h : p.collector->headers) {
                byPacket[run.packetOfPayload.at(h.position)] = h;
            }
        }
        int compared = 0;
        for (const PSTest::ProbePacket& p : PSTest::ReadProbePackets(c.name)) {
            if (!p.pos) {
                continue;
            }
            const auto found = byPacket.find(static_cast<uint64_t>(*p.pos));
            ASSERT_NE(found, byPacket.end()) << "no PES header in the packet at " << *p.pos;
            // Stricter than the program stream test: here every PES packet that ffprobe gives a
            // position for must carry a PTS.
            ASSERT_TRUE(found->second.pts.has_value());
            ++compared;
            EXPECT_EQ(p.pts, static_cast<int64_t>(*found->second.pts));
            const auto& dts = found->second.dts;
            EXPECT_EQ(p.dts, static_cast<int64_t>(dts ? *dts : *found->second.pts));
        }
        EXPECT_GT(compared, 10);
    }
}

}  // namespace
