// The transport-stream parser and consumer in the framework's parse loop,
// over the ffmpeg-made streams, against what ffprobe reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "parser/containers/ts/TSStreamDescriptor.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/ParserProcessor.h"
#include "tests/parser/containers/ts/TSTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using TSTest::Bytes;

struct SeenPacket {
    uint64_t position;
    uint16_t pid;
    bool unitStart;
    bool hasPayload;
    uint8_t headerSize;
    bool hasPCR;
    uint64_t pcr;
};

// Records every packet event and consumes one stride per packet, as the
// transport stream does.
class PacketRecorder : public SPL::BaseStream, public SPL::BaseEventConsumer {
public:
    std::vector<SeenPacket> packets;
    uint32_t refused = 0;

    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        auto* packet = dynamic_cast<SPL::BaseEventParser<SPL_TS::TSPacketHdr>*>(event);
        if (packet == nullptr) {
            ++refused;
            return false;
        }
        const SPL_TS::TSPacketHdr& h = *packet->GetHeader();
        const SPL_TS::TSAdaptationField* f = h.HasAdaptationField() ? h.GetAdaptationField() : nullptr;
        packets.push_back({packet->GetPosition(), h.GetPID(), h.IsPayloadUnitStart(), h.HasPayload(),
                           h.GetHeaderSize(), f != nullptr && f->HasPCR(), f != nullptr ? f->GetPCR() : 0});
        info->consumed = static_cast<int32_t>(h.GetPacketSize());
        return true;
    }
    bool OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) override { return true; }
    void Reset() override { packets.clear(); }
};

using Loop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer, PacketRecorder>;

// Presents the source in pieces by the loop's rules; the last piece as the
// end of input.
void Feed(Loop& loop, const Bytes& data, size_t piece) {
    size_t start = 0, end = 0;
    while (true) {
        end = std::min(end + piece, data.size());
        const bool last = end == data.size();
        const int32_t n = static_cast<int32_t>(end - start);
        if (last) {
            loop.ProcessEndOfInput(start, data.data() + start, n, false, false);
        } else {
            loop.Process(start, data.data() + start, n, false, false);
        }
        if (loop.GetSkipSize() > 0) {
            start = end + static_cast<size_t>(loop.GetSkipSize());
            end = start;
        } else {
            start += static_cast<size_t>(loop.GetProcessedSize());
        }
        if (last || start >= data.size()) break;
    }
}

// Stream index and byte position of every PES packet ffprobe lists.
std::vector<std::pair<int, uint64_t>> ProbePacketPositions(const std::string& name) {
    std::vector<std::pair<int, uint64_t>> out;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("packet,", 0) != 0) continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        if (f.size() > 10 && f[10] != "N/A") {  // frames split out of a PES packet have none
            out.push_back({std::stoi(f[2]), std::stoull(f[10])});
        }
    }
    return out;
}

struct FileCase {
    const char* name;
    uint32_t stride;
};

class TSParseLoopTest : public testing::TestWithParam<FileCase> {};

TEST_P(TSParseLoopTest, EveryPacketAndEveryPESStart) {
    const std::string name = GetParam().name;
    const Bytes data = TestData::ReadFile(name);
    SPL_TS::TSStreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(data.data(), static_cast<uint32_t>(data.size())));
    const uint32_t stride = detector.GetStride();
    ASSERT_EQ(stride, GetParam().stride);
    const uint32_t prefix = stride == 192 ? 4 : 0;

    for (size_t piece : {size_t{65536}, size_t{1000}, size_t{333}}) {
        Loop loop;
        loop.GetParser().SetWindow(stride);
        loop.GetConsumer().SetPacketSize(static_cast<uint8_t>(stride));
        Feed(loop, data, piece);
        const std::vector<SeenPacket>& seen = loop.GetStream().packets;

        ASSERT_EQ(seen.size(), data.size() / stride) << name << " in pieces of " << piece;
        for (size_t i = 0; i < seen.size(); ++i) {
            ASSERT_EQ(seen[i].position, i * stride + prefix) << name << " packet " << i;
        }
        if (piece != 1000) continue;

        // ffprobe's PES packets start where a unit-start packet of their PID
        // is; it gives the position of that packet's sync byte less the
        // bytes a stride adds to 188.
        const TSTest::CollectedPSI psi = TSTest::CollectPSI(data, stride);
        std::map<int, uint16_t> pidOfIndex;
        int index = 0;
        for (const auto& [number, pmt] : psi.programs) {
            for (uint32_t k = 0; k < pmt.GetEntryCount(); ++k) pidOfIndex[index++] = pmt.GetEntryPMT(k)->GetElementaryPID();
        }
        std::set<std::pair<uint16_t, uint64_t>> starts;
        for (const SeenPacket& p : seen) {
            if (p.unitStart && p.hasPayload) starts.insert({p.pid, p.position - (stride - 188)});
        }
        const auto probe = ProbePacketPositions(name);
        ASSERT_FALSE(probe.empty());
        for (const auto& [streamIndex, pos] : probe) {
            EXPECT_EQ(starts.count({pidOfIndex.at(streamIndex), pos}), 1u) << name << " PES at " << pos;
        }

        // PCRs ride on the PCR PIDs, rise on each, and start within a second
        // before the first time stamp ffmpeg writes (1.4 s).
        std::map<uint16_t, uint64_t> lastPCR;
        for (const auto& [number, pmt] : psi.programs) lastPCR[pmt.GetPCRPID()] = 0;
        size_t count = 0;
        for (const SeenPacket& p : seen) {
            if (!p.hasPCR) continue;
            ASSERT_EQ(lastPCR.count(p.pid), 1u) << p.pid;
            if (lastPCR[p.pid] == 0) {
                EXPECT_LE(p.pcr / 300, 126000u);
                EXPECT_GE(p.pcr / 300, 126000u - 90000u);
            }
            EXPECT_GT(p.pcr, lastPCR[p.pid]);
            lastPCR[p.pid] = p.pcr;
            ++count;
        }
        EXPECT_GT(count, 0u);
    }
}

const FileCase kFiles[] = {
    {"mpeg2_mp2.ts", 188}, {"mpeg2_mp2.m2ts", 192}, {"mpeg2_mp2_204.ts", 204}, {"h264_ac3.m2ts", 192},
    {"h264_aac.ts", 188},  {"two_programs.ts", 188}, {"pcm_bluray.m2ts", 192},
};

INSTANTIATE_TEST_SUITE_P(Streams, TSParseLoopTest, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             std::string n = info.param.name;
                             for (char& c : n) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return n;
                         });

// A packet cut at the end of the source is never handed out.
TEST(TSParseLoopTest, CutLastPacketIsDropped) {
    Bytes data = TSTest::Lay(std::vector<Bytes>(5, TSTest::NullPacket()), 188);
    data.resize(data.size() - 1);
    Loop loop;
    Feed(loop, data, 400);
    EXPECT_EQ(loop.GetStream().packets.size(), 4u);
}

}  // namespace
