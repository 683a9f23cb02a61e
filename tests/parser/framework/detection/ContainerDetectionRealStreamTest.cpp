// Detection in a container under a real parse loop: the committed DVD and
// program streams, cut into inputs of several sizes. A first pass has the
// placeholders detect and build their streams; a second pass over the same
// source feeds those streams, whose embedded loops count what ffprobe counts.

#include "parser/framework/CommonStreamDetector.h"
#include "tests/parser/framework/detection/support/DetectionContainer.h"
#include "tests/parser/framework/detection/support/FrameCounter.h"
#include "tests/parser/framework/detection/support/PesWalker.h"
#include "tests/parser/framework/detection/support/RecordingDetection.h"
#include "tests/support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using DetectionTest::DetectionContainer;
using DetectionTest::DetectionLoop;
using DetectionTest::FrameCounter;
using DetectionTest::LoopDriver;
using DetectionTest::Placeholder;
using ::testing::IsEmpty;

// Names the same type as the full template, so typeid on this alias matches streams that a
// placeholder creates under the long name.
template <typename Processor>
using Stream = SPL::BaseStreamTemplate<Processor, SPL_PS::PSPESStream>;

// Builds the DTS substream streams the base placeholder leaves to the
// demultiplexer, from the callback, as the demultiplexer does.
class DTSBuildingPlaceholder : public Placeholder {
public:
    using Placeholder::Placeholder;

    // The descriptor arrives by reference, so the new stream gets a copy of its own. The substream
    // header length is passed as the skip, which keeps those bytes of each packet away from the
    // DTS loop.
    void OnDetectedSubstreamDTS(const SPL_DTS::DTSStreamDescriptor& descriptor,
                                const SPL::StreamIdentifier& substream) override {
        ++callbacks;
        GetContainer()->AddStream(new Stream<SPL::DTSInPlaceLoop>(
            substream, std::make_unique<SPL_DTS::DTSStreamDescriptor>(descriptor), kAC3SubstreamHeaderBytes));
    }

    // Static because the container creates the placeholders through createDetector and has
    // released them by the time the test looks. Being shared, it must be set to zero before each
    // run.
    static int callbacks;
};
int DTSBuildingPlaceholder::callbacks = 0;

// One stream the container must end up with. The type is held by reference because type_info
// cannot be copied; the objects typeid yields live until the program ends. A negative probeIndex
// marks a stream whose frames are not counted.
struct Expected {
    uint8_t streamId;
    uint8_t substreamId;
    const std::type_info& type;
    int probeIndex;
};

// The list must be complete: the test also compares its length with the number of streams built.
struct Case {
    const char* file;
    std::vector<Expected> streams;
};

// Serves both as the key of the counter maps and as failure text. Storing and looking up a counter
// must therefore use identifiers with the same fields.
std::string Name(const SPL::StreamIdentifier& id) {
    char text[SPL::StreamIdentifier::kFormatBufferSize];
    id.Format(text);
    return text;
}

