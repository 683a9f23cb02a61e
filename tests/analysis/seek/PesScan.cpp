/*
 * Feeds stream scanners from test data and runs the seek scan loops against them. Packets come
 * from walking program or transport stream bytes, or from an ffprobe table. A Recorder either
 * hands packets to its own scanner in pieces of kPiece bytes, or lets a navigation parser read a
 * file and feed a subscribed scanner. Both modes keep position_ and sawTimed_, which the loops
 * below read between steps. The loops call SetPosition before the first ParseNext, since moving
 * resets the scanner.
 */
#include "tests/analysis/seek/PesScan.h"

#include "analysis/NavCollectionUnit.h"
#include "analysis/NavCollectionUnitKind.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/containers/ts/TSPacketHdr.h"
#include "platform/dshow/MulDiv.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "platform/WideString.h"
#include "platform/host/FileSourceFilter.h"
#include "tests/navigation/support/NavTestLoops.h"
#include "tests/support/TestData.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace PesScan {

namespace {

int64_t To100ns(uint64_t pts) {
    // 2000/18 is 10,000,000/90,000 reduced. Adding 9, half the divisor, rounds to nearest: 5 ticks
    // give 10009/18 = 556, where plain division would give 555.
    return llMulDiv(static_cast<int64_t>(pts), 2000, 18, 9);
}

bool IsStartCode(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1;
}

// Streams whose packets carry the optional header (audio, video, private 1).
bool IsElementary(uint8_t id) {
    return id == SPL_PS::PSPesPacket::kPrivateStream1 || (id >= 0xC0 && id <= 0xEF) || id == 0xFD;
}

}  // namespace

std::map<uint32_t, std::vector<Packet>> ReadProgramStream(const std::vector<uint8_t>& bytes) {
    std::map<uint32_t, std::vector<Packet>> streams;
    size_t at = 0;
    // Six bytes hold the start code, the id and the 16-bit length read below. Without a start code
    // the walk moves one byte, which also finds the next packet after a PES length of 0.
    while (at + 6 <= bytes.size()) {
        if (!IsStartCode(bytes, at)) {
            ++at;
            continue;
        }
        const uint8_t id = bytes[at + 3];
        size_t length = 4;
        if (id == 0xBA) {
            if (at + 14 > bytes.size()) break;
            // The bits 01 mark an MPEG-2 pack header: 14 bytes plus the stuffing count in the low
            // three bits of byte 13, so 0xFA there gives 14 + 2 = 16. Otherwise it is the 12-byte
            // MPEG-1 form.
            length = (bytes[at + 4] >> 6) == 1 ? 14 + (bytes[at + 13] & 7) : 12;
        } else if (id >= 0xBB) {
            length = 6 + ((static_cast<size_t>(bytes[at + 4]) << 8) | bytes[at + 5]);
            SPL_PS::PSPesPacket pes;
            const auto available = static_cast<uint32_t>(std::min<size_t>(bytes.size() - at, length));
            if (IsElementary(id) && pes.Parse(bytes.data() + at, available, false)) {
                // The id is the high byte, so video 0xE0 is found under 0xE000, not 0xE0. Private
                // stream 1 with a first payload byte of 0x80 gets 0xBD80.
                uint32_t key = static_cast<uint32_t>(id) << 8;
                const size_t payload = at + static_cast<size_t>(pes.GetHeaderLength());
                if (id == SPL_PS::PSPesPacket::kPrivateStream1 && payload < bytes.size()) {
                    key |= bytes[payload];
                }
                Packet p;
                p.position = static_cast<int64_t>(at);
                p.time = pes.HasPTS() ? To100ns(pes.GetPTS()) : kNone;
                streams[key].push_back(p);
            }
        }
        at += length;
    }
    return streams;
}

