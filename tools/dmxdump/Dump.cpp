/*
 * Turns a path into a DumpResult by opening it, settling its format from its first bytes and
 * handing it to the dumper for that format. RunDump drives it all: the format goes into the report
 * first, because the transport and bare-stream dumpers read their packet size and unit rule from
 * there. Each dumper adds its streams to the same report. A bare stream is gone through twice,
 * once by the parse loop for its unit positions and once to record the bytes between them.
 */
#include "tools/dmxdump/Dump.h"

#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/avs/AVSParser.h"
#include "parser/elementary/avs/AVSParserConsumer.h"
#include "parser/elementary/avs/AVSStream.h"
#include "parser/elementary/h263/H263Parser.h"
#include "parser/elementary/h263/H263ParserConsumer.h"
#include "parser/elementary/h263/H263Stream.h"
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/mpeg4/MPEG4Parser.h"
#include "parser/elementary/mpeg4/MPEG4ParserConsumer.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/mpegaudio/AESParserConsumer.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "parser/elementary/vc1/VC1Parser.h"
#include "parser/elementary/vc1/VC1ParserConsumer.h"
#include "parser/elementary/vc1/VC1Stream.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/elementary/ves/VESStream.h"
#include "tools/dmxdump/ContainerDump.h"
#include "tools/dmxdump/ElementaryDump.h"
#include "tools/dmxdump/SourceReader.h"
#include "tools/dmxdump/TransportStreamDump.h"

#include <fstream>
#include <memory>
#include <system_error>

