/*
 * Turns a source kind into a parse loop that is ready for a test to drive, and guesses that kind
 * from a file name. Elementary kinds need no data: their single stream exists at once and just
 * gets the listener. Container kinds first parse the head, then run detection, create the streams
 * found and reset the loop, so that real parsing starts with those streams in place. The listener
 * must be registered before streams are created, because it learns of them by being told.
 */
#include "tests/navigation/support/NavTestLoops.h"

#include <algorithm>
#include <map>

#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "parser/containers/ts/TSStreamPID.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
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
#include "parser/containers/StreamCopies.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/StreamKind.h"

namespace NavTest {

namespace {

// Parser, consumer and top stream type, in the order ParserProcessor takes them.
template <typename P, typename C, typename S>
using Loop = SPL::ParserProcessor<P, C, S>;

// Runs the head through the loop so its container meets its streams.
void Feed(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& head) {
    // Caps the detection run at 4 MiB, and does so before narrowing, so the size fits an int32_t.
    // Of a 6 MiB head only the first 4194304 bytes are parsed.
    const int32_t size = static_cast<int32_t>(std::min<size_t>(head.size(), 0x400000));
    // An empty head is not fed at all, which leaves the container with no data to detect streams
    // from.
    if (size > 0) loop.ProcessEndOfInput(0, head.data(), size, false, false);
}

using Ids = std::vector<SPL::StreamIdentifier>;

// Builds the loop of an elementary stream, which is its own top stream and so needs neither a head
// nor detection.
template <typename P, typename C, typename S>
std::unique_ptr<SPL::ParserProcessorBase> Bare(SPL::BaseNotify* listener, Ids* streams,
                                               const SPL::StreamIdentifier* bareId) {
    auto loop = std::make_unique<Loop<P, C, S>>();
    // Set before the identifier is read back below, so the caller's list gets the given one.
    // Without bareId the stream keeps the one it was built with.
    if (bareId != nullptr) loop->GetStream().SetStreamId(*bareId);
    loop->GetStream().AddListener(listener);
    if (streams != nullptr) streams->push_back(loop->GetStream().GetStreamId());
    return loop;
}

// Appends the keys of a stream map to the caller's list, skipping those already in it. Transport
// calls this once per PID, so an identifier found under two PIDs is listed once, at its first
// place.
template <typename Map>
void AddIds(const Map& map, Ids* streams) {
    if (streams == nullptr) return;
    for (const auto& entry : map) {
        if (std::find(streams->begin(), streams->end(), entry.first) == streams->end()) {
            streams->push_back(entry.first);
        }
    }
}

// The order of the steps matters: listen, parse the head, finish detection, create the streams,
// then reset the parse state left by the head. The identifiers are collected last, when the
// created streams are in the container.
template <typename P, typename C, typename S>
std::unique_ptr<SPL::ParserProcessorBase> Container(const std::vector<uint8_t>& head, SPL::BaseNotify* listener,
                                                    Ids* streams) {
    auto loop = std::make_unique<Loop<P, C, S>>();
    loop->GetStream().AddListener(listener);
    Feed(*loop, head);
    loop->GetStream().DetectAll(true);
    loop->GetStream().CreateDetectedStreams();
    loop->Reset();
    AddIds(loop->GetStream().GetStreams(), streams);
    return loop;
}

// The library builds no stream for the kinds a demultiplexer passes on as
// plain PES packets (SMPTE 302M audio); the filter does, from its detection
// callback, and copies it into its navigation loop as a plain stream. The
// same here, so that those PIDs' records hear of their packets.
template <typename ProgramStream>
void AddPlainStreams(ProgramStream& container, const std::vector<SPL::StreamIdentifier>& plain) {
    for (const SPL::StreamIdentifier& id : plain) {
        // A stream that the library did build is kept, so no identifier gets a second one.
        if (container.GetStreams().count(id) != 0) continue;
        SPL_AES3::AES3StreamDescriptor descriptor;
        // Make can return null, in which case the container simply goes without that stream.
        if (auto* stream = SPL::StreamCopies<SPL_PS::PSPESStream>::Make(&descriptor, id, SPL::CopiedFormats::All)) {
            container.AddStream(stream);
        }
    }
}

// Lists the identifiers whose detector settled on AES3. Transport calls it after DetectAll, when
// the detectors have their result, and keeps the copies until the streams can be added.
template <typename ProgramStream>
std::vector<SPL::StreamIdentifier> PlainDetected(const ProgramStream& container) {
    std::vector<SPL::StreamIdentifier> plain;
    for (const auto& [key, detector] : container.GetDetectors()) {
        if (detector->GetDetectedKind() == SPL::StreamKind_AES3) plain.push_back(detector->GetStreamId());
    }
    return plain;
}

// Does the work of Container for a transport stream, where the elementary streams sit one level
// deeper, in a program stream per PID. That is why listening, detection results and identifiers
// are each handled PID by PID.
std::unique_ptr<SPL::ParserProcessorBase> Transport(const std::vector<uint8_t>& head, SPL::BaseNotify* listener,
                                                    uint8_t packetSize, Ids* streams) {
    using TSLoop = Loop<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                        SPL_TS::TSTransportStream>;
    auto loop = std::make_unique<TSLoop>();
    // Parser and consumer are each told the packet size, and both before the head is fed, since
    // the head is already cut into packets by it.
    loop->GetParser().SetWindow(packetSize);
    loop->GetConsumer().SetPacketSize(packetSize);
    SPL_TS::TSTransportStream& stream = loop->GetStream();
    stream.AddListener(listener);
    Feed(*loop, head);
    // The PID streams' program streams tell of the streams they add.
    for (const auto& entry : stream.GetPIDStreams()) {
        // Only possible after the head was parsed, as the PID streams come from it, and needed
        // before CreateDetectedStreams, or the listener would miss the additions. The cast passes
        // over PID streams of another type.
        if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(entry.second)) pid->GetProgramStream().AddListener(listener);
    }
    stream.DetectAll(true);
    // Kept by PID because the same stream identifier can occur under more than one.
    std::map<uint16_t, std::vector<SPL::StreamIdentifier>> plain;
    for (const auto& entry : stream.GetPIDStreams()) {
        if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(entry.second)) plain[entry.first] = PlainDetected(pid->GetProgramStream());
    }
    // The plain kinds were noted above, before this call, and are added after it, so
    // AddPlainStreams can see which streams now exist.
    stream.CreateDetectedStreams();
    loop->Reset();
    for (const auto& entry : stream.GetPIDStreams()) {
        if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(entry.second)) {
            // Comes before AddIds so that the plain streams are listed too. A PID without a noted
            // list gets an empty one from the map and adds nothing.
            AddPlainStreams(pid->GetProgramStream(), plain[entry.first]);
            AddIds(pid->GetProgramStream().GetStreams(), streams);
        }
    }
    return loop;
}