std::map<uint32_t, std::vector<Packet>> ReadTransportStream(const std::vector<uint8_t>& bytes) {
    std::map<uint32_t, std::vector<Packet>> streams;
    const uint32_t size = SPL_TS::TSPacketHdr::kPacketSize;
    // There is no search for a sync byte, so the buffer must begin on a packet boundary. A packet
    // that fails to parse is skipped without losing the alignment; a short tail is ignored.
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        SPL_TS::TSPacketHdr header;
        // A PES header can only be where a payload unit starts. The size test needs a parsed
        // header, so it comes last; it keeps the unsigned subtraction below from reaching zero or
        // wrapping.
        if (!header.Parse(bytes.data() + at, size) || !header.IsPayloadUnitStart() || !header.HasPayload() ||
            header.GetHeaderSize() >= size) {
            continue;
        }
        SPL_PS::PSPesPacket pes;
        const uint8_t* payload = bytes.data() + at + header.GetHeaderSize();
        if (!SPL_PS::PSPesPacket::IsPESStartCode(payload) ||
            !pes.Parse(payload, size - header.GetHeaderSize(), false)) {
            continue;
        }
        Packet p;
        p.position = static_cast<int64_t>(at);
        p.time = pes.HasPTS() ? To100ns(pes.GetPTS()) : kNone;
        streams[header.GetPID()].push_back(p);
    }
    return streams;
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, ',')) fields.push_back(field);
    return fields;
}

std::vector<Packet> ProbePackets(const std::string& name, int index) {
    std::vector<Packet> packets;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("packet,", 0) != 0) continue;
        const std::vector<std::string> f = SplitCsv(line);
        // The field count is tested first because f[10] is indexed next. Column 2 is the stream
        // index, 3 the timestamp and 10 the byte position; N/A must be dropped here, as stoull and
        // stoll would throw on it.
        if (f.size() < 11 || std::stoi(f[2]) != index || f[10] == "N/A" || f[3] == "N/A") continue;
        Packet p;
        p.position = std::stoll(f[10]);
        p.time = To100ns(std::stoull(f[3]));
        packets.push_back(p);
    }
    return packets;
}

