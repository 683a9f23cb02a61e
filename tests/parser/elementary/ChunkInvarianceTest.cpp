// Every real stream of each format, fed to its parse loop whole and in
// pieces of many sizes, by the plain loop's caller rules and through the
// in-place loop, must give the same events: how the input is cut may never
// lose, add or move a header. The whole-input events must also match the
// stream's oracle (frames in .frames.csv, packets of a transport stream).
//
// A format is one row of Formats(): its parser, consumer and stream, the file
// extensions of its streams in tests/data, what it notes of each event (null
// for nothing beyond kind, position and consumed size) and its oracle.
// Streams ffmpeg cannot write, or writes only inside a container, are made by
// GeneratedCases(): hand-built frame runs and payloads taken out of a
// transport stream.

#include "parser/containers/ts/TSStreamDescriptor.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/elementary/aac/LOASParser.h"
#include "parser/elementary/aac/LOASParserConsumer.h"
#include "parser/elementary/aac/LOASStream.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/dts/DTSHDParser.h"
#include "parser/elementary/dts/DTSHDParserConsumer.h"
#include "parser/elementary/dts/DTSHDStream.h"
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264StateSlices.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/mpeg4/MPEG4Events.h"
#include "parser/elementary/mpeg4/MPEG4Parser.h"
#include "parser/elementary/mpeg4/MPEG4ParserConsumer.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/ves/VESEvents.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// What the test compares of an event. The event's own size is the bytes
// available behind its sync, which depends on the input's cut; what the
// stream consumed from the sync does not.
struct SeenEvent {
    std::string kind;
    uint64_t position = 0;
    int32_t consumed = 0;
    bool frameStart = false;
    std::string detail;  // format-specific fields that a cut header would get wrong

    bool operator==(const SeenEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SeenEvent& e) {
    return out << e.kind << " @" << e.position << " consumed " << e.consumed << (e.frameStart ? " frame" : "")
               << (e.detail.empty() ? "" : " ") << e.detail;
}

// Fills a SeenEvent's kind, frameStart and detail from the event the stream
// has just taken. It may keep state (the H.264 slice tracker).
using Describe = std::function<void(const SPL::BaseEvent&, SeenEvent&)>;

// The format's stream, recording every event after the stream handled it.
template <typename S>
class Recording : public S {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        const bool handled = S::OnEvent(event, info);
        SeenEvent seen;
        seen.kind = typeid(*event).name();
        seen.position = event->GetPosition();
        seen.consumed = info->consumed;
        if (describe) {
            describe(*event, seen);
        }
        events.push_back(seen);
        return handled;
    }

    Describe describe;
    std::vector<SeenEvent> events;
};

// A parse loop of one format with its recording stream.
class Runner {
public:
    virtual ~Runner() = default;
    virtual SPL::ParserProcessorBase& Loop() = 0;
    virtual const std::vector<SeenEvent>& Events() = 0;
};

template <typename L>
class LoopRunner : public Runner {
public:
    SPL::ParserProcessorBase& Loop() override { return loop; }
    const std::vector<SeenEvent>& Events() override { return loop.GetStream().events; }
    L loop;
};

struct Format {
    std::string name;
    std::vector<std::string> extensions;
    // A loop ready for the given stream (plain or in-place).
    std::function<std::unique_ptr<Runner>(bool inPlace, const std::vector<uint8_t>& bytes)> make;
    // How many events must be frame starts, when the stream has an oracle
    // (null, or no value: none).
    std::function<std::optional<size_t>(const std::string& file, const std::vector<uint8_t>& bytes)> frames;
};

// A row over parser P, consumer C and stream S. describe is made anew for
// every loop (it may keep state); setup configures the loop for a stream.
template <typename P, typename C, typename S>
Format Row(std::string name, std::vector<std::string> extensions, std::function<Describe()> describe,
           decltype(Format::frames) frames,
           std::function<void(P&, C&, const std::vector<uint8_t>&)> setup = nullptr) {
    Format format{std::move(name), std::move(extensions), nullptr, std::move(frames)};
    format.make = [describe, setup](bool inPlace, const std::vector<uint8_t>& bytes) -> std::unique_ptr<Runner> {
        auto build = [&](auto runner) -> std::unique_ptr<Runner> {
            runner->loop.GetStream().describe = describe ? describe() : nullptr;
            if (setup) {
                setup(runner->loop.GetParser(), runner->loop.GetConsumer(), bytes);
            }
            return runner;
        };
        if (inPlace) {
            return build(std::make_unique<LoopRunner<SPL::ParserProcessorInPlace<P, C, Recording<S>>>>());
        }
        return build(std::make_unique<LoopRunner<SPL::ParserProcessor<P, C, Recording<S>>>>());
    };
    return format;
}