// The table is built on the first call and shared afterwards. A probeIndex is the stream's index
// within its file, not its place in the list: the entries of dvd_ac3_lpcm_mp2.dvd.mpg start at 1,
// those of the .vob at 0.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"mpeg2_ac3_lpcm.vob",
         {{0xE0, 0, typeid(Stream<SPL::VESInPlaceLoop>), 0},
          {0xBD, 0x80, typeid(Stream<SPL::AC3InPlaceLoop>), 1},
          {0xBD, 0xA0, typeid(Stream<SPL_LPCM::LPCMStream>), 2}}},
        {"dvd_ac3_lpcm_mp2.vob",
         {{0xE0, 0, typeid(Stream<SPL::VESInPlaceLoop>), 0},
          {0xBD, 0x80, typeid(Stream<SPL::AC3InPlaceLoop>), 1},
          {0xBD, 0xA0, typeid(Stream<SPL_LPCM::LPCMStream>), 2},
          {0xC0, 0, typeid(Stream<SPL::AESInPlaceLoop>), 3}}},
        // With navigation packets (private stream 2) in every pack.
        {"dvd_ac3_lpcm_mp2.dvd.mpg",
         {{0xE0, 0, typeid(Stream<SPL::VESInPlaceLoop>), 1},
          {0xBD, 0x80, typeid(Stream<SPL::AC3InPlaceLoop>), 2},
          {0xBD, 0xA0, typeid(Stream<SPL_LPCM::LPCMStream>), 3},
          {0xC0, 0, typeid(Stream<SPL::AESInPlaceLoop>), 4},
          {0xBF, 0, typeid(SPL_PS::PSPESStream), -1}}},
        {"dvd_dts.vob",
         {{0xE0, 0, typeid(Stream<SPL::VESInPlaceLoop>), 0},
          {0xBD, 0x88, typeid(Stream<SPL::DTSInPlaceLoop>), 1}}},
        // A real H.264 stream is H.264, not MPEG-4 video.
        {"h264_ac3.vob",
         {{0xE2, 0, typeid(Stream<SPL::H264InPlaceLoop>), 0},
          {0xBD, 0x80, typeid(Stream<SPL::AC3InPlaceLoop>), 1}}},
        {"mpeg4_mp2.vob",
         {{0xE0, 0, typeid(Stream<SPL::MPEG4InPlaceLoop>), 0},
          {0xC0, 0, typeid(Stream<SPL::AESInPlaceLoop>), 1}}},
    };
    return cases;
}

TEST(ContainerDetectionRealStreamTest, DetectedStreamsParseEveryFrame) {
    for (const Case& c : Cases()) {
        // Detection and frame counts must not depend on where inputs end. 2048 is the usual DVD
        // pack size, so those cuts can fall on pack borders, while 777 does not divide it and
        // moves the cut from pack to pack.
        for (const size_t chunk : {size_t{65536}, size_t{2048}, size_t{777}}) {
            SCOPED_TRACE(std::string(c.file) + " chunk " + std::to_string(chunk));
            const std::vector<uint8_t> source = TestData::ReadFile(c.file);
            DetectionLoop loop;
            DetectionContainer& container = loop.GetStream();
            // Set before any input is driven, because placeholders are created while the first
            // pass parses.
            container.createDetector = [](DetectionContainer& owner, const SPL::StreamIdentifier& id, uint32_t kind) {
                return new DTSBuildingPlaceholder(id, &owner, kind);
            };
            DTSBuildingPlaceholder::callbacks = 0;
            LoopDriver driver(loop, source, chunk);
            driver.Finish();

            // The argument says that no more input will come, so a placeholder that is still
            // undecided does not hold up the result. The streams are built only after this.
            ASSERT_TRUE(container.DetectAll(true));
            container.CreateDetectedStreams();
            EXPECT_THAT(container.GetDetectors(), IsEmpty());
            // The DTS substream must be reported exactly once however many inputs carried it, and
            // in the other files not at all.
            EXPECT_EQ(DTSBuildingPlaceholder::callbacks, c.file == std::string("dvd_dts.vob") ? 1 : 0);
            // Every child left is a stream of the map.
            EXPECT_EQ(container.GetChildren().size(), container.GetStreams().size());

            std::map<std::string, std::unique_ptr<FrameCounter>> counters;
            ASSERT_EQ(container.GetStreams().size(), c.streams.size());
            for (const Expected& expected : c.streams) {
                SPL::StreamIdentifier id;
                id.Set(0, expected.streamId, expected.substreamId, 0, 0);
                SPL_PS::PSPESStream* stream = nullptr;
                // A search by the two ids instead of a map lookup, because the table does not fix
                // the substream id under which private stream 2 (0xBF) is stored. For the other
                // streams both ids must match.
                for (const auto& [key, candidate] : container.GetStreams()) {
                    if (key.streamId == expected.streamId &&
                        (key.substreamId == expected.substreamId || expected.streamId == 0xBF)) {
                        stream = candidate;
                    }
                }
                ASSERT_NE(stream, nullptr) << Name(id);
                // Dereferencing gives the dynamic type, which is why the pointer is asserted to be
                // non-null first.
                EXPECT_EQ(typeid(*stream), expected.type) << Name(id);
                // The plain private stream 2 entry has no embedded loop to attach to. The others
                // get their counter before the second pass starts, so that it sees the frames from
                // the beginning of the file.
                if (expected.probeIndex >= 0) {
                    auto counter = std::make_unique<FrameCounter>();
                    ASSERT_TRUE(counter->Attach(stream->GetElementaryStream())) << Name(id);
                    counters[Name(id)] = std::move(counter);
                }
            }

            // Second pass: every packet now reaches its stream.
            loop.Reset();
            // The second pass presents the same positions again, so the loop's state is reset
            // before the driver goes back to the start.
            driver.Rewind();
            driver.Finish();
            // Closing comes before the counts are read, so that a last frame still held at the end
            // of the input can be included.
            container.Close();
            for (const Expected& expected : c.streams) {
                if (expected.probeIndex < 0) {
                    continue;
                }
                SPL::StreamIdentifier id;
                id.Set(0, expected.streamId, expected.substreamId, 0, 0);
                EXPECT_EQ(counters[Name(id)]->frames, PesWalker::ProbePacketCount(c.file, expected.probeIndex))
                    << Name(id);
            }
        }
    }
}

