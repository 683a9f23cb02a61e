// What dmxdump prints and writes: the listing, streams.tsv, each stream's
// files, bare elementary streams, the recognised formats, and the files it
// refuses.

#include "tools/dmxdump/Dump.h"
#include "tools/dmxdump/StreamRecord.h"

#include "tests/support/TestData.h"
#include "tests/tools/dmxdump/DumpTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using DumpTest::Bytes;

// Renders the report into a string, so the tests compare the whole table, column padding included.
std::string Listing(const DmxDump::DumpReport& report) {
    std::ostringstream out;
    DmxDump::WriteListing(out, report);
    return out.str();
}

// Checks one run three ways: the listing for people, the tab-separated file, and the first AC-3
// packet row against the bytes of the source itself.
TEST(DumpOutputTest, ListingAndStreamsTsvOfAProgramStream) {
    DumpTest::TempFolder out("vob");
    const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path("mpeg2_ac3_lpcm.vob"), &out.Path());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Listing(result.report),
              "format: MPEG-2 program stream\n"
              "name           program  stream_id  substream_id  pid  kind         packets  bytes   first_pts  last_pts\n"
              "sid-0xBD-0x80  0        0xBD       0x80          -    ac3          13       24576   48120      131640\n"
              "sid-0xBD-0xA0  0        0xBD       0xA0          -    dvd-lpcm     96       192000  48600      138019\n"
              "sid-0xE0       0        0xE0       -             -    mpeg2-video  21       40895   48600      131400\n");
    // The same values as in the listing, but a field that does not apply is left empty here where
    // the listing prints "-".
    EXPECT_EQ(DumpTest::ReadText(out.Path() / "streams.tsv"),
              "name\tprogram\tstream_id\tsubstream_id\tpid\tkind\tpackets\tbytes\tfirst_pts\tlast_pts\n"
              "sid-0xBD-0x80\t0\t0xBD\t0x80\t\tac3\t13\t24576\t48120\t131640\n"
              "sid-0xBD-0xA0\t0\t0xBD\t0xA0\t\tdvd-lpcm\t96\t192000\t48600\t138019\n"
              "sid-0xE0\t0\t0xE0\t\t\tmpeg2-video\t21\t40895\t48600\t131400\n");
    // The AC-3 rows: the first packet's position, 4 substream header bytes
    // fewer than its payload, and its PTS without DTS.
    const auto rows = DumpTest::ReadPacketRows(out.Path() / "sid-0xBD-0x80.csv");
    // Stops the test here if there are no rows, since rows[0] is read next.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].position, 2062u);
    EXPECT_EQ(rows[0].pts, 48120u);
    EXPECT_EQ(rows[0].dts, std::nullopt);
    const Bytes source = TestData::ReadFile("mpeg2_ac3_lpcm.vob");
    // The expected size is worked out from the packet at 2062. Its length field is at byte 4 and
    // does not count the first 6 bytes; the PES header is 9 bytes plus the count at byte 8. With a
    // length of 2028 and a count of 5, that is 2028 + 6 - 14 - 4 = 2016.
    const size_t length = size_t{source[2062 + 4]} << 8 | source[2062 + 5];
    const size_t headerLength = 9 + source[2062 + 8];
    EXPECT_EQ(rows[0].size, length + 6 - headerLength - 4);
}

TEST(DumpOutputTest, WithoutAnOutputFolderNothingIsWritten) {
    DumpTest::TempFolder out("none");
    // The input is copied into the watched folder, so a file written beside the input would be
    // counted as well.
    const std::string copy = out.Write("copy.mpg", TestData::ReadFile("mpeg1_mp2.mpg"));
    const DmxDump::DumpResult result = DmxDump::RunDump(copy, nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.report.streams.size(), 2u);
    EXPECT_EQ(result.report.streams[0].kind, "mpeg-audio");
    EXPECT_EQ(result.report.streams[1].kind, "mpeg1-video");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out.Path())) {
        ++files;
    }
    // The one file is the copy itself.
    EXPECT_EQ(files, 1u);
}

