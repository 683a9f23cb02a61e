/*
 * Runs the H.263 parse loop over real files and built-up streams and compares the pictures it
 * reports with expected positions, types and sizes. The parser looks for picture starts, the
 * consumer turns a header that parses into an event, and the stream's OnPicture receives it, where
 * a recording subclass stores it for the checks. Process may leave bytes at the end of an input
 * unhandled, and ProcessEndOfInput goes through those as well. The closing tests call the stream,
 * parser and consumer directly, without a loop.
 */
#include "parser/elementary/h263/H263Parser.h"
#include "parser/elementary/h263/H263ParserConsumer.h"
#include "parser/elementary/h263/H263Stream.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"

#include "tests/parser/elementary/h263/H263Builder.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SPL_H263::H263HdrPicture;
using SPL_H263::H263Parser;
using SPL_H263::H263ParserConsumer;
using SPL_H263::H263Stream;
using StreamFixture::Size;

// Keeps a copy of every picture header with its position.
class RecordingH263Stream : public H263Stream {
public:
    // The header behind the event belongs to the consumer, so it is copied by value here; a stored
    // pointer would not preserve one header per picture. The base handler still runs, since it
    // sets the consumed count and the state.
    bool OnPicture(SPL_H263::H263PictureEvent* event, SPL::ConsumeInfo* info) override {
        positions.push_back(event->GetPosition());
        pictures.push_back(*event->GetHeader());
        return H263Stream::OnPicture(event, info);
    }

    std::vector<uint64_t> positions;
    std::vector<H263HdrPicture> pictures;
};

using Loop = SPL::ParserProcessor<H263Parser, H263ParserConsumer, RecordingH263Stream>;

// One row of NAME.frames.csv, in file order (H.263 has no reordering).
struct Frame {
    std::string pictType;
    uint64_t pktPos = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Columns are looked up by name, so their order in the file does not matter. A file that cannot be
// opened gives an empty result, which callers notice by the frame count.
std::vector<Frame> ReadFrames(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> columns;
    // The string stream holds its own copy of the row, so line can be reused as the buffer for
    // each cell.
    for (std::istringstream header(line); std::getline(header, line, ',');) columns.push_back(line);
    auto column = [&](const std::string& key) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == key) return i;
        }
        ADD_FAILURE() << "no column " << key;
        // ADD_FAILURE marks the test as failed but does not leave the lambda, so an index is still
        // needed. The explicit size_t matches the other return, as a deduced return type requires.
        return size_t{0};
    };
    std::vector<Frame> frames;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        for (std::istringstream row(line); std::getline(row, line, ',');) cells.push_back(line);
        // Skips blank and short rows. Every index from column is below columns.size(), so a row
        // that passes has all the cells read next.
        if (cells.size() < columns.size()) continue;
        frames.push_back({cells[column("pict_type")], std::stoull(cells[column("pkt_pos")]),
                          static_cast<uint32_t>(std::stoul(cells[column("width")])),
                          static_cast<uint32_t>(std::stoul(cells[column("height")]))});
    }
    return frames;
}

const char* TypeName(uint32_t pictureType) {
    switch (pictureType) {
        case H263HdrPicture::kPictureI: return "I";
        case H263HdrPicture::kPictureP: return "P";
        case H263HdrPicture::kPictureB: return "B";
        // No expected type is a question mark, so an unknown picture type fails the comparison.
        default: return "?";
    }
}

struct StreamCase {
    const char* name;
    // In units of 100 ns. A 25 Hz clock gives 10000000 / 25 = 400000, and the standard clock of
    // 30000/1001 Hz gives 333666 after truncation.
    uint32_t duration;
};