TEST(ContainerDetectionRealStreamTest, APacketCutByTheInputEndSurvivesTheRelease) {
    const std::vector<uint8_t> source = TestData::ReadFile("dvd_ac3_lpcm_mp2.vob");
    DetectionLoop loop;
    DetectionContainer& container = loop.GetStream();
    LoopDriver driver(loop, source, 1000);
    // Stop where a packet continues past the input.
    size_t at = 20000;
    // The driver advances in the same 1000-byte steps that it cuts inputs into. The search ends at
    // the first stop with payload outstanding, or at the end of the source, where the assertion
    // below fails.
    driver.RunUntil(at);
    while (loop.GetConsumeInfo().remaining == 0 && at < source.size()) {
        at += 1000;
        driver.RunUntil(at);
    }
    ASSERT_GT(loop.GetConsumeInfo().remaining, 0);
    // The loop holds the relay, never the placeholder itself.
    EXPECT_EQ(loop.GetConsumeInfo().payloadConsumer, &container.GetPayloadRelay());
    // The loop keeps its consumer pointer across the release of the placeholder. With the relay in
    // between, only the relay's target has to be cleared, and the pointer in the loop stays valid.
    const SPL::BaseEventConsumer* placeholder = container.GetPayloadRelay().GetTarget();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_NE(dynamic_cast<const Placeholder*>(placeholder), nullptr);

    ASSERT_TRUE(container.DetectAll(true));
    container.CreateDetectedStreams();
    // The placeholder that was receiving the packet has been released, so the relay must have let
    // go of it before more input arrives.
    EXPECT_EQ(container.GetPayloadRelay().GetTarget(), nullptr);
    EXPECT_THAT(container.GetDetectors(), IsEmpty());
    // The released objects no longer exist. Their addresses are compared as plain pointers and
    // never followed.
    for (const void* released : container.GetReleased()) {
        EXPECT_NE(static_cast<const void*>(container.GetCurrentStream()), released);
    }

    std::map<std::string, std::unique_ptr<FrameCounter>> counters;
    for (const auto& [key, stream] : container.GetStreams()) {
        auto counter = std::make_unique<FrameCounter>();
        counter->Attach(stream->GetElementaryStream());
        counters[Name(key)] = std::move(counter);
    }
    // Without this, an empty map would let the final loop pass without checking anything.
    ASSERT_FALSE(counters.empty());
    // The rest of the cut packet is passed over; what follows is parsed.
    driver.Finish();
    container.Close();
    for (const auto& [name, counter] : counters) {
        // No exact count is possible here: the frames before the cut went to the placeholders, and
        // the new streams start in the middle of the file.
        EXPECT_GT(counter->frames, 0u) << name;
    }
}

}  // namespace

