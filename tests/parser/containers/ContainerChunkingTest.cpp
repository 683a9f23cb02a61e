// The program-stream, MPEG-1 system-stream and PVA containers over real and
// hand-built streams in many chunkings, as the demultiplexer runs them (a
// pass that detects, then a pass over the streams built): each stream's
// payload equals what ffmpeg extracts of it, whatever the chunks.

#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"

#include "tests/parser/containers/PayloadCollector.h"
#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using PSTest::Bytes;
using Key = ContainerTest::PayloadKey;

// Both passes; the payload of the second, by stream identifier.
template <typename Loop, typename Container, typename ES>
std::map<Key, Bytes> Demultiplex(const Bytes& source, const std::function<size_t()>& chunks, uint32_t addedState) {
    // One loop serves both passes, because the streams that CreateDetectedStreams builds belong to
    // its container and the second pass delivers payload through them.
    auto loop = std::make_unique<Loop>();
    Container& container = loop->GetStream();
    PSTest::Feed(*loop, source, chunks);
    // EXPECT rather than ASSERT, since an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(container.DetectAll(true));
    container.CreateDetectedStreams();
    // The same source is fed again from its first byte, so what the first pass left in the loop
    // must be gone before that.
    loop->Reset();
    ContainerTest::PayloadCollector<Container, ES> collector(container, addedState);
    // Attaching only now keeps the detecting pass out of the payloads; otherwise bytes announced
    // in it could be counted twice.
    collector.Attach();
    PSTest::Feed(*loop, source, chunks);
    // The collector is destroyed before the loop, so it has to leave the listener lists while both
    // still exist.
    collector.Detach();
    EXPECT_EQ(collector.unexpected, 0);
    return collector.payloads;
}

using PSLoop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                    SPL_PS::PSProgramStream>;
using SSLoop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;
using PVALoop = SPL::ParserProcessor<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>;

// Picks, at run time, which set of template arguments RunContainer gives to Demultiplex.
enum class Kind { Program, System, PVA };

struct Source {
    const char* file;
    Kind kind;
    std::map<int, Key> streams;  // ffprobe's index to the stream identifier
};

// Turns the run-time kind into compile-time types. The system-stream loop uses the same
// PSProgramStreamParser as the program-stream loop; its consumer and container differ.
std::map<Key, Bytes> RunContainer(const Source& s, const Bytes& source, const std::function<size_t()>& chunks) {
    switch (s.kind) {
        case Kind::Program:
            return Demultiplex<PSLoop, SPL_PS::PSProgramStream, SPL_PS::PSPESStream>(
                source, chunks, SPL_PS::ProgramStreamState_StreamAdded);
        case Kind::System:
            return Demultiplex<SSLoop, SPL_SS::SSSystemStream, SPL_SS::SSESStream>(
                source, chunks, SPL_SS::SystemStreamState_StreamAdded);
        case Kind::PVA:
            return Demultiplex<PVALoop, SPL_PVA::PVAStream, SPL_PVA::PVAEStream>(source, chunks,
                                                                               SPL_PVA::PVAStreamState_StreamAdded);
    }
    // Reached only with a value outside the enumeration. The empty map then fails the test's check
    // that the key is present.
    return {};
}

TEST(ContainerChunkingTest, PayloadsEqualTheExtractionInAnyChunking) {
    // A key is stream id and substream id: {0xBD, 0x80} is substream 0x80 of private stream 1,
    // while {0xE0, 0} has no substream. The indices must be those of the oracle, which need not
    // start at 0, as dvd_ac3_lpcm_mp2 shows.
    const Source sources[] = {
        {"mpeg2_ac3_lpcm.vob", Kind::Program, {{0, {0xE0, 0}}, {1, {0xBD, 0x80}}, {2, {0xBD, 0xA0}}}},
        {"dvd_ac3_lpcm_mp2.dvd.mpg",
         Kind::Program,
         {{1, {0xE0, 0}}, {2, {0xBD, 0x80}}, {3, {0xBD, 0xA0}}, {4, {0xC0, 0}}}},
        {"h264_ac3.vob", Kind::Program, {{0, {0xE2, 0}}, {1, {0xBD, 0x80}}}},
        {"mpeg4_mp2.vob", Kind::Program, {{0, {0xE0, 0}}, {1, {0xC0, 0}}}},
        {"psmap_h264_mp2.mpg", Kind::Program, {{0, {0xE0, 0}}, {1, {0xC0, 0}}}},
        {"mpeg1_2mp2.mpg", Kind::System, {{0, {0xE0, 0}}, {1, {0xC0, 0}}, {2, {0xC1, 0}}}},
        {"mpeg1_vcd.mpg", Kind::System, {{0, {0xE0, 0}}, {1, {0xC0, 0}}}},
        {"pva_mpeg2_mp2.pva", Kind::PVA, {{0, {1, 0}}, {1, {2, 0}}}},
    };
    // Large, fixed and irregular sizes, so that headers and payloads are split at many different
    // places. Each label goes into the failure trace.
    const std::vector<std::pair<std::string, std::function<size_t()>>> chunkings = {
        {"64 KiB", [] { return size_t{0x10000}; }},
        {"2048", [] { return size_t{2048}; }},
        {"random", PSTest::RandomChunks(4242, 5000)},
        {"small random", PSTest::RandomChunks(31, 97)},
    };
    for (const Source& s : sources) {
        const Bytes source = TestData::ReadFile(s.file);
        const auto oracle = TestData::ReadStreamsOracle(s.file);
        for (const auto& [label, chunks] : chunkings) {
            SCOPED_TRACE(std::string(s.file) + " in chunks of " + label);
            const std::map<Key, Bytes> payloads = RunContainer(s, source, chunks);
            for (const TestData::OracleStream& expected : oracle) {
                // A stream with nothing extracted is passed over before the lookup, so it needs no
                // entry in the table above.
                if (expected.bytes == 0) {
                    continue;
                }
                SCOPED_TRACE(expected.codecName);
                // at() throws for an index that the table lacks, so a stream with payload cannot
                // go uncompared unnoticed.
                const Key key = s.streams.at(expected.index);
                // ASSERT because the lines below call at() with this key. It ends the whole test,
                // including the remaining chunkings and files.
                ASSERT_TRUE(payloads.count(key));
                // The size is compared apart from the hash, so that a failure tells how many bytes
                // are missing or extra.
                EXPECT_EQ(payloads.at(key).size(), expected.bytes);
                EXPECT_EQ(TestData::Sha256Hex(payloads.at(key)), expected.sha256);
            }
        }
    }
}

}  // namespace
