/*
 * Turns a transport or program stream held in memory into a feed of streams and clock samples, and
 * that feed into registry records. A transport stream is read twice: the parser library first
 * names the elementary PIDs, then a packet walk gathers times, payload and clocks for them. A
 * program stream needs one walk, since its packets carry their own stream ids. Register runs the
 * video detectors over the gathered payload, falls back to audio or PES records, and sets the
 * clocks once the streams are added. Two small readers load expected values from text files.
 */
#include "tests/navigation/RegistryFeed.h"

#include "navigation/SRProgram.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamH263.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamMPEG4.h"
#include "navigation/SRStreamPES.h"
#include "navigation/SRStreamVES.h"
#include "parser/containers/ps/PSPackHeader.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/containers/ts/TSAdaptationField.h"
#include "parser/containers/ts/TSPacketHdr.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/StreamKind.h"
#include "platform/dshow/MulDiv.h"
#include "tests/parser/elementary/VideoTestSupport.h"
#include "tests/support/TestData.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace RegistryFeed {

namespace {

// Tested before an append, so a buffer can end above 524288 bytes by up to one packet's payload.
constexpr size_t kPayloadKept = 512 * 1024;

// The library's transport stream, noting every elementary PID its PSI names.
class PsiTransportStream : public SPL_TS::TSTransportStream {
public:
    std::map<uint16_t, FedStream>* streams = nullptr;

    SPL_TS::TSStreamPIDBase* CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                             uint32_t streamKind) override {
        // A PID named again reuses its entry, with program, type and kind overwritten.
        FedStream& s = (*streams)[pid];
        s.pid = pid;
        s.program = programNumber;
        s.streamType = streamType;
        s.kind = streamKind;
        return SPL_TS::TSTransportStream::CreatePIDStream(pid, programNumber, streamType, streamKind);
    }
};

// Keeps the smallest and largest time rather than the first and last seen, because video frames
// may be stored out of display order: times 0, 3, 1, 2 give 0 and 3.
void NoteTime(FedStream& s, int64_t time) {
    if (s.firstTime == SPL::PairTimePosition::kUnset || time < s.firstTime) {
        s.firstTime = time;
    }
    if (s.lastTime == SPL::PairTimePosition::kUnset || time > s.lastTime) {
        s.lastTime = time;
    }
}

void NoteClock(FedProgram& p, int64_t position, int64_t time) {
    // The first sample stays and the last is replaced on each call, so samples must come in file
    // order.
    if (!p.firstClock.IsSet()) {
        p.firstClock.position = position;
        p.firstClock.time = time;
    }
    p.lastClock.position = position;
    p.lastClock.time = time;
}

void WalkPackets(const std::vector<uint8_t>& bytes, TransportFeed& feed) {
    const uint32_t packet = SPL_TS::TSPacketHdr::kPacketSize;
    for (size_t at = 0; at + packet <= bytes.size(); at += packet) {
        const uint8_t* data = bytes.data() + at;
        SPL_TS::TSPacketHdr header;
        if (!header.Parse(data, packet)) {
            continue;
        }
        // Only PIDs entered by the first pass are followed; a clock on another PID is passed over
        // too.
        const auto found = feed.streams.find(header.GetPID());
        if (found == feed.streams.end()) {
            continue;
        }
        FedStream& s = found->second;
        const SPL_TS::TSAdaptationField* field = header.GetAdaptationField();
        // Read before the payload test, since a packet with nothing but an adaptation field can
        // still carry a clock. 27000000 ticks x 10 / 27 give 10000000 units.
        if (header.HasAdaptationField() && field->HasPCR()) {
            // 27 MHz to 100 ns.
            NoteClock(feed.programs[s.program], static_cast<int64_t>(at), static_cast<int64_t>(field->GetPCR() * 10 / 27));
        }
        // The size test also keeps the unsigned subtraction below from wrapping.
        if (!header.HasPayload() || header.GetHeaderSize() >= packet) {
            continue;
        }
        const uint8_t* payload = data + header.GetHeaderSize();
        uint32_t size = packet - header.GetHeaderSize();
        if (header.IsPayloadUnitStart()) {
            SPL_PS::PSPesPacket pes;
            // A PES header that fails to parse or runs past this packet costs the packet its time
            // and payload; later packets of the same PES are still appended.
            if (!pes.Parse(payload, size, false) || pes.GetHeaderLength() > static_cast<int32_t>(size)) {
                continue;
            }
            if (pes.HasPTS()) {
                // 90 kHz to 100 ns, rounded.
                NoteTime(s, llMulDiv(static_cast<int64_t>(pes.GetPTS()), 2000, 18, 9));
            }
            payload += pes.GetHeaderLength();
            size -= static_cast<uint32_t>(pes.GetHeaderLength());
        }
        if (s.payload.size() < kPayloadKept) {
            s.payload.insert(s.payload.end(), payload, payload + size);
        }
    }
}