class H263RealStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(H263RealStreamTest, EveryPictureMatchesFfprobe) {
    const StreamCase& c = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(c.name);
    const std::vector<Frame> frames = ReadFrames(c.name);
    // Stops a missing or truncated table from passing as a match between two short lists.
    ASSERT_EQ(frames.size(), 25u);
    // Results must not depend on how the input is cut. Chunks of 7 bytes are shorter than the 14
    // bytes the parser wants ahead, so headers have to be put together across inputs.
    for (size_t chunk : {bytes.size(), size_t{65536}, size_t{4096}, size_t{188}, size_t{7}}) {
        // A new loop for each chunk size starts with empty recordings and no leftover bytes.
        Loop loop;
        StreamFixture::Feed(loop, bytes, chunk);
        const RecordingH263Stream& stream = loop.GetStream();
        ASSERT_EQ(stream.pictures.size(), frames.size()) << chunk;
        for (size_t i = 0; i < frames.size(); ++i) {
            const H263HdrPicture& h = stream.pictures[i];
            EXPECT_EQ(stream.positions[i], frames[i].pktPos) << i;
            EXPECT_EQ(TypeName(h.pictureType), frames[i].pictType) << i;
            EXPECT_EQ(h.GetWidth(), frames[i].width) << i;
            EXPECT_EQ(h.GetHeight(), frames[i].height) << i;
            EXPECT_EQ(h.GetAvgTimePerFrame(), c.duration) << i;
            // Temporal references count the picture clock; 25 pictures
            // never wrap them.
            if (i > 0) {
                EXPECT_GT(h.TR, stream.pictures[i - 1].TR) << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, H263RealStreamTest,
                         ::testing::Values(StreamCase{"h263_cif.h263", 333666}, StreamCase{"h263_qcif.h263", 333666},
                                           // H.263+ with a custom 25 Hz picture clock.
                                           StreamCase{"h263p.h263", 400000}));

TEST(H263StreamTest, InPlaceLoopFindsEveryPictureOfPackets) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("h263p.h263");
    SPL::ParserProcessorInPlace<H263Parser, H263ParserConsumer, RecordingH263Stream> loop;
    for (size_t at = 0; at < bytes.size(); at += 184) {
        const size_t n = std::min<size_t>(184, bytes.size() - at);
        // True for the last packet only, also when the file size is a multiple of 184. That packet
        // must go through the end-of-input call so that nothing stays pending.
        if (at + n == bytes.size()) {
            loop.ProcessEndOfInput(at, bytes.data() + at, static_cast<int32_t>(n), false, false);
        } else {
            loop.Process(at, bytes.data() + at, static_cast<int32_t>(n), false, false);
        }
    }
    const std::vector<Frame> frames = ReadFrames("h263p.h263");
    ASSERT_EQ(loop.GetStream().positions.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(loop.GetStream().positions[i], frames[i].pktPos);
}

TEST(H263StreamTest, ListenersSeeEveryPicture) {
    const std::vector<uint8_t> bytes = H263Fixture::Stream(H263Fixture::Cif(0, 0), 3);
    SPL::ParserProcessor<H263Parser, H263ParserConsumer, H263Stream> loop;
    StreamFixture::StateRecorder<H263Stream> recorder;
    loop.GetStream().AddListener(&recorder);
    // The first argument is the stream position of the first byte, so reported positions start at
    // 1000 and grow by one coded picture each.
    loop.ProcessEndOfInput(1000, bytes.data(), Size(bytes), false, false);
    const size_t picture = H263Fixture::Coded(H263Fixture::Cif(0, 0)).size();
    EXPECT_EQ(recorder.States(), std::vector<SPL_H263::E_H263StreamState>(3, SPL_H263::H263StatePicture));
    EXPECT_EQ(recorder.Positions(), (std::vector<uint64_t>{1000, 1000 + picture, 1000 + 2 * picture}));
}

TEST(H263StreamTest, APictureAtTheVeryEndIsFoundAtTheEndOfInput) {
    // The last picture header has fewer bytes behind it than the scanner's
    // minimum; only the end-of-input pass finds it.
    std::vector<uint8_t> bytes = H263Fixture::Stream(H263Fixture::Cif(0, 0), 2);
    // Header builds the header alone, without the picture data that Coded adds, so the stream ends
    // right after it.
    const std::vector<uint8_t> last = H263Fixture::Header(H263Fixture::Cif(2, 1));
    bytes.insert(bytes.end(), last.begin(), last.end());
    Loop process;
    process.Process(0, bytes.data(), Size(bytes), false, false);
    EXPECT_EQ(process.GetStream().pictures.size(), 2u);
    Loop atEnd;
    atEnd.ProcessEndOfInput(0, bytes.data(), Size(bytes), false, false);
    ASSERT_EQ(atEnd.GetStream().pictures.size(), 3u);
    EXPECT_EQ(atEnd.GetStream().pictures[2].TR, 2);
}

TEST(H263StreamTest, ALongHeaderCutAtAnInputEndComesBackWhole) {
    // A 15-byte PLUSPTYPE header whose first 13 bytes end an input in which
    // no picture parses: the loop must keep it for the next input.
    H263Fixture::Picture p = H263Fixture::Custom640x480(5, 0);
    // Both settings add optional fields to the header. The size assertion below guards the cut at
    // 113, which relies on a length of exactly 15.
    p.parCode = 15;
    p.cpm = 1;
    const std::vector<uint8_t> header = H263Fixture::Header(p);
    ASSERT_EQ(header.size(), 15u);
    const std::vector<uint8_t> bytes =
        StreamFixture::Concat({StreamFixture::Filler(100), header, StreamFixture::Filler(40)});
    Loop loop;
    // 100 filler bytes plus the first 13 header bytes, so the last two are missing.
    loop.Process(0, bytes.data(), 113, false, false);
    EXPECT_TRUE(loop.GetStream().pictures.empty());
    // Anything above 100 would mean that the loop had given up the beginning of the header.
    const auto processed = static_cast<size_t>(loop.GetProcessedSize());
    EXPECT_LE(processed, 100u);
    // The second input starts at the first unprocessed byte and repeats what the loop did not
    // take. Position, pointer and length all shift by the same amount, which keeps the reported
    // position at 100.
    loop.ProcessEndOfInput(processed, bytes.data() + processed, Size(bytes) - static_cast<int32_t>(processed), false,
                           false);
    ASSERT_EQ(loop.GetStream().pictures.size(), 1u);
    EXPECT_EQ(loop.GetStream().positions[0], 100u);
    EXPECT_EQ(loop.GetStream().pictures[0].TR, 5);
}

TEST(H263StreamTest, BrokenPicturesYieldNoEvent) {
    H263Fixture::Picture broken = H263Fixture::Cif(1, 1);
    // With this format the middle header does not parse. The loop has to move past it and still
    // find the third picture, recognised below by its temporal reference of 2.
    broken.format = 6;
    const std::vector<uint8_t> bytes =
        StreamFixture::Concat({H263Fixture::Coded(H263Fixture::Cif(0, 0)), H263Fixture::Coded(broken),
                               H263Fixture::Coded(H263Fixture::Cif(2, 1))});
    Loop loop;
    loop.ProcessEndOfInput(0, bytes.data(), Size(bytes), false, false);
    ASSERT_EQ(loop.GetStream().pictures.size(), 2u);
    EXPECT_EQ(loop.GetStream().pictures[1].TR, 2);
}

TEST(H263StreamTest, HandlersTakeOneByteAndRefuseOtherEvents) {
    H263Stream stream;
    SPL::ConsumeInfo info;
    H263HdrPicture header;
    SPL_H263::H263PictureEvent picture(&header);
    EXPECT_TRUE(stream.OnEvent(&picture, &info));
    // One consumed byte is enough to move the loop off this picture start, so the same header is
    // not reported again.
    EXPECT_EQ(info.consumed, 1);
    EXPECT_EQ(stream.GetState(), SPL_H263::H263StatePicture);
    EXPECT_EQ(stream.GetEvent(), &picture);
    SPL::BaseEvent plain;
    // Cleared so that a handler that refuses the event but still writes a count would be noticed.
    info.consumed = 0;
    EXPECT_FALSE(stream.OnEvent(&plain, &info));
    EXPECT_EQ(info.consumed, 0);
    const uint8_t byte = 0;
    EXPECT_TRUE(stream.OnData(0, &byte, 1, &info, false));
}

TEST(H263StreamTest, ParserConstruction) {
    H263Parser parser;
    EXPECT_EQ(parser.GetStep(), 4u);
    // The default look-ahead is larger than the one for scanning, 14 against 10 bytes. A picture
    // start with less than this behind it waits for more input or for the end of input.
    EXPECT_EQ(parser.GetMinimumRemaining(), 14u);
    EXPECT_EQ(H263Parser(H263Parser::kScanMinimumRemaining).GetMinimumRemaining(), 10u);
}

TEST(H263StreamTest, ConsumerRefusesWhatDoesNotParse) {
    H263ParserConsumer consumer;
    const std::vector<uint8_t> good = H263Fixture::Coded(H263Fixture::Cif(9, 1));
    SPL::BaseEvent* event = consumer.OnHeader(77, good.data(), Size(good));
    ASSERT_NE(event, nullptr);
    auto* picture = dynamic_cast<SPL_H263::H263PictureEvent*>(event);
    ASSERT_NE(picture, nullptr);
    // The event refers to the consumer's own picture instead of a copy, so it can be read only
    // while the consumer exists.
    EXPECT_EQ(picture->GetHeader(), &consumer.GetPicture());
    EXPECT_EQ(picture->GetPosition(), 77u);
    EXPECT_EQ(picture->GetSize(), good.size());
    EXPECT_FALSE(picture->IsDiscontinuity());
    EXPECT_EQ(consumer.GetPicture().TR, 9);
    // The same bytes parsed above; only the length of 4 is too short for a header.
    EXPECT_EQ(consumer.OnHeader(0, good.data(), 4), nullptr);
    // An H.263 picture start code has 0x80 to 0x83 in its third byte. This one has 01, as in
    // MPEG-style start codes, and must be refused.
    const std::vector<uint8_t> avs = {0x00, 0x00, 0x01, 0xB0, 0x20, 0x20, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(consumer.OnHeader(0, avs.data(), Size(avs)), nullptr);
}

}  // namespace
