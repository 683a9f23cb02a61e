#pragma once
// Test-side stand-ins for what drives the scanners and the seek calculators
// until the scan processor exists: the PES packets of a program or transport
// stream read with the parser library, a recorder that hands them to the
// stream's real scanner one parse step at a time, or that runs the
// navigation parser over a file read through the host file source, the
// analysis's head and tail passes, and the scan processor's loops with a
// round limit.
//
// Recorder has the parser's position interface (SetPosition, ParseNext) and
// passes the scanner's range interface (Reset, BeginRange, EndRange,
// GetScannedRange) through.

#include "analysis/NavCollection.h"
#include "analysis/NavScanerBase.h"
#include "analysis/NavScanerPES.h"
#include "analysis/seek/NavScanerCalculator.h"
#include "navigation/SRRootSettings.h"
#include "platform/Platform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PesScan {

constexpr int64_t kNone = INT64_MAX;
// The bytes one parse step reads.
constexpr int64_t kPiece = 65536;

struct Packet {
    int64_t position = 0;
    int64_t time = kNone;  // 100 ns (90 kHz rounded), kNone without a PTS
};

// Every PES packet per stream: a program stream's by stream_id (and, for
// private_stream_1, substream id: key stream_id << 8 | substream id), a
// transport stream's by PID, at the position of its PES header (program
// stream) or of the transport packet that starts it.
std::map<uint32_t, std::vector<Packet>> ReadProgramStream(const std::vector<uint8_t>& bytes);
std::map<uint32_t, std::vector<Packet>> ReadTransportStream(const std::vector<uint8_t>& bytes);

// ffprobe's packets of stream index that carry a position (the first of
// each PES packet), from NAME.probe.csv, in 100 ns.
std::vector<Packet> ProbePackets(const std::string& name, int index);

// The comma-separated fields of a line.
std::vector<std::string> SplitCsv(const std::string& line);

// A value of NAME.flat.txt, quotes removed; empty when missing.
std::string FlatValue(const std::string& name, const std::string& key);

// One stream's scanner and the parser over its packets.
class Recorder {
public:
    // The parser over a stream's PES packets, recorded by its own PES scanner.
    Recorder(DMX::NavCollection& units, std::vector<Packet> packets, int64_t length);
    // The navigation parser over tests/data file name, read by the input
    // stream reader over the host file source's IAsyncReader (no graph),
    // with the test loop of the file's kind and the scanner subscribed: the
    // scanner must be built for VideoStreamOf(name) in a multiplex; a bare
    // stream's loop takes the scanner's identifier.
    Recorder(DMX::NavScanerBase& scanner, const std::string& name);
    ~Recorder();

    void Reset();
    HRESULT BeginRange(int64_t start) { return scanner_->BeginRange(start); }
    HRESULT EndRange(int64_t start, int64_t end) { return scanner_->EndRange(start, end); }
    void GetScannedRange(int64_t& first, int64_t& last) const { scanner_->GetScannedRange(first, last); }
    // The parser: moving resets the scanner; a step hands the packets of
    // the next piece to the scanner (or the navigation parser reads and
    // parses it): S_OK, S_FALSE at the end of the data, or a read failure.
    void SetPosition(int64_t position);
    HRESULT ParseNext();
    int64_t GetPosition() const { return position_; }
    int64_t GetLength() const { return length_; }
    // A packet with a PTS (through the navigation parser: a timed picture
    // or slice) was recorded since the last reset.
    bool SawTimedPacket() const { return sawTimed_; }
    // Parse steps taken so far.
    int steps = 0;

private:
    struct Navigation;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<DMX::NavScanerPES> ownScanner_;
    DMX::NavScanerBase* scanner_;
    std::vector<Packet> packets_;
    int64_t length_;
    int64_t position_ = 0;
    bool sawTimed_ = false;
};

// The identifier the navigation parser gives the first video stream of a
// tests/data multiplex (found in its head by the test loop).
SPL::StreamIdentifier VideoStreamOf(const std::string& name);

// The analysis of a stream known by its packets: the head from 0 until a
// packet with a PTS is recorded, then the tail windows growing backwards
// from the end until one holds such a packet.
void RecordAnalysis(Recorder& recorder);
// The whole source in one range.
void RecordAll(Recorder& recorder);

// The scan processor's loop for the leading stream: asks, parses the range,
// asks again, restarting when the seek method changes or (by timestamps) the
// calculator fails. E_FAIL after maxRounds asked ranges.
HRESULT ScanLeader(DMX::NavScanerCalculator& calculator, Recorder& recorder, DMX::SRRootSettings& settings,
                   int& rounds, int maxRounds = 100);
// The loop for a follower at the leader's position and time.
HRESULT ScanFollower(DMX::NavScanerCalculator& calculator, Recorder& recorder, int64_t position, int64_t time,
                     int& rounds, int maxRounds = 100);

}  // namespace PesScan
