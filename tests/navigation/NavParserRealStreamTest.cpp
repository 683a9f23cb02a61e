// The navigation parser over the multiplexes of tests/data, read through an
// IAsyncReader: every stream's timed PES packets are ffprobe's packet
// positions and times, its access units ffprobe's packets, and a pass begun
// anywhere gives, from the first whole packet on, what the whole-file pass
// gave.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/navigation/support/NavRecorder.h"
#include "tests/navigation/support/NavTestLoops.h"
#include "tests/navigation/support/ProbePackets.h"
#include "tests/support/TestData.h"

namespace {

using NavTest::Recorder;

using NavTest::ProbePacket;
using NavTest::ReadProbePackets;

// One navigation parser over a whole file held in memory, a recorder per stream.
class NavSource {
public:
    // bytes_ is filled in the initializer list because the body hands its pointer and size to the
    // reader. MakeLoop then needs the same bytes and the address of parser_ before the parser is
    // opened, and the ids it gives back fix the order of the recorders.
    explicit NavSource(const std::string& name) : bytes_(TestData::ReadFile(name)) {
        reader_ = new Host::MemoryAsyncReader(bytes_.data(), bytes_.size());
        const NavTest::SourceKind kind = NavTest::KindOf(name);
        std::vector<SPL::StreamIdentifier> ids;
        auto loop = NavTest::MakeLoop(kind.kind, bytes_, &parser_, kind.packetSize, &ids);
        // release() hands the loop over to the parser. A constructor cannot use ASSERT_EQ, which
        // returns on failure, so a failed open is recorded here and construction goes on.
        EXPECT_EQ(parser_.Open(DMX::InputStreamReader(reader_), loop.release()), S_OK);
        parser_.SetBuffered(true);
        for (const SPL::StreamIdentifier& id : ids) {
            // Each recorder has its own allocation, so the raw pointer given to Subscribe stays
            // valid when the vector grows.
            recorders_.push_back(std::make_unique<Recorder>(id));
            parser_.Subscribe(recorders_.back().get());
        }
    }
    // The parser is closed first, while this object still holds its reference to the reader. The
    // reader is reference counted, so it is released and not deleted.
    ~NavSource() {
        parser_.Close();
        reader_->Release();
    }

    // A pass from position to the end of the data.
    void Pass(int64_t position) {
        // The recorders hold one pass at a time. A caller that wants to compare two passes must
        // copy the first one's results before calling Pass again.
        for (auto& r : recorders_) r->Clear();
        // A failed ASSERT leaves only Pass, so the calling test still runs on with whatever was
        // recorded.
        ASSERT_EQ(parser_.SetPosition(position), S_OK);
        HRESULT hr = S_OK;
        // The step limit turns a parser that never reaches the end into a failure: hr is then
        // still S_OK, and the check for S_FALSE below rejects it. A read error also ends the loop
        // and is reported there with its own code.
        for (int steps = 0; hr == S_OK && steps < 100000; ++steps) {
                hr = parser_.ParseNext();
        }
        ASSERT_EQ(hr, S_FALSE);
        EXPECT_EQ(parser_.ParseNext(), S_FALSE) << "the end stays the end";
    }