// Data lines of NAME.frames.csv; none when the file has no such oracle.
std::optional<size_t> FramesCsvCount(const std::string& file, const std::vector<uint8_t>&) {
    std::ifstream in(TestData::Path(file + ".frames.csv"));
    if (!in) {
        return std::nullopt;
    }
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        lines += line.empty() ? 0 : 1;
    }
    return lines == 0 ? 0 : lines - 1;
}

template <typename E>
const E* As(const SPL::BaseEvent& event) {
    return dynamic_cast<const E*>(&event);
}

Describe DescribeVES() {
    return [](const SPL::BaseEvent& event, SeenEvent& seen) {
        if (const auto* e = As<SPL_VES::VESPictureHdrEvent>(event)) {
            seen.kind = "picture";
            seen.frameStart = true;
            seen.detail = std::to_string(e->GetHeader()->picture_coding_type);
        } else if (const auto* s = As<SPL_VES::VESSeqHdrEvent>(event)) {
            seen.kind = "sequence";
            seen.detail = std::to_string(s->GetHeader()->load_intra_quantiser_matrix) +
                          std::to_string(s->GetHeader()->load_non_intra_quantiser_matrix);
        }
    };
}

Describe DescribeMPEG4() {
    return [](const SPL::BaseEvent& event, SeenEvent& seen) {
        if (const auto* e = As<SPL_MPEG4::MPEG4VidObjPlaneEvent>(event)) {
            seen.kind = "vop";
            seen.frameStart = true;
            seen.detail = std::to_string(e->GetHeader()->vop_coding_type);
        } else if (As<SPL_MPEG4::MPEG4VidObjLayerEvent>(event) != nullptr) {
            seen.kind = "vol";
        }
    };
}

// Frame starts as the demultiplexer's adapters find them: a slice tracker
// fed with the last sequence parameter set.
Describe DescribeH264() {
    struct Tracker {
        SPL_H264::H264HdrSeqParSet sps;
        SPL_H264::H264StateSlices state;
    };
    auto tracker = std::make_shared<Tracker>();
    return [tracker](const SPL::BaseEvent& event, SeenEvent& seen) {
        using namespace SPL_H264;
        if (const auto* e = As<SPL::BaseEventParser<H264HdrSeqParSet>>(event)) {
            tracker->sps = *e->GetHeader();
            const H264HdrSeqParSet& s = tracker->sps;
            seen.kind = "sps";
            seen.detail = std::to_string(s.pic_width_in_mbs_minus1) + "x" +
                          std::to_string(s.pic_height_in_map_units_minus1) + " vui " +
                          std::to_string(s.vui_parameters_present_flag) + " " + std::to_string(s.num_units_in_tick) +
                          "/" + std::to_string(s.time_scale);
        } else if (As<SPL::BaseEventParser<H264HdrPictParSet>>(event) != nullptr) {
            seen.kind = "pps";
        } else if (const auto* sei = As<SPL::BaseEventParser<H264HdrSEI>>(event)) {
            seen.kind = "sei";
            for (uint32_t type : sei->GetHeader()->payloadTypes) {
                seen.detail += std::to_string(type) + " ";
            }
            if (sei->GetHeader()->HasPayloadType(1)) {
                seen.detail += "pic_struct " + std::to_string(sei->GetHeader()->pictureTiming.pic_struct);
            }
        } else if (const auto* slice = As<SPL::BaseEventParser<H264HdrSlice>>(event)) {
            const H264HdrSlice& s = *slice->GetHeader();
            tracker->state.ProcessSlice(s, tracker->sps);
            seen.kind = "slice";
            seen.frameStart = tracker->state.IsNewFrame();
            seen.detail = std::to_string(s.first_mb_in_slice) + " " + std::to_string(s.slice_type) + " " +
                          std::to_string(s.frame_num);
        } else if (As<SPL::BaseEventParser<H264HdrAccessUD>>(event) != nullptr) {
            seen.kind = "aud";
        }
    };
}