namespace {

// What a transport-stream PID hands its program-stream code: each PES
// packet's first piece as a header event, the rest as continuation bytes.
void DeliverPid(DetectionContainer& container, const std::vector<PesWalker::Piece>& pieces) {
    // These live across the pieces. The event refers to header, so each successful Parse renews
    // what it delivers, and info carries the outstanding size and the consumer from a packet's
    // first piece to its continuations.
    SPL::ConsumeInfo info;
    SPL_PS::PSPesPacket header;
    SPL::BaseEventParser<SPL_PS::PSPesPacket> event(&header);
    for (const PesWalker::Piece& piece : pieces) {
        const auto size = static_cast<uint32_t>(piece.bytes.size());
        if (piece.packetStart) {
            if (!header.Parse(piece.bytes.data(), size, true)) {
                continue;
            }
            event.Set(piece.position, piece.bytes.data(), size, false, false);
            // Each packet start begins with an empty info, so neither the remaining size nor the
            // consumer of the packet before can direct its continuations.
            info.Clear();
            container.OnEvent(&event, &info);
        } else if (info.remaining != 0 && info.payloadConsumer != nullptr) {
            // Continuations go straight to the consumer that the header event left in info and do
            // not pass through the container again.
            info.consumed = 0;
            info.payloadConsumer->OnData(piece.position, piece.bytes.data(), static_cast<int32_t>(size), &info,
                                         false);
        }
    }
}

// One PID of a transport stream. The type is a pointer here, unlike the reference in Expected,
// because some kinds must build no stream and need a null.
struct TransportCase {
    const char* file;
    uint32_t pid;
    uint32_t expectedKind;  // from the PMT
    uint32_t detectedKind;
    const std::type_info* type;  // null: the base placeholder builds nothing
    int probeIndex;
};

TEST(ContainerDetectionRealStreamTest, TransportStreamPayloadsInPidMode) {
    // Some PIDs appear with the kind from the PMT, others with an unknown one, and h264_aac.ts PID
    // 257 with both. The two rows for that PID must end in the same kind and the same stream type.
    const std::vector<TransportCase> cases = {
        {"h264_ac3.m2ts", 4352, SPL::StreamKind_AC3, 3, &typeid(Stream<SPL::AC3InPlaceLoop>), 1},
        {"mpeg2_ac3_systemb.ts", 257, SPL::StreamKind_Unknown, 3, &typeid(Stream<SPL::AC3InPlaceLoop>), 1},
        {"h264_ac3.m2ts", 4113, SPL::StreamKind_H264, 10, &typeid(Stream<SPL::H264InPlaceLoop>), 0},
        {"h264_aac.ts", 257, SPL::StreamKind_AACADTS, 4, &typeid(Stream<SPL::AACInPlaceLoop>), 1},
        {"h264_aac.ts", 257, SPL::StreamKind_Unknown, 4, &typeid(Stream<SPL::AACInPlaceLoop>), 1},
        {"h264_aac.ts", 256, SPL::StreamKind_Unknown, 10, &typeid(Stream<SPL::H264InPlaceLoop>), 0},
        {"mpeg2_mp2.ts", 256, SPL::StreamKind_MPEGVideo, 1, &typeid(Stream<SPL::VESInPlaceLoop>), 0},
        {"mpeg2_mp2.ts", 257, SPL::StreamKind_MPEGAudio, 2, &typeid(Stream<SPL::AESInPlaceLoop>), 1},
        {"h264_latm.ts", 257, SPL::StreamKind_AACLATM, 5, nullptr, 1},
        {"s302m.ts", 256, SPL::StreamKind_AES3, 13, nullptr, 0},
    };
    for (const TransportCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " pid " + std::to_string(c.pid) + " expected " +
                     std::to_string(c.expectedKind));
        const std::vector<PesWalker::Piece> pieces =
            PesWalker::TransportStreamPesPieces(TestData::ReadFile(c.file), c.pid);
        ASSERT_FALSE(pieces.empty());
        DetectionContainer container;
        // Releases the container's children also when an ASSERT leaves the test early. It is
        // declared after the container and so is destroyed before it.
        struct Releaser {
            DetectionContainer& container;
            ~Releaser() { container.Release(); }
        } releaser{container};
        // Set before the first packet, since placeholders are created during delivery and must
        // already be in PID mode, as checked below.
        container.SetPid(c.pid);
        const uint32_t expected = c.expectedKind;
        // Ignores the kind the container proposes and uses the one from the table, which stands
        // for what the PMT announced.
        container.createDetector = [expected](DetectionContainer& owner, const SPL::StreamIdentifier& id, uint32_t) {
            return new Placeholder(id, &owner, expected);
        };
        DeliverPid(container, pieces);
        ASSERT_EQ(container.GetDetectors().size(), 1u);
        // The reference is good only until CreateDetectedStreams releases the placeholder, so the
        // mode and the detected kind are read before that call.
        const Placeholder& placeholder = *container.GetDetectors().begin()->second;
        EXPECT_TRUE(placeholder.GetDetectionId().pidMode);
        ASSERT_TRUE(container.DetectAll(true));
        EXPECT_EQ(placeholder.GetDetectedKind(), c.detectedKind);
        container.CreateDetectedStreams();
        EXPECT_THAT(container.GetDetectors(), IsEmpty());

        if (c.type == nullptr) {
            EXPECT_THAT(container.GetStreams(), IsEmpty());
        } else {
            ASSERT_EQ(container.GetStreams().size(), 1u);
            SPL_PS::PSPESStream* stream = container.GetStreams().begin()->second;
            EXPECT_EQ(typeid(*stream), *c.type);
            EXPECT_EQ(stream->GetElementaryStream()->GetStreamId().pid, c.pid);
            FrameCounter counter;
            ASSERT_TRUE(counter.Attach(stream->GetElementaryStream()));
            // The same pieces are delivered a second time from their first position, so the
            // container has to forget the first pass.
            static_cast<SPL::BaseEventConsumer&>(container).Reset();
            DeliverPid(container, pieces);
            container.Close();
            EXPECT_EQ(counter.frames, PesWalker::ProbePacketCount(c.file, c.probeIndex));
        }
    }
}