// A file without a container is reported as a single stream named "es". Its output must be the
// input byte for byte, and its packet rows must match the reported count.
TEST(DumpOutputTest, ABareElementaryStreamIsItsOwnStream) {
    struct Case {
        const char* file;
        const char* format;
        const char* kind;
    };
    const Case cases[] = {
        {"mpeg2.m2v", "MPEG-2 video elementary stream", "mpeg2-video"},
        {"mpeg1.m1v", "MPEG-1 video elementary stream", "mpeg1-video"},
        {"h264.264", "H.264 elementary stream", "h264"},
        {"mpeg4.m4v", "MPEG-4 Part 2 video elementary stream", "mpeg4-video"},
        {"h263_qcif.h263", "H.263 elementary stream", "h263"},
        {"audio.mp2", "MPEG audio elementary stream", "mpeg-audio"},
        {"audio.ac3", "AC-3 elementary stream", "ac3"},
        {"audio.aac", "AAC elementary stream (ADTS)", "aac-adts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case gets its own folder, because every one writes the same es.es and es.csv.
        DumpTest::TempFolder out(c.file);
        const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(c.file), &out.Path());
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.report.format.Describe(), c.format);
        ASSERT_EQ(result.report.streams.size(), 1u);
        const DmxDump::StreamSummary& es = result.report.streams[0];
        EXPECT_EQ(es.name, "es");
        EXPECT_EQ(es.kind, c.kind);
        // One unit per picture or frame, as ffprobe counts them.
        EXPECT_EQ(es.packets, DumpTest::CountProbePackets(c.file, 0));
        EXPECT_EQ(DumpTest::ReadBytes(out.Path() / "es.es"), TestData::ReadFile(c.file));
        const auto rows = DumpTest::ReadPacketRows(out.Path() / "es.csv");
        ASSERT_EQ(rows.size(), es.packets);
        // Positions count from the start of the file, and without a container there is no PTS to
        // report.
        EXPECT_EQ(rows[0].position, 0u);
        EXPECT_EQ(rows[0].pts, std::nullopt);
    }
}