// Audio frames: the fields a header cut short would lose or get wrong.
template <typename Hdr>
Describe DescribeFrame(std::function<std::string(const Hdr&)> fields) {
    return [fields](const SPL::BaseEvent& event, SeenEvent& seen) {
        if (const auto* e = As<SPL::BaseEventParser<Hdr>>(event)) {
            seen.kind = "frame";
            seen.frameStart = true;
            seen.detail = std::to_string(e->GetHeader()->GetFrameBytes()) + " " + fields(*e->GetHeader());
        }
    };
}

Describe DescribeAC3() {
    return DescribeFrame<SPL_AC3::AC3Hdr>([](const SPL_AC3::AC3Hdr& h) {
        return std::to_string(h.GetBitrate()) + " " + std::to_string(h.GetChannelCount());
    });
}

Describe DescribeLOAS() {
    return DescribeFrame<SPL_AAC::LOASAudioSyncStreamHdr>([](const SPL_AAC::LOASAudioSyncStreamHdr& h) {
        return std::to_string(h.IsValid()) + " " + std::to_string(h.GetSubFrameCount());
    });
}

Describe DescribeDTSHD() {
    return DescribeFrame<SPL_DTS::DTSHDHdr>([](const SPL_DTS::DTSHDHdr& h) {
        return std::to_string(h.GetHeaderSize()) + " " + std::to_string(h.GetFrameDuration());
    });
}

// The packets ffprobe lists for the file's one stream.
std::optional<size_t> ProbePacketCount(const std::string& file, const std::vector<uint8_t>&) {
    return ProbeOracle::Read(file).PacketsOf(0).size();
}

// The transport stream takes one stride per packet.
class PacketStream : public SPL::BaseStream, public SPL::BaseEventConsumer {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        const auto* packet = dynamic_cast<const SPL_TS::TSTransportStreamParserConsumer::PacketEvent*>(event);
        if (packet == nullptr) {
            return false;
        }
        info->consumed = static_cast<int32_t>(packet->GetHeader()->GetPacketSize());
        return true;
    }
    bool OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) override { return true; }
    void Reset() override {}
};

Describe DescribeTS() {
    return [](const SPL::BaseEvent& event, SeenEvent& seen) {
        const auto& packet = dynamic_cast<const SPL_TS::TSTransportStreamParserConsumer::PacketEvent&>(event);
        seen.kind = "packet";
        seen.frameStart = true;
        seen.detail = std::to_string(packet.GetHeader()->GetPID());
    };
}

uint32_t StrideOf(const std::vector<uint8_t>& bytes) {
    SPL_TS::TSStreamDescriptor detector;
    return detector.Detect(bytes.data(), static_cast<uint32_t>(bytes.size())) ? detector.GetStride() : 188;
}

using TSParser = SPL_TS::TSTransportStreamParser;
using TSConsumer = SPL_TS::TSTransportStreamParserConsumer;

const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        Row<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>("VES", {".m1v", ".m2v"}, DescribeVES,
                                                                                FramesCsvCount),
        Row<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>(
            "MPEG4", {".m4v"}, DescribeMPEG4, FramesCsvCount),
        Row<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>("H264", {".264"}, DescribeH264,
                                                                                      FramesCsvCount),
        Row<TSParser, TSConsumer, PacketStream>(
            "TS", {".ts", ".m2ts"}, DescribeTS,
            [](const std::string&, const std::vector<uint8_t>& bytes) -> std::optional<size_t> {
                return bytes.size() / StrideOf(bytes);
            },
            [](TSParser& parser, TSConsumer& consumer, const std::vector<uint8_t>& bytes) {
                const uint32_t stride = StrideOf(bytes);
                parser.SetWindow(stride);
                consumer.SetPacketSize(static_cast<uint8_t>(stride));
            }),
        Row<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>("AC3", {".ac3", ".eac3"}, DescribeAC3,
                                                                                ProbePacketCount),
        Row<SPL_AAC::LOASParser, SPL_AAC::LOASParserConsumer, SPL_AAC::LOASStream>("LOAS", {".loas"}, DescribeLOAS,
                                                                                   ProbePacketCount),
        Row<SPL_DTS::DTSHDParser, SPL_DTS::DTSHDParserConsumer, SPL_DTS::DTSHDStream>("DTSHD", {}, DescribeDTSHD,
                                                                                      nullptr),
    };
    return formats;
}