// Null means that the kind is not handled here or that the detector did not recognise the bytes;
// Register treats both alike. A record returned belongs to the caller.
DMX::SRStream* VideoRecord(const SPL::StreamIdentifier& id, uint32_t kind, const std::vector<uint8_t>& bytes) {
    const auto size = static_cast<int32_t>(bytes.size());
    switch (kind) {
    case SPL::StreamKind_MPEGVideo: {
        SPL_VES::VESStreamDetector detector;
        if (!detector.Detect(bytes.data(), size, true)) return nullptr;
        const SPL_VES::VESSeqHdr& seq = detector.GetSeqHdr();
        return new DMX::SRStreamVES(id, seq.bitRate, static_cast<uint32_t>(seq.framePeriod), detector);
    }
    case SPL::StreamKind_H264: {
        SPL_H264::H264StreamDescriptor detector;
        if (!detector.Detect(bytes.data(), size, true)) return nullptr;
        return new DMX::SRStreamH264(id, detector.GetSeqParSet().GetBitRate(), detector);
    }
    case SPL::StreamKind_MPEG4Video: {
        SPL_MPEG4::MPEG4StreamDescriptor detector;
        if (!detector.Detect(bytes.data(), size)) return nullptr;
        return new DMX::SRStreamMPEG4(id, 0, detector);
    }
    default:
        return nullptr;
    }
}

// A program stream's video: whichever detector recognises the payload.
DMX::SRStream* AnyVideoRecord(const SPL::StreamIdentifier& id, const std::vector<uint8_t>& bytes) {
    // The order decides when more than one detector would accept the payload: the first record
    // made is returned.
    for (uint32_t kind : {SPL::StreamKind_MPEGVideo, SPL::StreamKind_H264, SPL::StreamKind_MPEG4Video}) {
        if (DMX::SRStream* record = VideoRecord(id, kind, bytes)) {
            return record;
        }
    }
    return nullptr;
}

bool IsStartCode(const std::vector<uint8_t>& bytes, size_t at) {
    // Four bytes rather than three, so that the caller can read the code behind 00 00 01.
    return at + 4 <= bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1;
}

void SetTimes(DMX::SRStream& record, const FedStream& s) {
    record.firstTime = s.firstTime;
    record.lastTime = s.lastTime;
}

}  // namespace