    const std::vector<std::unique_ptr<Recorder>>& Recorders() const { return recorders_; }
    int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
    Host::MemoryAsyncReader* reader_ = nullptr;
    DMX::NavParser parser_;
    std::vector<std::unique_ptr<Recorder>> recorders_;
};

struct MuxCase {
    const char* name;
    int64_t positionShift;  // ffprobe's pos + this = the packet position
    int streams;            // ffprobe streams with a parse loop here
};

class NavParserMuxTest : public ::testing::TestWithParam<MuxCase> {};

// Recorders and ffprobe streams are numbered independently, so they are paired by the position of
// their first timed packet. Only a pair has its packets and units compared.
TEST_P(NavParserMuxTest, TimedPacketsAreFfprobesAndUnitsCountItsPackets) {
    const MuxCase& c = GetParam();
    NavSource source(c.name);
    source.Pass(0);
    const std::vector<ProbePacket> probe = ReadProbePackets(c.name);
    const auto expected = NavTest::ExpectedTimedPackets(probe, c.positionShift);
    std::map<int, int> counts;
    // Untimed packets are counted too, because the access units are compared with all of a
    // stream's packets, not only the timed ones.
    for (const ProbePacket& p : probe) ++counts[p.stream];
    int matched = 0;
    for (const auto& recorder : source.Recorders()) {
        const std::vector<Recorder::Packet> timed = recorder->TimedPackets();
        // Without a timed packet there is no position to pair by, and front() on an empty list
        // would be undefined.
        if (timed.empty()) continue;
        for (const auto& [index, list] : expected) {
            if (list.empty() || list.front().position != timed.front().position) continue;
            ++matched;
            NavTest::ExpectPacketsAsProbe(*recorder, list, std::string(c.name) + " stream " + std::to_string(index));
            // A stream that reported no units is checked by its packets alone.
            if (!recorder->units.empty()) {
                EXPECT_EQ(static_cast<int>(recorder->units.size()), counts[index]) << c.name << " stream " << index;
            }
        }
    }
    // An unpaired stream is skipped silently above, so this count is what makes a missing stream
    // fail the test.
    EXPECT_EQ(matched, c.streams) << c.name;
}

// A pass begun at a 64 KiB multiple or an odd offset gives, from the first
// packet that starts there or later, the whole-file pass's packets and units.
TEST_P(NavParserMuxTest, PassesBegunAnywhereAgreeWithTheWholeFile) {
    const MuxCase& c = GetParam();
    NavSource source(c.name);
    source.Pass(0);
    std::vector<std::vector<Recorder::Packet>> whole;
    std::vector<std::vector<Recorder::Unit>> wholeUnits;
    for (const auto& r : source.Recorders()) {
        // These are copies, since every later Pass clears the recorders.
        whole.push_back(r->TimedPackets());
        wholeUnits.push_back(r->units);
    }
    std::vector<int64_t> offsets;
    for (int64_t p = 0x10000; p < source.Size(); p += 0x10000) offsets.push_back(p);
    // The step of 197385 bytes drifts off the 64 KiB grid, giving 4099, 201484, 398869 and so on.
    // A file of 4099 bytes or fewer yields no offset and so no comparison.
    for (int64_t p = 4099; p < source.Size(); p += 3 * 0x10000 + 777) offsets.push_back(p);
    for (int64_t offset : offsets) {
        source.Pass(offset);
        // The recorders are created once per source, so index i means the same stream in every
        // pass.
        for (size_t i = 0; i < whole.size(); ++i) {
            std::vector<Recorder::Packet> tail;
            for (const Recorder::Packet& p : whole[i]) {
                if (p.position >= offset) tail.push_back(p);
            }
            const std::vector<Recorder::Packet> got = source.Recorders()[i]->TimedPackets();
            std::vector<Recorder::Packet> gotTail;
            for (const Recorder::Packet& p : got) {
                // Both sides get the same filter, so whatever the later pass reports for a
                // position before its start is left out. The order and number of the remaining
                // packets must still agree.
                if (p.position >= offset) gotTail.push_back(p);
            }
            EXPECT_EQ(gotTail, tail) << c.name << " from " << offset << " stream " << i;
            // Units whose packet starts at or after the offset.
            std::vector<Recorder::Unit> units, gotUnits;
            // The packet's position decides, not the unit's own. A unit at 260 in a packet begun
            // at 200 is left out for offset 250, because that pass starts after the packet's
            // header.
            for (const Recorder::Unit& u : wholeUnits[i]) {
                if (u.packetPosition >= offset) units.push_back(u);
            }
            for (const Recorder::Unit& u : source.Recorders()[i]->units) {
                if (u.packetPosition >= offset) gotUnits.push_back(u);
            }
            EXPECT_EQ(gotUnits, units) << c.name << " from " << offset << " stream " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Multiplexes, NavParserMuxTest,
                         ::testing::Values(MuxCase{"mpeg2_mp2.ts", 0, 2}, MuxCase{"mpeg2_mp2.m2ts", 0, 1},
                                           MuxCase{"mpeg2_mp2_204.ts", 16, 2}, MuxCase{"h264_aac.ts", 0, 2},
                                           MuxCase{"h264_ac3.m2ts", 0, 2}, MuxCase{"mpeg2_ac3_systemb.ts", 0, 2},
                                           MuxCase{"two_programs.ts", 0, 4}, MuxCase{"mp2_ptswrap.ts", 0, 1},
                                           MuxCase{"mpeg2_mp2_drop.ts", 0, 2}, MuxCase{"mpeg2_mp2_dup.ts", 0, 2},
                                           MuxCase{"mpeg2_ac3_lpcm.vob", 0, 3}, MuxCase{"dvd_ac3_lpcm_mp2.vob", 0, 4},
                                           MuxCase{"dvd_ac3_lpcm_mp2.dvd.mpg", 0, 4}, MuxCase{"h264_ac3.vob", 0, 2},
                                           MuxCase{"mpeg4_mp2.vob", 0, 2}, MuxCase{"psmap_h264_mp2.mpg", 0, 2},
                                           MuxCase{"mpeg1_mp2.mpg", 0, 2}, MuxCase{"mpeg1_2mp2.mpg", 0, 3},
                                           MuxCase{"mpeg1_vcd.mpg", 0, 2}, MuxCase{"mpeg2_mp2_30s.ts", 0, 2},
                                           MuxCase{"mpeg2_mp2_30s.vob", 0, 2}, MuxCase{"h264_aac_30s.ts", 0, 2},
                                           MuxCase{"mpeg2_cgop_cut.ts", 0, 1}, MuxCase{"mpeg2_cgop_cut.vob", 0, 1}),
                         [](const auto& info) {
                             // GoogleTest wants unique names of letters, digits and underscores.
                             // Keeping the extension separates mpeg2_cgop_cut_ts from
                             // mpeg2_cgop_cut_vob.
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold, hence the cast.
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

// A bare elementary stream has no packets: every access unit is its own
// packet position and untimed, and there is one per ffprobe packet.
class NavParserBareTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NavParserBareTest, UnitsAreUntimedAtTheirOwnPositions) {
    const std::string name = GetParam();
    NavSource source(name);
    source.Pass(0);
    // This has to be fatal, because the next line takes the first recorder.
    ASSERT_EQ(source.Recorders().size(), 1u);
    const Recorder& r = *source.Recorders()[0];
    EXPECT_TRUE(r.packets.empty());
    const std::vector<ProbePacket> probe = ReadProbePackets(name);
    EXPECT_EQ(r.units.size(), probe.size()) << name;
    for (const Recorder::Unit& u : r.units) {
        // With no packet noted before it, a unit falls back to its own position and has no time to
        // take over.
        EXPECT_EQ(u.packetPosition, u.position);
        EXPECT_EQ(u.time, DMX::TimeLine::kNone);
    }
}

INSTANTIATE_TEST_SUITE_P(Bare, NavParserBareTest,
                         ::testing::Values("h264_15s.264", "h264_default.264", "mpeg2.m2v", "mpeg1.m1v", "mpeg4.m4v",
                                           "h263_qcif.h263", "audio.mp2", "audio.ac3", "audio.aac"),
                         [](const auto& info) {
                             // The parameter is the file name itself here. The extension again
                             // keeps names apart, as in audio_mp2, audio_ac3 and audio_aac.
                             std::string n = info.param;
                             for (char& ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

}  // namespace
