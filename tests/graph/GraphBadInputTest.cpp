// Damaged copies of real multiplexes through the host graph (under the
// sanitizers in the debug build): starts and ends cut at and inside packs,
// a dropped pack, seeded bit flips. Every run ends, played or failed, never
// by the time-out; a cut or a dropped pack loses only the packets it
// damaged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/graph/GraphSupport.h"
#include "tests/support/TestData.h"

namespace {

using GraphTest::Bytes;
using GraphTest::Container;

// A damaged input's origin: the file's name, which is also passed to the play, and the container
// layout by which the expected packets are located in its bytes.
struct Source {
    const char* file;
    Container container;
};

const Source kSources[] = {
    {"mpeg2_ac3_lpcm.vob", Container::Program},
    {"mpeg1_mp2.mpg", Container::System},
    {"pva_mpeg2_mp2.pva", Container::PVA},
};

// The bytes a pin must deliver from the file: its packets' payloads less
// its private header bytes.
Bytes PayloadsOf(const Bytes& file, Container container, const DmxGraph::PinResult& pin) {
    // Collected from the same damaged bytes the graph was given, not from the intact file, so the
    // result already lacks what the damage removed.
    Bytes out;
    for (const GraphTest::Packet& p : GraphTest::PacketsOf(GraphTest::Packets(file, container),
                                                           static_cast<uint8_t>(pin.streamId),
                                                           static_cast<uint8_t>(pin.substreamId))) {
        // A packet whose payload is shorter than the skipped header adds nothing: the clamp to its
        // end keeps the range from running backwards. With a skip of 4, a 3-byte payload gives
        // from == end.
        const int64_t from = std::min(p.payload + pin.headerSkip, p.end);
        out.insert(out.end(), file.begin() + from, file.begin() + p.end);
    }
    return out;
}

// E_ABORT stands for the time-out here, and only that is refused. Any other failure is returned,
// so each caller decides whether hr must be S_OK.
DmxGraph::Result PlayEnded(const Bytes& bytes, const std::string& name) {
    const DmxGraph::Result result = GraphTest::Play(bytes, name);
    EXPECT_NE(result.hr, E_ABORT) << "the run did not end";
    return result;
}

// The size test must come first, since it keeps the step back from all.end() inside the buffer. An
// empty got counts as a suffix, so callers check for emptiness themselves.
bool IsSuffix(const std::vector<BYTE>& got, const Bytes& all) {
    return got.size() <= all.size() && std::equal(got.begin(), got.end(), all.end() - static_cast<std::ptrdiff_t>(got.size()));
}

TEST(GraphBadInput, CutStartsAndEndsLoseOnlyTheCutPackets) {
    for (const Source& source : kSources) {
        const Bytes file = TestData::ReadFile(source.file);
        // Each value is the number of bytes removed, once from the end and once from the start. In
        // the .vob, with packs of 2048 bytes, a start cut of 2048 falls on a pack boundary, while
        // 2055 falls 7 bytes into the second pack.
        for (const size_t at : {size_t{2048}, size_t{2048 + 7}, size_t{2048 * 5 + 20}, size_t{20000 + 3}}) {
            SCOPED_TRACE(std::string(source.file) + " cut at " + std::to_string(at));
            ASSERT_LT(at, file.size());
            const Bytes head(file.begin(), file.end() - static_cast<std::ptrdiff_t>(at));
            const Bytes tail(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
            // A cut end: everything before the packet it cut.
            const DmxGraph::Result ended = PlayEnded(head, source.file);
            for (const DmxGraph::PinResult& pin : ended.pins) {
                if (source.container == Container::PVA && pin.streamId == 2) continue;  // audio in embedded PES
                const Bytes all = PayloadsOf(head, source.container, pin);
                // Either all the bytes arrive (the four-iterator equal also compares lengths) or a
                // strictly shorter exact prefix does. The size test has to precede the
                // three-iterator equal, which reads as many bytes from all as the pin delivered.
                EXPECT_TRUE(std::equal(pin.record.data.begin(), pin.record.data.end(), all.begin(), all.end()) ||
                            (pin.record.data.size() < all.size() &&
                             std::equal(pin.record.data.begin(), pin.record.data.end(), all.begin())))
                    << pin.name << ": " << pin.record.data.size() << " of " << all.size();
            }
            // A cut start: what follows the first whole packet with a time, to the end.
            const DmxGraph::Result started = PlayEnded(tail, source.file);
            for (const DmxGraph::PinResult& pin : started.pins) {
                if (source.container == Container::PVA && pin.streamId == 2) continue;
                const Bytes all = PayloadsOf(tail, source.container, pin);
                // Bytes may be missing only at the front; a gap or a changed byte further on
                // breaks the suffix.
                EXPECT_TRUE(IsSuffix(pin.record.data, all)) << pin.name;
                EXPECT_FALSE(pin.record.data.empty()) << pin.name;
            }
        }
    }
}

TEST(GraphBadInput, ADroppedPackLosesOnlyItsPackets) {
    const Bytes file = TestData::ReadFile("mpeg2_ac3_lpcm.vob");
    for (const size_t pack : {size_t{3}, size_t{17}, size_t{60}}) {
        SCOPED_TRACE("pack " + std::to_string(pack));
        Bytes dropped(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(pack * 2048));
        // For pack 3, bytes 0 to 6143 are kept and copying resumes at 8192, so exactly 2048 bytes
        // vanish and the packs on either side become neighbours.
        dropped.insert(dropped.end(), file.begin() + static_cast<std::ptrdiff_t>((pack + 1) * 2048), file.end());
        const DmxGraph::Result result = PlayEnded(dropped, "mpeg2_ac3_lpcm.vob");
        ASSERT_EQ(result.hr, S_OK) << result.failed;
        // Without the exact count, a pin that never appeared would go unnoticed, as the loop below
        // checks only the pins it finds.
        ASSERT_EQ(result.pins.size(), 3u);
        for (const DmxGraph::PinResult& pin : result.pins) {
            // Equality rather than a prefix or suffix: every payload byte still in the shortened
            // file has to arrive, in order.
            EXPECT_EQ(Bytes(pin.record.data.begin(), pin.record.data.end()),
                      PayloadsOf(dropped, Container::Program, pin))
                << pin.name;
        }
    }
}

TEST(GraphBadInput, BitFlipsEndThePlayOrFailIt) {
    for (const Source& source : kSources) {
        const Bytes file = TestData::ReadFile(source.file);
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(source.file) + " seed " + std::to_string(seed));
            // The standard fixes this generator's sequence, so a seed named in a failure
            // reproduces the same damage.
            std::mt19937 random(seed);
            Bytes flipped = file;
            // Even seeds damage lightly with 8 flips, odd ones heavily with 200.
            const int flips = seed % 2 == 0 ? 8 : 200;
            for (int i = 0; i < flips; ++i) {
                // Position and bit are drawn in separate statements, which fixes the order of the
                // draws. A bit drawn twice flips back, so the count is an upper limit.
                const size_t at = random() % flipped.size();
                flipped[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            }
            const DmxGraph::Result result = PlayEnded(flipped, source.file);
            // A failed run is accepted as it is. A successful one must have signalled the end
            // exactly once on each pin; the delivered bytes are not compared, since flips may
            // alter payloads and headers alike.
            if (SUCCEEDED(result.hr)) {
                for (const DmxGraph::PinResult& pin : result.pins) {
                    EXPECT_EQ(pin.record.endOfStreams, 1) << pin.name;
                }
            }
        }
    }
}

}  // namespace