// The length test must come first, as the subtraction would wrap for a name shorter than the tail:
// "a.ts" against "_204.ts" is 4 against 7 and stops there.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Which arguments count depends on the kind: packetSize only for Transport, head only for the
// containers, bareId only for the elementary kinds. The others are ignored without notice.
std::unique_ptr<SPL::ParserProcessorBase> MakeLoop(Kind kind, const std::vector<uint8_t>& head,
                                                   SPL::BaseNotify* listener, uint8_t packetSize, Ids* streams,
                                                   const SPL::StreamIdentifier* bareId) {
    switch (kind) {
    case Kind::Transport: return Transport(head, listener, packetSize, streams);
    case Kind::Program:
        return Container<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                         SPL_PS::PSProgramStream>(head, listener, streams);
    case Kind::System:
        // Uses the same parser as Program; the consumer and the stream type make the difference.
        return Container<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>(head, listener, streams);
    case Kind::PVA:
        return Container<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>(head, listener, streams);
    case Kind::MpegVideo: return Bare<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>(listener, streams, bareId);
    case Kind::H264: return Bare<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>(listener, streams, bareId);
    case Kind::Mpeg4:
        return Bare<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>(listener, streams, bareId);
    case Kind::VC1: return Bare<SPL_VC1::VC1Parser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>(listener, streams, bareId);
    case Kind::H263: return Bare<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, SPL_H263::H263Stream>(listener, streams, bareId);
    case Kind::AVS: return Bare<SPL_AVS::AVSParser, SPL_AVS::AVSParserConsumer, SPL_AVS::AVSStream>(listener, streams, bareId);
    case Kind::MpegAudio: return Bare<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>(listener, streams, bareId);
    case Kind::AC3: return Bare<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>(listener, streams, bareId);
    case Kind::AAC: return Bare<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>(listener, streams, bareId);
    }
    // Each enumerator returns above, so this is reached only by a value outside the enumeration.
    return nullptr;
}

// The first match wins, so longer endings stand before the shorter ones they contain. Matching is
// case-sensitive. The packet size is 0 outside Transport, where MakeLoop doesn't use it.
SourceKind KindOf(const std::string& name) {
    // Before ".ts", which would also match: "x_204.ts" would otherwise be read with 188-byte
    // packets.
    if (EndsWith(name, "_204.ts")) return {Kind::Transport, 204};
    if (EndsWith(name, ".m2ts")) return {Kind::Transport, 192};
    if (EndsWith(name, ".ts")) return {Kind::Transport, 188};
    // The rfind from position 0 tests only the start of the name. This line must precede ".mpg",
    // or "psmap1.mpg" and "x.dvd.mpg" would be taken for System.
    if (EndsWith(name, ".vob") || name.rfind("psmap", 0) == 0 || EndsWith(name, ".dvd.mpg")) return {Kind::Program, 0};
    if (EndsWith(name, ".mpg")) return {Kind::System, 0};
    if (EndsWith(name, ".pva")) return {Kind::PVA, 0};
    if (EndsWith(name, ".m2v") || EndsWith(name, ".m1v")) return {Kind::MpegVideo, 0};
    if (EndsWith(name, ".264")) return {Kind::H264, 0};
    if (EndsWith(name, ".m4v")) return {Kind::Mpeg4, 0};
    if (EndsWith(name, ".h263")) return {Kind::H263, 0};
    if (EndsWith(name, ".mp2") || EndsWith(name, ".mp3")) return {Kind::MpegAudio, 0};
    if (EndsWith(name, ".ac3")) return {Kind::AC3, 0};
    if (EndsWith(name, ".aac")) return {Kind::AAC, 0};
    // Any name not matched above counts as VC1, so a new suffix needs its own line before this. No
    // name leads to AVS; tests of that kind have to name it themselves.
    return {Kind::VC1, 0};
}

}  // namespace NavTest