// MPEG-1 system streams have their own container stream class; their
// payloads go through the same embedded loops.
TEST(ContainerDetectionRealStreamTest, EmbeddedLoopsOverMpeg1SystemStreamPayloads) {
    struct SystemCase {
        const char* file;
        uint8_t streamId;
        int probeIndex;
    };
    for (const SystemCase& c : {SystemCase{"mpeg1_mp2.mpg", 0xE0, 0}, SystemCase{"mpeg1_mp2.mpg", 0xC0, 1},
                                SystemCase{"mpeg1_2mp2.mpg", 0xC1, 2}, SystemCase{"mpeg1_vcd.mpg", 0xE0, 0},
                                SystemCase{"mpeg1_vcd.mpg", 0xC0, 1}}) {
        for (const size_t chunk : {size_t{0}, size_t{333}}) {
            SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.streamId) + " chunk " + std::to_string(chunk));
            const std::vector<PesWalker::Piece> pieces = PesWalker::PayloadPieces(
                PesWalker::PacketsOf(PesWalker::ProgramStreamPackets(TestData::ReadFile(c.file)), c.streamId), chunk);
            FrameCounter counter;
            // A generic lambda, because the video and audio loops are different types that share
            // only the calls used here. The counter is attached before the first piece, and the
            // loop is closed before the count is compared.
            auto count = [&](auto& loop) {
                counter.Attach(&loop.GetStream());
                for (const PesWalker::Piece& piece : pieces) {
                    loop.Process(piece.position, piece.bytes.data(), static_cast<int32_t>(piece.bytes.size()), false,
                                 piece.packetStart);
                }
                loop.Close();
            };
            // In MPEG system streams, ids from 0xE0 are video and 0xC0 to 0xDF audio; the table
            // holds nothing outside these two ranges.
            if (c.streamId >= 0xE0) {
                SPL::VESInPlaceLoop loop;
                count(loop);
            } else {
                SPL::AESInPlaceLoop loop;
                count(loop);
            }
            EXPECT_EQ(counter.frames, PesWalker::ProbePacketCount(c.file, c.probeIndex));
        }
    }
}

}  // namespace