std::string FlatValue(const std::string& name, const std::string& key) {
    std::ifstream in(TestData::Path(name + ".flat.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // With the '=' in the prefix, a key cannot match a longer one that begins the same way.
        // The first matching line wins.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

namespace {

// The glue's kind by name, but a .mpg whose first pack header is an MPEG-2
// one ('01' after the start code) is a program stream (ffmpeg's -f vob),
// not an MPEG-1 system stream.
NavTest::SourceKind KindOf(const std::string& name, const std::vector<uint8_t>& bytes) {
    NavTest::SourceKind kind = NavTest::KindOf(name);
    if (kind.kind == NavTest::Kind::System && bytes.size() > 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 &&
        bytes[3] == 0xBA && (bytes[4] >> 6) == 1) {
        kind.kind = NavTest::Kind::Program;
    }
    return kind;
}

// Whether a timed header of the stream came since the last reset.
class TimedWatch : public DMX::NavParserNotify {
public:
    explicit TimedWatch(const SPL::StreamIdentifier& id) : DMX::NavParserNotify(id) {}
    void Reset() override { sawTimed = false; }
    void OnVESPictureHdr(int64_t, int64_t, const SPL_VES::VESPictureHdr*, int64_t time) override { Saw(time); }
    void OnH264Slice(int64_t, int64_t, const SPL_H264::H264HdrSlice*, int64_t time) override { Saw(time); }
    bool sawTimed = false;

private:
    void Saw(int64_t time) { sawTimed = sawTimed || time != kNone; }
};

}  // namespace

struct Recorder::Navigation {
    explicit Navigation(DMX::NavScanerBase& scanner, const std::string& name) : watch(scanner.GetStreamId()) {
        bytes = TestData::ReadFile(name);
        host = new Host::FileSourceFilter;
        host->AddRef();
        const Platform::WString path = Platform::WideFromUtf8(TestData::Path(name));
        // On failure the parser is not opened and reader stays null, which Recorder::ParseNext
        // turns into E_FAIL, so the error shows at the first step.
        if (host->Load(path.c_str(), nullptr) != S_OK ||
            host->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader)) != S_OK) {
            return;
        }
        const NavTest::SourceKind kind = KindOf(name, bytes);
        // A bare stream's loop stream carries the scanner's identifier.
        parser.Open(DMX::InputStreamReader(reader),
                    NavTest::MakeLoop(kind.kind, bytes, &parser, kind.packetSize, nullptr, &scanner.GetStreamId())
                        .release());
        parser.SetBuffered(true);
        parser.Subscribe(&scanner);
        parser.Subscribe(&watch);
    }
    ~Navigation() {
        parser.Close();
        if (reader != nullptr) reader->Release();
        host->Release();
    }

    std::vector<uint8_t> bytes;
    Host::FileSourceFilter* host = nullptr;
    IAsyncReader* reader = nullptr;
    DMX::NavParser parser;
    TimedWatch watch;
};

Recorder::Recorder(DMX::NavCollection& units, std::vector<Packet> packets, int64_t length)
    : ownScanner_(std::make_unique<DMX::NavScanerPES>(SPL::StreamIdentifier{}, &units)), scanner_(ownScanner_.get()),
      packets_(std::move(packets)), length_(length) {}

// navigation_ is declared before length_, so the bytes are loaded when their size is read. The
// scanner is borrowed and subscribed to the parser, so it must outlive the Recorder.
Recorder::Recorder(DMX::NavScanerBase& scanner, const std::string& name)
    : navigation_(std::make_unique<Navigation>(scanner, name)), scanner_(&scanner),
      length_(static_cast<int64_t>(navigation_->bytes.size())) {}

Recorder::~Recorder() = default;

void Recorder::Reset() {
    scanner_->Reset();
    if (navigation_ != nullptr) navigation_->watch.Reset();
    sawTimed_ = false;
}

SPL::StreamIdentifier VideoStreamOf(const std::string& name) {
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    const NavTest::SourceKind kind = KindOf(name, bytes);
    DMX::NavParser listener;
    std::vector<SPL::StreamIdentifier> ids;
    // Building the loop is what fills ids; the listener is never opened. Declared earlier, it
    // outlives the loop that was given its address.
    const auto loop = NavTest::MakeLoop(kind.kind, bytes, &listener, kind.packetSize, &ids);
    for (const SPL::StreamIdentifier& id : ids) {
        if (id.IsVideo()) return id;
    }
    return {};
}

void Recorder::SetPosition(int64_t position) {
    position_ = std::clamp<int64_t>(position, 0, length_);
    if (navigation_ != nullptr) {
        // The parser's pass resets its subscribers, the scanner first.
        navigation_->parser.SetPosition(position_);
        sawTimed_ = false;
        return;
    }
    Reset();
}

HRESULT Recorder::ParseNext() {
    if (navigation_ != nullptr) {
        if (navigation_->reader == nullptr) return E_FAIL;
        ++steps;
        const HRESULT r = navigation_->parser.ParseNext();
        position_ = navigation_->parser.GetPosition();
        sawTimed_ = navigation_->watch.sawTimed;
        return r;
    }
    if (position_ >= length_) {
        return S_FALSE;
    }
    ++steps;
    const int64_t end = std::min(position_ + kPiece, length_);
    for (const Packet& p : packets_) {
        // The piece is half open: a packet at 65536 is left out of the first step and comes with
        // the second, so it is not handed over twice.
        if (p.position >= position_ && p.position < end) {
            scanner_->OnPESHeader(p.position, p.time);
            sawTimed_ = sawTimed_ || p.time != kNone;
        }
    }
    position_ = end;
    return S_OK;
}

void RecordAll(Recorder& recorder) {
    recorder.SetPosition(0);
    recorder.BeginRange(0);
    while (recorder.ParseNext() == S_OK) {
    }
    recorder.EndRange(0, recorder.GetLength());
}

void RecordAnalysis(Recorder& recorder) {
    recorder.SetPosition(0);
    while (!recorder.SawTimedPacket() && recorder.ParseNext() == S_OK) {
    }
    const int64_t length = recorder.GetLength();
    int64_t start = length;
    int64_t end = length;
    // Windows double as they move back: for 1,000,000 bytes they start at 934464, 803392, 541248.
    // A later window is read one piece past the start of the one before, so a header across that
    // border can be seen whole. SetPosition clears the timed flag, so it speaks for the current
    // window. Reaching 0 ends the search even without a timed packet.
    for (int64_t w = kPiece;; w *= 2) {
        start = std::max<int64_t>(start - w, 0);
        recorder.SetPosition(start);
        const int64_t to = std::min(end + kPiece, length);
        while (recorder.GetPosition() < to && recorder.ParseNext() == S_OK) {
        }
        if (recorder.SawTimedPacket() || start == 0) break;
        end = start;
    }
}

namespace {

// Parses on from start until the calculator is satisfied or wants a place that reading on does not
// serve, the method changes, or the range or data ends. These return S_OK after an EndRange over
// the whole pass; a failed ask returns at once without it.
HRESULT ParseRange(Recorder& recorder, int64_t start, int64_t end, const std::function<HRESULT(int64_t&, int64_t&)>& ask,
                   const std::function<bool()>& methodChanged, bool& restart) {
    recorder.SetPosition(start);
    int64_t mark = start;
    recorder.BeginRange(start);
    for (;;) {
        HRESULT r = recorder.ParseNext();
        if (methodChanged()) {
            restart = true;
            break;
        }
        if (r != S_OK) break;
        int64_t first = kNone;
        int64_t last = kNone;
        recorder.GetScannedRange(first, last);
        if (last == kNone) {
            last = recorder.GetPosition();
        } else if (last > end) {
            break;
        }
        recorder.EndRange(mark, last);
        // The next partial range overlaps this one by a byte: after EndRange(0, 65000) it begins
        // at 64999. If last has not passed mark, mark stays, so it never moves back.
        if (mark < last) mark = last - 1;
        int64_t start2 = kNone;
        int64_t end2 = 0;
        r = ask(start2, end2);
        if (FAILED(r)) return r;
        if (r == S_FALSE) break;
        start2 = std::max<int64_t>(start2, 0);
        // Reading on serves only a start inside the range and not past what was scanned. With
        // start 100000, end 400000 and last 165000, an answer of 150000 goes on; 300000 breaks,
        // and the caller asks again.
        if (!(start <= start2 && start2 <= end && start2 <= last)) break;
    }
    int64_t first = kNone;
    int64_t last = kNone;
    recorder.GetScannedRange(first, last);
    if (last == kNone) last = recorder.GetPosition();
    recorder.EndRange(start, last);
    return S_OK;
}

}  // namespace

HRESULT ScanLeader(DMX::NavScanerCalculator& calculator, Recorder& recorder, DMX::SRRootSettings& settings,
                   int& rounds, int maxRounds) {
    uint32_t method = settings.seekMethod;
    const auto ask = [&calculator](int64_t& s, int64_t& e) { return calculator.CalculateScanRange(&s, &e); };
    // Captures method by reference, so after a switch the comparison is with the method now in
    // use.
    const auto changed = [&] { return settings.seekMethod != method; };
    for (rounds = 0; rounds < maxRounds; ++rounds) {
        int64_t start = kNone;
        int64_t end = 0;
        HRESULT r = calculator.CalculateScanRange(&start, &end);
        // A failure by timestamps is dropped and the next round asks by position; a failure by
        // position is returned.
        if (FAILED(r) && method == DMX::NavSeekMethod_Timestamps) {
            settings.seekMethod = DMX::NavSeekMethod_Position;
        }
        // This also catches a switch that stopped ParseRange in the round before. Such a round
        // parses nothing but counts towards maxRounds.
        if (settings.seekMethod != method) {
            method = settings.seekMethod;
            continue;
        }
        if (FAILED(r)) return r;
        if (r == S_FALSE) return S_OK;
        bool restart = false;
        r = ParseRange(recorder, std::max<int64_t>(start, 0), end, ask, changed, restart);
        if (FAILED(r)) return r;
    }
    return E_FAIL;
}

HRESULT ScanFollower(DMX::NavScanerCalculator& calculator, Recorder& recorder, int64_t position, int64_t time,
                     int& rounds, int maxRounds) {
    const auto ask = [&](int64_t& s, int64_t& e) { return calculator.CalculateScanRangeAt(&s, &e, position, time); };
    const auto never = [] { return false; };
    for (rounds = 0; rounds < maxRounds; ++rounds) {
        int64_t start = kNone;
        int64_t end = 0;
        HRESULT r = calculator.CalculateScanRangeAt(&start, &end, position, time);
        if (FAILED(r)) return r;
        // S_FALSE means nothing is left to scan. rounds then holds the number of ranges parsed, 0
        // if the first answer is already S_FALSE.
        if (r == S_FALSE) return S_OK;
        bool restart = false;
        r = ParseRange(recorder, std::max<int64_t>(start, 0), end, ask, never, restart);
        if (FAILED(r)) return r;
    }
    return E_FAIL;
}

}  // namespace PesScan