// Checks the description given to each container format. No output folder is passed, so only the
// report is examined.
TEST(DumpOutputTest, TheFormatsInTheDemultiplexersOrder) {
    struct Case {
        const char* file;
        const char* format;
    };
    const Case cases[] = {
        {"mpeg2_mp2.ts", "MPEG-2 transport stream, 188-byte packets"},
        {"mpeg2_mp2.m2ts", "MPEG-2 transport stream, 192-byte packets"},
        {"mpeg2_mp2_204.ts", "MPEG-2 transport stream, 204-byte packets"},
        {"dvd_ac3_lpcm_mp2.dvd.mpg", "MPEG-2 program stream"},
        {"mpeg1_vcd.mpg", "MPEG-1 system stream"},
        {"pva_mpeg2_mp2.pva", "PVA stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const DmxDump::DumpResult result = DmxDump::RunDump(TestData::Path(c.file), nullptr);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.report.format.Describe(), c.format);
    }
    // Transport streams are listed by PID.
    const DmxDump::DumpResult ts = DmxDump::RunDump(TestData::Path("mpeg2_mp2.ts"), nullptr);
    // PID 256 comes before 257 although its stream id, 0xE0, is the higher one. The program and
    // pid columns are filled here, unlike for a program stream, which shows 0 and "-".
    EXPECT_EQ(Listing(ts.report),
              "format: MPEG-2 transport stream, 188-byte packets\n"
              "name     program  stream_id  substream_id  pid  kind         packets  bytes  first_pts  last_pts\n"
              "pid-256  1        0xE0       -             256  mpeg2-video  25       40895  129600     212400\n"
              "pid-257  1        0xC0       -             257  mpeg-audio   6        16128  128698     204298\n");
}

// An MPEG-2 pack header of 14 bytes: 0x44 after the start code has the top bits 01 of that form,
// and the low three bits of 0xF8 announce no stuffing.
Bytes PackHeader() { return {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8}; }

// Builds a well-formed program stream of 50 packs whose only packets are padding (0xBE), so the
// format is recognised but there is no stream to list.
Bytes PaddingOnlyProgramStream() {
    Bytes out;
    for (int pack = 0; pack < 50; ++pack) {
        const Bytes header = PackHeader();
        out.insert(out.end(), header.begin(), header.end());
        const Bytes padding = {0x00, 0x00, 0x01, 0xBE, 0x07, 0xF2};
        out.insert(out.end(), padding.begin(), padding.end());
        // The fill must equal the length field, 0x07F2 or 2034 bytes, so that the next pack header
        // begins right where the packet ends. Each pack is 14 + 6 + 2034 = 2054 bytes.
        out.insert(out.end(), 0x07F2, 0xFF);
    }
    return out;
}

// Pseudo-random bytes from a fixed seed, the same on each run, so a failure can be repeated.
Bytes Garbage(size_t size) {
    Bytes out(size);
    uint32_t state = 0x12345;
    for (uint8_t& b : out) {
        // The unsigned arithmetic wraps modulo 2^32. The byte is taken from bits 16 to 23, since
        // the lowest bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return out;
}

// Each refusal must fail with its own kind of message and leave no streams.tsv behind.
TEST(DumpOutputTest, RefusesWhatHoldsNoStreamCleanly) {
    DumpTest::TempFolder out("bad");
    Bytes cut = TestData::ReadFile("mpeg2_ac3_lpcm.vob");
    cut.resize(20);  // the first pack header
    struct Case {
        const char* name;
        std::string path;
        const char* error;
    };
    // The input files are written while this array is initialised, so they exist before the loop
    // starts. The "missing" path is only composed, not written, and "a folder" passes the input
    // folder itself.
    const Case cases[] = {
        {"padding only", out.Write("padding.mpg", PaddingOnlyProgramStream()), "no elementary streams found"},
        {"garbage", out.Write("garbage.bin", Garbage(300000)), "not a stream this demultiplexer recognises"},
        {"zeros", out.Write("zeros.bin", Bytes(100000, 0)), "not a stream this demultiplexer recognises"},
        {"empty", out.Write("empty.bin", {}), "is empty"},
        {"a program stream cut after its first pack header", out.Write("cut.vob", cut),
         "not a stream this demultiplexer recognises"},
        {"missing", (out.Path() / "missing.mpg").string(), "cannot open"},
        {"a folder", out.Path().string(), "is not a file"},
        {"Matroska", TestData::Path("foreign/clip.mkv"), "starts like Matroska"},
        {"MP4", TestData::Path("foreign/clip.mp4"), "starts like ISO base media"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output goes to a separate folder, so the inputs in out cannot affect the check for
        // streams.tsv.
        DumpTest::TempFolder folder(std::string("out-") + c.name);
        const DmxDump::DumpResult result = DmxDump::RunDump(c.path, &folder.Path());
        EXPECT_FALSE(result.ok);
        // Looks for a part of the message, which may hold more text around it.
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "streams.tsv"));
    }
}

// Checks how an identifier becomes a file name and how many bytes are skipped at the start of each
// payload. AC-3 and DTS substreams (0x80, 0x8A) skip 4, LPCM (0xA1) skips 7 because 3 bytes of
// LPCM header follow those 4, and 0x21 skips only its id byte.
TEST(DumpOutputTest, StreamNamesAndHeaderSkips) {
    struct Case {
        uint8_t streamId, substreamId;
        uint32_t pid;
        uint8_t pidMode;
        const char* name;
        uint32_t skip;
    };
    const Case cases[] = {
        {0xE0, 0, 0, 0, "sid-0xE0", 0},         {0xBD, 0x80, 0, 0, "sid-0xBD-0x80", 4},
        {0xBD, 0x8A, 0, 0, "sid-0xBD-0x8A", 4}, {0xBD, 0xA1, 0, 0, "sid-0xBD-0xA1", 7},
        {0xBD, 0x21, 0, 0, "sid-0xBD-0x21", 1}, {0xBF, 0x01, 0, 0, "sid-0xBF-0x01", 0},
        {0xE0, 0, 256, 1, "pid-256", 0},
    };
    for (const Case& c : cases) {
        SPL::StreamIdentifier id;
        // With pidMode 1 the name comes from the PID: the last case has stream id 0xE0, like the
        // first, but is called pid-256.
        id.Set(0, c.streamId, c.substreamId, c.pid, c.pidMode);
        EXPECT_EQ(DmxDump::StreamName(id), c.name);
        EXPECT_EQ(DmxDump::HeaderSkipOf(id), c.skip) << c.name;
    }
}

}  // namespace