ProgramFeed ReadProgramStream(const std::vector<uint8_t>& bytes) {
    ProgramFeed feed;
    size_t at = 0;
    // Six bytes cover the start code and the 16-bit length read below.
    while (at + 6 <= bytes.size()) {
        if (!IsStartCode(bytes, at)) {
            ++at;
            continue;
        }
        const uint8_t* data = bytes.data() + at;
        const auto left = static_cast<uint32_t>(bytes.size() - at);
        const uint8_t code = data[3];
        if (code == 0xBA) {
            SPL_PS::PSPackHeader pack;
            if (!pack.Parse(data, left) || left < 14) {
                ++at;
                continue;
            }
            NoteClock(feed.program, static_cast<int64_t>(at), static_cast<int64_t>(pack.GetSCR27MHz() * 10 / 27));
            // The low three bits of the fourteenth byte count the stuffing: F8 steps 14 bytes, FB
            // steps 17.
            at += 14 + (data[13] & 0x07);
            continue;
        }
        // Codes below BB are not followed by a packet length, so the scan goes on byte by byte.
        if (code < 0xBB) {
            ++at;
            continue;
        }
        // The field counts the bytes behind itself, hence the 6: 07 EC is 2028, a packet of 2034
        // bytes.
        const size_t length = 6 + (static_cast<size_t>(data[4]) << 8 | data[5]);
        const bool elementary = (code >= 0xC0 && code <= 0xEF) || code == 0xBD;
        SPL_PS::PSPesPacket pes;
        if (elementary && pes.Parse(data, std::min<uint32_t>(left, static_cast<uint32_t>(length)), false) &&
            static_cast<size_t>(pes.GetHeaderLength()) <= std::min<size_t>(left, length)) {
            const uint8_t substream = code == 0xBD ? pes.GetSubstreamId() : 0;
            // The substream id keeps apart streams that share BD: substream 80 gets key BD80,
            // while video E0 gets E000.
            FedStream& s = feed.streams[static_cast<uint16_t>(code << 8 | substream)];
            s.streamId = code;
            s.substreamId = substream;
            if (pes.HasPTS()) {
                // 90000 ticks x 2000 / 18 give 10000000 units; the 9 is half the divisor, so 5
                // ticks become 556 and not 555.
                NoteTime(s, llMulDiv(static_cast<int64_t>(pes.GetPTS()), 2000, 18, 9));
            }
            // A last packet cut off by the end of the data gives the bytes that are there.
            const size_t end = std::min(bytes.size(), at + length);
            const size_t payload = at + static_cast<size_t>(pes.GetHeaderLength());
            if (payload < end && s.payload.size() < kPayloadKept) {
                s.payload.insert(s.payload.end(), bytes.begin() + static_cast<std::ptrdiff_t>(payload),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
            }
        }
        // Steps over the whole packet, parsed or not, so that start codes inside a payload are not
        // taken for packets.
        at += length;
    }
    return feed;
}

TransportFeed ReadTransportStream(const std::vector<uint8_t>& bytes) {
    TransportFeed feed;
    SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer, PsiTransportStream>
        loop;
    loop.GetParser().SetWindow(SPL_TS::TSPacketHdr::kPacketSize);
    loop.GetConsumer().SetPacketSize(SPL_TS::TSPacketHdr::kPacketSize);
    // Must come before the feeding, because CreatePIDStream writes through this pointer.
    loop.GetStream().streams = &feed.streams;
    VideoTest::Feed(loop, bytes, 65536);
    loop.Close();
    // Runs after the PSI pass is complete, so packets lying ahead of the tables that name their
    // PID are counted as well.
    WalkPackets(bytes, feed);
    return feed;
}

void Register(DMX::SRRoot& root, const TransportFeed& feed) {
    for (const auto& [pid, s] : feed.streams) {
        SPL::StreamIdentifier id;
        id.Set(s.program, 0, 0, pid, 1);
        DMX::SRStream* record = VideoRecord(id, s.kind, s.payload);
        if (record == nullptr) {
            const bool audio = s.kind == SPL::StreamKind_MPEGAudio || s.kind == SPL::StreamKind_AC3 ||
                               s.kind == SPL::StreamKind_AACADTS;
            // The casts give both branches one type, which the conditional operator needs. A video
            // kind whose payload was not recognised ends up as a PES record.
            record = audio ? static_cast<DMX::SRStream*>(new DMX::SRStreamAudio(id, 0))
                           : static_cast<DMX::SRStream*>(new DMX::SRStreamPES(id, 0));
        }
        SetTimes(*record, s);
        root.AddStream(record);
    }
    for (const auto& [number, p] : feed.programs) {
        // Looked up after the streams are added; a program the root does not know is skipped.
        if (DMX::SRProgram* program = root.FindProgram(number)) {
            program->firstClockSample = p.firstClock;
            program->lastClockSample = p.lastClock;
        }
    }
}

void Register(DMX::SRRoot& root, const ProgramFeed& feed) {
    for (const auto& [key, s] : feed.streams) {
        SPL::StreamIdentifier id;
        id.Set(0, s.streamId, s.substreamId, 0, 0);
        // The walk gathers no stream kind, so the id alone tells video from audio, and the
        // detectors then find the codec.
        DMX::SRStream* record = id.IsVideo() ? AnyVideoRecord(id, s.payload) : nullptr;
        if (record == nullptr) {
            record = (id.IsAudio() || id.IsAC3()) ? static_cast<DMX::SRStream*>(new DMX::SRStreamAudio(id, 0))
                                                  : static_cast<DMX::SRStream*>(new DMX::SRStreamPES(id, 0));
        }
        SetTimes(*record, s);
        root.AddStream(record);
    }
    if (DMX::SRProgram* program = root.FindProgram(0)) {
        program->firstClockSample = feed.program.firstClock;
        program->lastClockSample = feed.program.lastClock;
    }
}

DMX::SRStream* BareVideoRecord(BareVideo codec, const std::vector<uint8_t>& bytes) {
    SPL::StreamIdentifier id;
    // A bare stream has no id of its own, so it gets E0, the first video stream id.
    id.Set(0, 0xE0, 0, 0, 0);
    switch (codec) {
    case BareVideo::Mpeg:
        return VideoRecord(id, SPL::StreamKind_MPEGVideo, bytes);
    case BareVideo::H264:
        return VideoRecord(id, SPL::StreamKind_H264, bytes);
    case BareVideo::Mpeg4:
        return VideoRecord(id, SPL::StreamKind_MPEG4Video, bytes);
    case BareVideo::H263: {
        SPL_H263::H263StreamDescriptor detector;
        const auto size = static_cast<int32_t>(bytes.size());
        if (!detector.Detect(bytes.data(), size, SPL_H263::H263StreamDescriptor::kModeBareStream)) {
            return nullptr;
        }
        return new DMX::SRStreamH263(id, 0, detector);
    }
    }
    return nullptr;
}

std::map<std::string, std::string> ReadFlat(const std::string& name) {
    std::map<std::string, std::string> values;
    std::ifstream in(TestData::Path(name + ".flat.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first equals sign, so a value may contain more of them. A file that cannot
        // be opened gives an empty map.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        values[line.substr(0, eq)] = value;
    }
    return values;
}

std::map<int, uint64_t> PacketBytes(const std::string& name) {
    std::map<int, uint64_t> bytes;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("packet,", 0) != 0) continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, ',')) fields.push_back(field);
        // Field 0 is the word packet, field 2 the stream index and field 9 the size, so a line
        // needs at least ten fields to count.
        if (fields.size() > 9) {
            bytes[std::stoi(fields[2])] += std::stoull(fields[9]);
        }
    }
    return bytes;
}

}  // namespace RegistryFeed