namespace DmxDump {

namespace {

// ok keeps its default of false. The report goes along as far as it got, so a caller can still
// show a format recognised before the failure.
DumpResult Failed(DumpReport report, std::string error) {
    DumpResult result;
    result.report = std::move(report);
    result.error = std::move(error);
    return result;
}

// The first test to succeed ends the search, so the order decides the answer. The elementary tests
// run last, so a file that starts like a container is never taken for a bare stream on account of
// the audio or video inside it.
SourceFormat Recognise(SourceReader& source) {
    const std::vector<uint8_t> probe = source.Read(0, kProbeSize);
    SourceFormat format = DetectContainer(probe);
    if (format.kind != SourceKind::Unknown) {
        return format;
    }
    const std::string foreign = ForeignContainerName(probe);
    if (!foreign.empty()) {
        format.kind = SourceKind::Foreign;
        format.foreignName = foreign;
        return format;
    }
    format = DetectElementaryAudio(probe);
    if (format.kind != SourceKind::Unknown) {
        return format;
    }
    // Reads again from byte 0, so the video tests get one unbroken buffer of up to 0x240000 bytes;
    // a shorter file gives all it has.
    return DetectElementaryVideo(source.Read(0, kProbeSize + kVideoProbeExtra));
}

template <typename Traits>
bool DumpContainer(SourceReader& source, const std::filesystem::path* folder, DumpReport* report,
                   std::string* error) {
    // The dump holds a parse loop with its streams: too large for the stack.
    auto dump = std::make_unique<ContainerDump<Traits>>(folder);
    return dump->Run(source, &report->streams, error);
}

bool DumpTransport(SourceReader& source, const std::filesystem::path* folder, DumpReport* report,
                         std::string* error) {
    auto dump = std::make_unique<TransportStreamDump>(folder);
    // The packet size comes from detection, so report->format must be filled before this runs.
    return dump->Run(source, report->format.packetSize, &report->streams, error);
}

// The name and kind of the one stream of a bare source.
std::string ElementaryKind(const SourceFormat& format) {
    switch (format.kind) {
        case SourceKind::AC3:
            return "ac3";
        case SourceKind::AAC:
            return "aac-adts";
        case SourceKind::MPEGAudio:
            return "mpeg-audio";
        case SourceKind::MPEGVideo:
            return format.mpeg2 ? "mpeg2-video" : "mpeg1-video";
        case SourceKind::H264:
            return "h264";
        case SourceKind::MPEG4Video:
            return "mpeg4-video";
        case SourceKind::VC1:
            return "vc1";
        case SourceKind::H263:
            return "h263";
        case SourceKind::AVS:
            return "avs";
        default:
            return "unknown";
    }
}

// Callers write the template arguments out: two appear in no parameter, and the third cannot be
// deduced from a lambda through std::function. All three must belong to the same format.
template <typename P, typename C, typename S>
bool Units(SourceReader& source, std::function<bool(const S&)> isUnit, std::vector<uint64_t>* units,
           std::string* error) {
    auto dump = std::make_unique<ElementaryDump<P, C, S>>(std::move(isUnit));
    return dump->Run(source, units, error);
}

// Builds the unit test for formats where one parser state marks a new unit. The state is captured
// by value because the lambda outlives this call inside the ElementaryDump, and compared as an
// integer so that one helper serves every format.
template <typename S>
auto StateIs(int32_t state) {
    return [state](const S& stream) { return static_cast<int32_t>(stream.GetState()) == state; };
}

bool ElementaryUnits(SourceKind kind, SourceReader& source, std::vector<uint64_t>* units, std::string* error) {
    switch (kind) {
        case SourceKind::AC3:
            return Units<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>(
                source, StateIs<SPL_AC3::AC3Stream>(SPL_AC3::AC3StreamState_SyncFrame), units, error);
        case SourceKind::AAC:
            return Units<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>(
                source, StateIs<SPL_AAC::AACStream>(SPL_AAC::AACStreamState_ADTSFrame), units, error);
        case SourceKind::MPEGAudio:
            return Units<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>(
                source, StateIs<SPL_AES::AESStream>(SPL_AES::AESStreamState_FrameHeader), units, error);
        case SourceKind::MPEGVideo:
            return Units<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>(
                source, StateIs<SPL_VES::VESStream>(SPL_VES::VESStatePictureHdr), units, error);
        case SourceKind::H264:
            return Units<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>(
                source,
                [](const SPL_H264::H264Stream& stream) {
                    const auto* slice = SPL::EventAs<SPL::BaseEventParser<SPL_H264::H264HdrSlice>>(stream.GetEvent());
                    // A picture can be split into several slices, and only the one starting at
                    // macroblock 0 opens a new picture. Slices starting at 0, 40 and 80 thus count
                    // as one unit. The null tests come before the field is read because the event
                    // may be of another type or carry no header.
                    return stream.GetState() == SPL_H264::H264State_Slice && slice != nullptr &&
                           slice->GetHeader() != nullptr && slice->GetHeader()->first_mb_in_slice == 0;
                },
                units, error);
        case SourceKind::MPEG4Video:
            return Units<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>(
                source, StateIs<SPL_MPEG4::MPEG4Stream>(SPL_MPEG4::MPEG4StateVidObjPlane), units, error);
        case SourceKind::VC1:
            return Units<SPL_VC1::VC1Parser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>(
                source, StateIs<SPL_VC1::VC1Stream>(SPL_VC1::VC1StatePictureLayer), units, error);
        case SourceKind::H263:
            return Units<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, SPL_H263::H263Stream>(
                source, StateIs<SPL_H263::H263Stream>(SPL_H263::H263StatePicture), units, error);
        case SourceKind::AVS:
            return Units<SPL_AVS::AVSParser, SPL_AVS::AVSParserConsumer, SPL_AVS::AVSStream>(
                source, StateIs<SPL_AVS::AVSStream>(SPL_AVS::AVSStateSlice), units, error);
        default:
            *error = "no parse loop for this format";
            return false;
    }
}

// The source itself is the elementary stream; each unit is one row.
bool DumpElementary(SourceReader& source, const std::filesystem::path* folder, DumpReport* report,
                    std::string* error) {
    std::vector<uint64_t> units;
    if (!ElementaryUnits(report->format.kind, source, &units, error)) {
        return false;
    }
    StreamSummary summary;
    // A bare stream has no program or stream id, so those columns are switched off and come out
    // empty.
    summary.name = "es";
    summary.showProgram = false;
    summary.showStreamId = false;
    summary.kind = ElementaryKind(report->format);
    // Must come before units.front(), which is undefined on an empty vector. A source that passed
    // detection can still end here if the parse loop never tells of a unit.
    if (units.empty()) {
        *error = "no frames found";
        return false;
    }
    StreamRecord record(summary, 0, folder);
    // The headers before the first unit belong to it.
    units.front() = 0;
    // The file size closes the list, so every unit ends where the next begins and the rows cover
    // the source without gaps. Units found at 4, 1000 and 2500 in a 3000-byte file become 0, 1000,
    // 2500, 3000, giving rows of 1000, 1500 and 500 bytes.
    units.push_back(source.GetSize());
    for (size_t i = 0; i + 1 < units.size(); ++i) {
        record.BeginPacket(units[i], std::nullopt, std::nullopt);
        // A unit is read in pieces of at most kReadSize, so a huge picture needs no huge buffer
        // here. The position moves by what was really read, so a short read just leads to another
        // round.
        for (uint64_t at = units[i]; at < units[i + 1];) {
            const std::vector<uint8_t> bytes =
                source.Read(at, static_cast<size_t>(std::min<uint64_t>(units[i + 1] - at, SourceReader::kReadSize)));
            if (bytes.empty()) {
                *error = "read error at byte " + std::to_string(at);
                return false;
            }
            record.AddPayload(bytes.data(), static_cast<uint32_t>(bytes.size()));
            at += bytes.size();
        }
    }
    if (!record.Finish(error)) {
        return false;
    }
    report->streams.push_back(record.Summary());
    return true;
}

bool WriteStreamsTsv(const std::filesystem::path& folder, const DumpReport& report, std::string* error) {
    const std::filesystem::path path = folder / "streams.tsv";
    std::ofstream out(path, std::ios::trunc);
    WriteTsv(out, report);
    // Closing flushes the buffered text, so a full disk may show only now; a test before the close
    // could miss it. A failed open is caught here too, because its fail bit stays set.
    out.close();
    if (out.fail()) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

// ok becomes true only after all steps, including streams.tsv, have worked. The size test comes
// before the folder is made, so an empty source leaves no new folder; an unrecognised one does,
// because recognition comes later.
DumpResult RunDump(const std::string& path, const std::filesystem::path* folder) {
    DumpReport report;
    std::string error;
    SourceReader source;
    if (!source.Open(path, &error)) {
        return Failed(report, error);
    }
    if (source.GetSize() == 0) {
        return Failed(report, path + " is empty");
    }
    if (folder != nullptr) {
        std::error_code code;
        std::filesystem::create_directories(*folder, code);
        // create_directories returns false for a folder that already exists, so its result is
        // ignored; the error code and a look at the path itself decide.
        if (code || !std::filesystem::is_directory(*folder)) {
            return Failed(report, "cannot create " + folder->string());
        }
    }
    report.format = Recognise(source);
    bool done = false;
    switch (report.format.kind) {
        case SourceKind::Unknown:
            return Failed(report, "not a stream this demultiplexer recognises");
        case SourceKind::Foreign:
            return Failed(report, "refused: the file starts like " + report.format.foreignName +
                                      ", a container this demultiplexer does not read");
        case SourceKind::TransportStream:
            done = DumpTransport(source, folder, &report, &error);
            break;
        case SourceKind::ProgramStream:
        case SourceKind::PESStream:
            done = DumpContainer<ProgramStreamTraits>(source, folder, &report, &error);
            break;
        case SourceKind::SystemStream:
        case SourceKind::SystemPacketStream:
            done = DumpContainer<SystemStreamTraits>(source, folder, &report, &error);
            break;
        case SourceKind::PVA:
            done = DumpContainer<PVATraits>(source, folder, &report, &error);
            break;
        // What is left is a bare elementary kind. A container kind added to SourceKind needs its
        // own case above, or it would end in DumpElementary and be refused there.
        default:
            done = DumpElementary(source, folder, &report, &error);
            break;
    }
    // The table needs the final summaries of all streams, so it comes last, and a failed dump does
    // not write it.
    if (done && folder != nullptr) {
        done = WriteStreamsTsv(*folder, report, &error);
    }
    if (!done) {
        return Failed(report, error);
    }
    DumpResult result;
    result.ok = true;
    result.report = std::move(report);
    return result;
}

}  // namespace DmxDump
