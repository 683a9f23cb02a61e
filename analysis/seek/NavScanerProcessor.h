#pragma once
// Serves the seek calculators of a registry's streams: asks a calculator for
// a byte range, moves the navigation parser there, parses piece by piece
// while every stream's scanner records, marks what was parsed, and asks
// again until the calculator's result is written. The first video stream
// (else the first stream) leads and is sought to the target; the others
// follow to the byte position and time of the leader's result.
//
// Caller's contract: the registry and the parser outlive the processor,
// the parser is open, and the caller holds the navigation lock around every
// call (that lock, then this one). Seek and ScanVideoStreams subscribe the
// scanners they use only for their own run. Every call answers S_OK or a
// failure; a scan that keeps asking for the same range while nothing new is
// recorded fails with E_FAIL instead of running for ever.

#include "platform/Platform.h"
#include "platform/dshow/CCritSec.h"

#include <cstdint>
#include <limits>
#include <list>
#include <vector>

namespace DMX {

class NavParser;
class NavSeekPosition;
class SRRoot;
class SRStream;

class NavScanerProcessor {
public:
    using Streams = std::list<SRStream*>;
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    // Neither is owned.
    NavScanerProcessor(SRRoot* root, NavParser* parser);
    NavScanerProcessor(const NavScanerProcessor&) = delete;
    NavScanerProcessor& operator=(const NavScanerProcessor&) = delete;
    virtual ~NavScanerProcessor();

    // Seeks every stream of the registry to target: S_OK when every
    // calculator wrote its result, else the first failure. With always-PTS
    // navigation and usable timestamps the seek method is 1 before and
    // after the scan; otherwise a method a scan dropped to 0 stays 0.
    HRESULT Seek(const NavSeekPosition& target);
    // One reverse-play step of the video streams (stream_id 0xE0 to 0xEF),
    // from each calculator's previous result. E_FAIL without a video stream;
    // a calculator's failure (VFW_E_NOT_FOUND at the start of the file) is
    // returned and the seek method kept.
    HRESULT ScanVideoStreams();
    // Seek, then a reset of every calculator, then ScanVideoStreams, under
    // one hold of the lock.
    HRESULT SeekAndScanVideoStreams(const NavSeekPosition& target);

protected:
    HRESULT Scan(const NavSeekPosition& target, const Streams& streams);
    HRESULT ScanMaster(const NavSeekPosition& target, const Streams& streams, SRStream* master);
    HRESULT ScanOthers(const Streams& streams, const Streams& followers, int64_t position, int64_t time);

    static SRStream* SelectMasterStream(const Streams& streams);
    static void GetOtherStreams(const Streams& streams, Streams& followers, const SRStream* master);
    // The smallest first and largest last unit position the scanners
    // recorded since the parser last moved; kNone when none did.
    static void GetScannedRange(const Streams& streams, int64_t& first, int64_t& last);
    static void EndRangeAll(const Streams& streams, int64_t start, int64_t end);

private:
    // What a scan round can change: the collections' sizes and contiguity
    // flags, the streams' discontinuity flags and the seek method.
    struct Progress {
        std::vector<uint64_t> values;
        bool operator==(const Progress& other) const = default;
    };
    Progress Snapshot(const Streams& streams) const;
    // Remembers one round's asked range; false when it repeats the last
    // round's while nothing changed (the scan would never end).
    struct RoundGuard {
        bool Advances(int64_t start, int64_t end, Progress now);
        bool started = false;
        int64_t start = 0;
        int64_t end = 0;
        Progress progress;
    };
    // Moves the parser to start and tells every scanner a range begins.
    HRESULT BeginParse(const Streams& streams, int64_t start);
    // Parses from start for the leader until the calculator's next range
    // leaves [start, end]: S_OK, S_FALSE when the seek method changed, or a
    // failure. stepped: a reverse step's calculator finished its step during
    // the pass (asking it again would step once more).
    HRESULT ParseLeaderRange(const Streams& streams, SRStream* master, int64_t start, int64_t end, uint32_t method,
                             bool& stepped);
    HRESULT ParseFollowerRange(const Streams& streams, SRStream* follower, int64_t start, int64_t end,
                               int64_t position, int64_t time);
    void Subscribe(const Streams& streams);
    void Unsubscribe(const Streams& streams);
    uint32_t& Method();

    SRRoot* const root_;
    NavParser* const parser_;
    CCritSec lock_;
    // The most one read of the running scan takes: the parser's read size
    // when the scan began.
    uint32_t largestRead_ = 0x10000;  // the parser's full read
};

}  // namespace DMX