// Feeds the plain loop by its caller's rules: each input is what the last
// call left unprocessed followed by up to chunk new bytes, skipped bytes are
// dropped, the final input goes through ProcessEndOfInput. Each input is an
// exact copy, so that a read past it is reported.
void FeedPlain(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& source, size_t chunk) {
    std::vector<uint8_t> kept;
    uint64_t keptPosition = 0;
    size_t next = 0;
    while (next < source.size()) {
        const size_t count = std::min(chunk, source.size() - next);
        kept.insert(kept.end(), source.begin() + static_cast<std::ptrdiff_t>(next),
                    source.begin() + static_cast<std::ptrdiff_t>(next + count));
        next += count;
        if (next == source.size()) {
            break;
        }
        const std::vector<uint8_t> input(kept);
        loop.Process(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
        if (loop.GetSkipSize() > 0) {
            keptPosition = next + static_cast<uint64_t>(loop.GetSkipSize());
            next = static_cast<size_t>(std::min<uint64_t>(keptPosition, source.size()));
            kept.clear();
        } else {
            const auto processed = static_cast<size_t>(loop.GetProcessedSize());
            kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(processed));
            keptPosition += processed;
        }
    }
    const std::vector<uint8_t> input(kept);
    loop.ProcessEndOfInput(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
}

// Feeds the in-place loop one piece at a time, the last through
// ProcessEndOfInput.
void FeedInPlace(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& source, size_t piece) {
    for (size_t next = 0; next < source.size(); next += piece) {
        const size_t count = std::min(piece, source.size() - next);
        const std::vector<uint8_t> input(source.begin() + static_cast<std::ptrdiff_t>(next),
                                         source.begin() + static_cast<std::ptrdiff_t>(next + count));
        const bool last = next + count == source.size();
        if (last) {
            loop.ProcessEndOfInput(next, input.data(), static_cast<int32_t>(input.size()), false, false);
        } else {
            loop.Process(next, input.data(), static_cast<int32_t>(input.size()), false, next == 0);
        }
    }
}

struct StreamCase {
    size_t format;  // index in Formats()
    std::string file;
    // The stream's bytes when they are made, not read from file.
    std::function<std::vector<uint8_t>()> make;
    // How many frames the made stream holds (made streams only).
    size_t frames = 0;
};

size_t FormatIndex(const std::string& name) {
    for (size_t f = 0; f < Formats().size(); ++f) {
        if (Formats()[f].name == name) {
            return f;
        }
    }
    ADD_FAILURE() << "no format " << name;
    return 0;
}

// The payload of a transport stream's PID, joined.
std::vector<uint8_t> PIDPayload(const std::string& file, uint32_t pid) {
    std::vector<uint8_t> out;
    for (const PesPayloads::Piece& piece : PesPayloads::FromTransportStream(TestData::ReadFile(file), pid)) {
        out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    }
    return out;
}

// DTS-HD substreams whose headers span from 16 bytes to more than a
// transport packet, each after the next, with and without the static fields.
std::vector<uint8_t> DTSHDRun() {
    std::vector<uint8_t> out;
    const uint32_t sizes[] = {16, 40, 200, 255, 600, 1500};
    for (int round = 0; round < 3; ++round) {
        for (uint32_t size : sizes) {
            AudioFixtures::DtsHd f;
            f.longSizes = size > 256 ? 1 : 0;
            f.headerSize = size;
            f.substreamSize = size + 37 * static_cast<uint32_t>(round + 1);
            f.staticFields = round == 1 ? 0 : 1;
            f.durationCode = static_cast<uint32_t>(round);
            AudioFixtures::Append(out, AudioFixtures::DtsHdSubstream(f));
        }
    }
    return out;
}

// E-AC-3 frames with the longest headers: dual mono with both compression
// gains, and dependent substreams with a channel map.
std::vector<uint8_t> EAC3Run() {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < 24; ++i) {
        AudioFixtures::Eac3 f;
        f.strmtyp = i % 2;
        f.acmod = i % 3 == 2 ? 2 : 0;
        f.compre = 1;
        f.compr2e = 1;
        f.chanmape = 1;
        f.chanmap = 0xA000;
        f.frmsiz = 60 + 13 * i;
        AudioFixtures::Append(out, AudioFixtures::Eac3Frame(f));
    }
    return out;
}

