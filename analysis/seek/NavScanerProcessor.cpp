#include "analysis/seek/NavScanerProcessor.h"

#include "analysis/NavScanerBase.h"
#include "analysis/seek/NavScanerCalculator.h"
#include "navigation/NavParser.h"
#include "navigation/NavSeekPosition.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"

#include <algorithm>
#include <utility>

namespace DMX {

namespace {

// A calculator that changes the method on every round would restart the
// scan for ever; a real one drops it at most twice (2 -> 1 -> 0).
constexpr int kMaxRestarts = 8;

// A seek pass's first read: a search's probe or a group walk's step usually
// finds its unit within a few packets of the range's start; each further
// read of the pass doubles up to the parser's full read.
constexpr uint32_t kFirstPassRead = 0x4000;
// A scan's passes often start inside bytes the one before has just read:
// the parser's read cache is on for the scan. The parser's read size when
// the scan begins is the most any of its reads takes; afterwards the parser
// reads that size uncached again (the analysis and the indexing pass share
// it), and a later scan reads its bytes afresh.
class ScanReads {
public:
    ScanReads(NavParser* parser, uint32_t& largest) : parser_(parser), largest_(parser->GetReadSize()) {
        largest = largest_;
        parser_->SetReadCache(true);
    }
    ScanReads(const ScanReads&) = delete;
    ScanReads& operator=(const ScanReads&) = delete;
    ~ScanReads() {
        parser_->SetReadSize(largest_);
        parser_->SetReadCache(false);
    }

private:
    NavParser* parser_;
    const uint32_t largest_;
};

// A range with an end is read to a little past it; beyond it the last
// unit's header is still incomplete, so the reads start small again.
constexpr uint32_t kEndSlack = 0x1000;

// The read sizes of one pass: from first, doubling up to the parser's full
// read; with an end, no read reaches more than the slack past it, and the
// first read past it is the slack, doubling again.
class PassReads {
public:
    PassReads(uint32_t first, uint32_t largest, int64_t end)
        : grown_(std::min(first, largest)), largest_(largest), end_(end) {}
    void SetNext(NavParser* parser) {
        uint32_t size = grown_;
        const int64_t position = parser->GetPosition();
        if (end_ != NavScanerProcessor::kNone && position != NavScanerProcessor::kNone) {
            if (position < end_) {
                size = static_cast<uint32_t>(std::min<int64_t>(end_ - position + kEndSlack, grown_));
            } else if (!past_) {
                past_ = true;
                size = std::min(kEndSlack, largest_);
                grown_ = size;
            }
        }
        parser->SetReadSize(size);
        grown_ = std::min<uint32_t>(grown_ * 2, largest_);
    }

private:
    uint32_t grown_;
    const uint32_t largest_;
    const int64_t end_;
    bool past_ = false;
};

// A seek's pass reads small at first and stops near its end. Reverse steps
// keep whole reads throughout: with smaller ones their walk back has been
// seen to skip a group.
PassReads ReadsOfPass(const SRRootSettings& settings, uint32_t largest, int64_t end) {
    if (settings.nextGroupStepping != 0) return PassReads(largest, largest, NavScanerProcessor::kNone);
    return PassReads(kFirstPassRead, largest, end);
}

NavScanerCalculator* CalculatorOf(SRStream* stream) { return stream->GetCalculator(); }

}  // namespace

NavScanerProcessor::NavScanerProcessor(SRRoot* root, NavParser* parser) : root_(root), parser_(parser) {}

NavScanerProcessor::~NavScanerProcessor() = default;

uint32_t& NavScanerProcessor::Method() { return root_->Settings().seekMethod; }

void NavScanerProcessor::Subscribe(const Streams& streams) {
    for (SRStream* s : streams) {
        if (s->GetScanner() != nullptr) parser_->Subscribe(s->GetScanner());
    }
}

void NavScanerProcessor::Unsubscribe(const Streams& streams) {
    for (SRStream* s : streams) {
        if (s->GetScanner() != nullptr) parser_->Unsubscribe(s->GetScanner());
    }
}

HRESULT NavScanerProcessor::Seek(const NavSeekPosition& target) {
    CAutoLock lock(&lock_);
    const ScanReads reads(parser_, largestRead_);
    SRRootSettings& settings = root_->Settings();
    const bool byTimestamps = settings.alwaysPTSNavigation != 0 && settings.timestampsUsable != 0;
    if (byTimestamps) settings.seekMethod = NavSeekMethod_Timestamps;
    settings.nextGroupStepping = 0;
    Streams all;
    root_->GetStreams(all);
    Streams streams;
    for (SRStream* s : all) {
        if (CalculatorOf(s) != nullptr) streams.push_back(s);
    }
    Subscribe(streams);
    const HRESULT r = Scan(target, streams);
    Unsubscribe(streams);
    if (FAILED(r)) return r;
    // A discontinuity found during the scan may have dropped the method.
    if (byTimestamps) settings.seekMethod = NavSeekMethod_Timestamps;
    return S_OK;
}

HRESULT NavScanerProcessor::ScanVideoStreams() {
    CAutoLock lock(&lock_);
    const ScanReads reads(parser_, largestRead_);
    root_->Settings().nextGroupStepping = 1;
    Streams all;
    root_->GetStreams(all);
    Streams streams;
    // Video by its PES stream_id, or a video record without one (a bare
    // elementary stream).
    for (SRStream* s : all) {
        if ((s->streamId.IsVideo() || s->IsVideo()) && CalculatorOf(s) != nullptr) streams.push_back(s);
    }
    Subscribe(streams);
    // A calculator with a previous result steps from it; one without
    // searches this target, whose every form is unknown.
    NavSeekPosition target;
    target.unit = NavTimeUnit_MediaTime;
    target.time = kNone;
    target.bytePosition = kNone;
    target.frameNumber = kNone;
    const HRESULT r = Scan(target, streams);
    Unsubscribe(streams);
    return r;
}

HRESULT NavScanerProcessor::SeekAndScanVideoStreams(const NavSeekPosition& target) {
    CAutoLock lock(&lock_);
    const HRESULT r = Seek(target);
    if (FAILED(r)) return r;
    Streams streams;
    root_->GetStreams(streams);
    for (SRStream* s : streams) {
        if (CalculatorOf(s) != nullptr) CalculatorOf(s)->Reset();
    }
    return ScanVideoStreams();
}

HRESULT NavScanerProcessor::Scan(const NavSeekPosition& target, const Streams& streams) {
    SRStream* master = SelectMasterStream(streams);
    if (master == nullptr) return E_FAIL;
    const HRESULT r = ScanMaster(target, streams, master);
    if (r != S_OK) return r;
    const int64_t position = master->seekResult.targetPosition;
    // An unknown operand gives an unknown time: the followers then search
    // their own targets.
    const int64_t targetTime = master->seekResult.targetTime;
    const int64_t programStart = master->program != nullptr ? master->program->startTime : kNone;
    const int64_t time = targetTime == kNone || programStart == kNone ? kNone : targetTime - programStart;
    Streams followers;
    GetOtherStreams(streams, followers, master);
    return ScanOthers(streams, followers, position, time);
}

HRESULT NavScanerProcessor::ScanMaster(const NavSeekPosition& target, const Streams& streams, SRStream* master) {
    if (master == nullptr) return E_POINTER;
    NavScanerCalculator* calculator = CalculatorOf(master);
    if (calculator == nullptr) return E_POINTER;
    const bool stepping = root_->Settings().nextGroupStepping != 0;
    for (int restart = 0; restart <= kMaxRestarts; ++restart) {
        for (SRStream* s : streams) CalculatorOf(s)->SetSeekPosition(target);
        const uint32_t method = Method();
        RoundGuard guard;
        bool again = false;
        while (!again) {
            int64_t start = kNone;
            int64_t end = 0;
            const HRESULT r = calculator->CalculateScanRange(&start, &end);
            // A seek by timestamps or time codes that fails is tried again by
            // position; a reverse step uses neither, so its failure stands.
            if (FAILED(r) && method != NavSeekMethod_Position && !stepping) {
                Method() = NavSeekMethod_Position;
            }
            if (Method() != method) {
                again = true;
                continue;
            }
            if (FAILED(r)) return r;
            if (r != S_OK) return S_OK;
            start = std::max<int64_t>(start, 0);
            if (!guard.Advances(start, end, Snapshot(streams))) return E_FAIL;
            bool stepped = false;
            const HRESULT parsed = ParseLeaderRange(streams, master, start, end, method, stepped);
            if (FAILED(parsed)) return parsed;
            if (stepped) return S_OK;
            again = parsed != S_OK;
        }
    }
    return E_FAIL;
}

HRESULT NavScanerProcessor::BeginParse(const Streams& streams, int64_t start) {
    const HRESULT r = parser_->SetPosition(start);
    if (FAILED(r)) return r;
    for (SRStream* s : streams) {
        if (s->GetScanner() != nullptr) s->GetScanner()->BeginRange(start);
    }
    return S_OK;
}

HRESULT NavScanerProcessor::ParseLeaderRange(const Streams& streams, SRStream* master, int64_t start, int64_t end,
                                             uint32_t method, bool& stepped) {
    stepped = false;
    HRESULT r = BeginParse(streams, start);
    if (FAILED(r)) return r;
    int64_t mark = start;
    PassReads reads = ReadsOfPass(root_->Settings(), largestRead_, end);
    for (;;) {
        reads.SetNext(parser_);
        r = parser_->ParseNext();
        if (FAILED(r)) return r;
        if (Method() != method) return S_FALSE;
        if (r != S_OK) break;
        int64_t first = kNone;
        int64_t last = kNone;
        GetScannedRange(streams, first, last);
        if (last == kNone) {
            last = parser_->GetPosition();
        } else if (last > end) {
            break;
        }
        EndRangeAll(streams, mark, last);
        if (mark < last) mark = last - 1;
        int64_t start2 = kNone;
        int64_t end2 = 0;
        // A failure is left to the next round, which may retry by position.
        const HRESULT next = CalculatorOf(master)->CalculateScanRange(&start2, &end2);
        if (next != S_OK) {
            // A seek's result is the same when asked again; a reverse step
            // is not: each answer is one more step back.
            stepped = next == S_FALSE && root_->Settings().nextGroupStepping != 0;
            break;
        }
        start2 = std::max<int64_t>(start2, 0);
        if (start2 < start || start2 > end || start2 > last) break;
    }
    int64_t first = kNone;
    int64_t last = kNone;
    GetScannedRange(streams, first, last);
    if (last == kNone) last = parser_->GetPosition();
    EndRangeAll(streams, start, last);
    return S_OK;
}

HRESULT NavScanerProcessor::ScanOthers(const Streams& streams, const Streams& followers, int64_t position,
                                       int64_t time) {
    for (SRStream* follower : followers) {
        NavScanerCalculator* calculator = CalculatorOf(follower);
        RoundGuard guard;
        for (;;) {
            int64_t start = kNone;
            int64_t end = 0;
            const HRESULT r = calculator->CalculateScanRangeAt(&start, &end, position, time);
            if (FAILED(r)) return r;
            if (r != S_OK) break;
            if (!guard.Advances(start, end, Snapshot(streams))) return E_FAIL;
            // Nothing to parse (a follower that has just found its
            // timestamps unusable): it is asked again.
            if (start == kNone) continue;
            start = std::max<int64_t>(start, 0);
            const HRESULT parsed = ParseFollowerRange(streams, follower, start, end, position, time);
            if (FAILED(parsed)) return parsed;
        }
    }
    return S_OK;
}

HRESULT NavScanerProcessor::ParseFollowerRange(const Streams& streams, SRStream* follower, int64_t start,
                                               int64_t end, int64_t position, int64_t time) {
    HRESULT r = BeginParse(streams, start);
    if (FAILED(r)) return r;
    int64_t mark = start;
    PassReads reads = ReadsOfPass(root_->Settings(), largestRead_, end);
    for (;;) {
        reads.SetNext(parser_);
        r = parser_->ParseNext();
        if (FAILED(r)) return r;
        if (r != S_OK) break;
        int64_t first = kNone;
        int64_t last = kNone;
        GetScannedRange(streams, first, last);
        if (last != kNone && last > end) break;
        int64_t start2 = kNone;
        int64_t end2 = 0;
        if (CalculatorOf(follower)->CalculateScanRangeAt(&start2, &end2, position, time) != S_OK) break;
        start2 = std::max<int64_t>(start2, 0);
        if (start2 < start || start2 > end || (last != kNone && start2 > last) || end2 != end) break;
        if (last == kNone) last = parser_->GetPosition();
        EndRangeAll(streams, mark, last);
        if (mark < last) mark = last - 1;
    }
    EndRangeAll(streams, start, parser_->GetPosition());
    return S_OK;
}

SRStream* NavScanerProcessor::SelectMasterStream(const Streams& streams) {
    for (SRStream* s : streams) {
        if (s->streamId.IsVideo()) return s;
    }
    return streams.empty() ? nullptr : streams.front();
}

void NavScanerProcessor::GetOtherStreams(const Streams& streams, Streams& followers, const SRStream* master) {
    followers.clear();
    for (SRStream* s : streams) {
        if (s != master) followers.push_back(s);
    }
}

void NavScanerProcessor::GetScannedRange(const Streams& streams, int64_t& first, int64_t& last) {
    first = kNone;
    last = kNone;
    for (SRStream* s : streams) {
        if (s->GetScanner() == nullptr) continue;
        int64_t f = kNone;
        int64_t l = kNone;
        s->GetScanner()->GetScannedRange(f, l);
        if (f != kNone) first = std::min(first, f);
        if (l != kNone) last = last == kNone ? l : std::max(last, l);
    }
}

void NavScanerProcessor::EndRangeAll(const Streams& streams, int64_t start, int64_t end) {
    for (SRStream* s : streams) {
        if (s->GetScanner() != nullptr) s->GetScanner()->EndRange(start, end);
    }
}

NavScanerProcessor::Progress NavScanerProcessor::Snapshot(const Streams& streams) const {
    Progress p;
    p.values.push_back(root_->Settings().seekMethod);
    for (SRStream* s : streams) {
        uint64_t flags = 0;
        for (const auto& [position, unit] : s->units) flags += unit->contiguous;
        p.values.push_back(s->units.size());
        p.values.push_back(flags);
        p.values.push_back(s->timeDiscontinuity);
    }
    return p;
}

bool NavScanerProcessor::RoundGuard::Advances(int64_t askedStart, int64_t askedEnd, Progress now) {
    const bool repeats = started && askedStart == start && askedEnd == end && now == progress;
    started = true;
    start = askedStart;
    end = askedEnd;
    progress = std::move(now);
    return !repeats;
}

}  // namespace DMX