namespace {

using RecordingPlaceholder = DetectionTest::Recording<Placeholder>;

TEST(ContainerDetectionRealStreamTest, EveryStreamIsReportedOnce) {
    struct ReportCase {
        const char* file;
        // The substream id is written in decimal, so AC-3 in 0x80 reads "SubstreamAC3 128". The
        // names must be listed in sorted order, because the collected ones are sorted before the
        // comparison.
        std::vector<std::string> callbacks;  // "name substream" of every placeholder
    };
    const std::vector<ReportCase> cases = {
        {"dvd_ac3_lpcm_mp2.vob", {"MPEGAudio 0", "MPEGVideo 0", "SubstreamAC3 128", "SubstreamLPCM 160"}},
        {"dvd_ac3_lpcm_mp2.dvd.mpg",
         {"MPEGAudio 0", "MPEGVideo 0", "PlainPES 0", "SubstreamAC3 128", "SubstreamLPCM 160"}},
        {"dvd_dts.vob", {"MPEGVideo 0", "SubstreamDTS 136"}},
        {"h264_ac3.vob", {"H264 0", "SubstreamAC3 128"}},
        {"mpeg4_mp2.vob", {"MPEG4Video 0", "MPEGAudio 0"}},
    };
    for (const ReportCase& c : cases) {
        for (const size_t chunk : {size_t{65536}, size_t{1500}}) {
            SCOPED_TRACE(std::string(c.file) + " chunk " + std::to_string(chunk));
            const std::vector<uint8_t> source = TestData::ReadFile(c.file);
            DetectionLoop loop;
            DetectionContainer& container = loop.GetStream();
            container.createDetector = [](DetectionContainer& owner, const SPL::StreamIdentifier& id, uint32_t kind) {
                return new RecordingPlaceholder(id, &owner, kind);
            };
            LoopDriver driver(loop, source, chunk);
            driver.Finish();
            ASSERT_TRUE(container.DetectAll(true));
            // Asking again reports nothing new.
            ASSERT_TRUE(container.DetectAll(true));
            std::vector<std::string> callbacks;
            for (const auto& [key, detector] : container.GetDetectors()) {
                // The downcast holds because createDetector above makes nothing but
                // RecordingPlaceholder. The records are read while the placeholders still exist;
                // this test does not call CreateDetectedStreams, which would release them.
                for (const DetectionTest::Callback& callback :
                     static_cast<const RecordingPlaceholder&>(*detector).Callbacks()) {
                    callbacks.push_back(callback.name + " " + std::to_string(callback.identifier.substreamId));
                }
            }
            // Sorting removes the order of the detector map from the comparison. A stream reported
            // twice still shows, as a repeated entry.
            std::sort(callbacks.begin(), callbacks.end());
            EXPECT_EQ(callbacks, c.callbacks);
        }
    }
}

}  // namespace