// The streams that are made rather than read: E-AC-3 as a transport stream
// carries it, hand-built E-AC-3 and the hand-built DTS-HD run. (aac_latm.loas is the LOAS
// payload of h264_latm.ts already.)
std::vector<StreamCase> GeneratedCases() {
    return {
        {FormatIndex("AC3"), "eac3.ts PID 256", [] { return PIDPayload("eac3.ts", 256); },
         ProbeOracle::Read("eac3.ts").PacketsOf(0).size()},
        {FormatIndex("AC3"), "hand-built E-AC-3 run", EAC3Run, 24},
        {FormatIndex("DTSHD"), "hand-built run", DTSHDRun, 18},
    };
}

void PrintTo(const StreamCase& c, std::ostream* out) { *out << Formats()[c.format].name << " " << c.file; }

std::vector<StreamCase> StreamCases() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TestData::Path(""))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<StreamCase> cases = GeneratedCases();
    for (size_t f = 0; f < Formats().size(); ++f) {
        for (const std::string& name : names) {
            for (const std::string& extension : Formats()[f].extensions) {
                if (name.size() > extension.size() && name.ends_with(extension)) {
                    cases.push_back({f, name, nullptr, 0});
                }
            }
        }
    }
    return cases;
}

class ChunkInvarianceTest : public ::testing::TestWithParam<StreamCase> {};

constexpr size_t kPieces[] = {1, 7, 184, 188, 4096};

TEST_P(ChunkInvarianceTest, EventsDoNotDependOnHowTheInputIsCut) {
    const Format& format = Formats()[GetParam().format];
    const std::string& file = GetParam().file;
    const std::vector<uint8_t> bytes = GetParam().make ? GetParam().make() : TestData::ReadFile(file);
    ASSERT_FALSE(bytes.empty());

    auto whole = format.make(false, bytes);
    whole->Loop().ProcessEndOfInput(0, bytes.data(), static_cast<int32_t>(bytes.size()), false, false);
    const std::vector<SeenEvent>& reference = whole->Events();
    ASSERT_FALSE(reference.empty());
    std::optional<size_t> frames;
    if (GetParam().make) {
        frames = GetParam().frames;
    } else if (format.frames) {
        frames = format.frames(file, bytes);
    }
    if (frames) {
        EXPECT_EQ(static_cast<size_t>(std::count_if(reference.begin(), reference.end(),
                                                    [](const SeenEvent& e) { return e.frameStart; })),
                  *frames)
            << file;
    }

    auto compare = [&](const char* loop, size_t piece, const std::vector<SeenEvent>& events) {
        SCOPED_TRACE(std::string(loop) + " loop in pieces of " + std::to_string(piece));
        EXPECT_EQ(events.size(), reference.size());
        const auto [a, b] = std::mismatch(events.begin(), events.end(), reference.begin(), reference.end());
        if (a != events.end() || b != reference.end()) {
            ADD_FAILURE() << "first difference at event " << (a - events.begin()) << ": "
                          << (a != events.end() ? ::testing::PrintToString(*a) : "none") << " instead of "
                          << (b != reference.end() ? ::testing::PrintToString(*b) : "none");
        }
    };
    for (size_t piece : kPieces) {
        auto plain = format.make(false, bytes);
        FeedPlain(plain->Loop(), bytes, piece);
        compare("plain", piece, plain->Events());
        auto inPlace = format.make(true, bytes);
        FeedInPlace(inPlace->Loop(), bytes, piece);
        compare("in-place", piece, inPlace->Events());
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ChunkInvarianceTest, ::testing::ValuesIn(StreamCases()),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             std::string name = Formats()[info.param.format].name + "_" + info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

}  // namespace
