#pragma once
// The seek calculator of a stream known only by its PES packets: its
// collection holds one unit per PES header, with the packet's timestamp when
// it has one. It finds the packet at which reading must start to reach the
// target, asking for small byte ranges where the recording has gaps, and
// writes start position, target position, target time, reference time and
// reference offset of the stream's seek result. It never builds a seek
// list.
//
// By timestamps (seek method other than 0, with a known target time) it
// bisects the timed packets and takes the last one at or before the target
// time, or the first packet when the target lies before every packet;
// timestamps that run against the byte order switch the registry's seek
// method to 0 and end the call with an unknown range. By byte position it
// takes the packet start nearest the target's byte form, the earlier one on
// a tie. A follower is steered by the leader's position and time and gives up
// when its packets lie far from them.

#include "analysis/seek/NavScanerCalculator.h"

namespace DMX {

class NavScanerCalculatorPES : public NavScanerCalculator {
public:
    // Backward windows reach at least this far, whatever the bit rate, so
    // that every round moves a search on by a useful stretch.
    static constexpr int64_t kMinBackWindow = 5000;
    // A follower whose packet lies farther than this from the leader's
    // position (locate step; refinement) starts at the leader's position.
    static constexpr double kLocateDistance = 2'000'000.0;
    static constexpr double kRefineDistance = 3'000'000.0;
    // A follower whose packet time lies farther than this (3 s) from the
    // target gives up with its result left unknown.
    static constexpr double kTimeDistance = 30'000'000.0;

    NavScanerCalculatorPES(SRStream* owner, NavCollection* units) : NavScanerCalculator(owner, units) {}

    // Copies the target; its time form is taken on the program's time line
    // (the program start time added, nothing when that is unknown).
    void SetSeekPosition(const NavSeekPosition& target) override;
    HRESULT CalculateScanRange(int64_t* start, int64_t* end) override;
    // With an unknown time the follower keeps its own target's time form and
    // searches as a leader (by position when that time is unknown too).
    HRESULT CalculateScanRangeAt(int64_t* start, int64_t* end, int64_t position, int64_t time) override;

private:
    using It = NavCollection::iterator;

    // Each answers S_OK (found: out is the unit, or the result is written),
    // S_FALSE (the scan range is set) or a failure.
    HRESULT LocateUnitAfter(int64_t position, It& out);
    HRESULT SearchByTime(It& out);
    HRESULT SearchByPosition(It& out);
    HRESULT RefineByTime(It x, int64_t bound);
    HRESULT RefineByPosition(It x);
    // Walks on from from (skipping it) over the timed packets at or before
    // the target time: 0 with a at the first later one, 1 with a where a
    // step found nothing; stop set when CheckDistance ended the search.
    int PassTarget(It from, It& a, int64_t bound, bool& stop);
    // Whether a follower may stop looking at the unit (a start position is
    // written when the unit lies too far from the bound).
    bool CheckDistance(It unit, int64_t bound);

    bool SearchesByTime();
    // The bytes of one twenty-fifth of a second, at least kMinBackWindow.
    int64_t RateWindow();
    // The same from the bit rate over 25 only (the locate step's window).
    int64_t LocateWindow();
    int64_t OnProgramTimeLine(int64_t time) const;
    // [position - back, kNone): from before position up to the end of data.
    HRESULT AskFrom(int64_t position, int64_t back);
    // [position - back, position + 100).
    HRESULT AskAround(int64_t position, int64_t back);
    // Copies an asked range out, or turns done into S_FALSE for the caller.
    HRESULT Finish(HRESULT r, int64_t* start, int64_t* end) const;

    static int64_t PesOf(It unit) { return unit->second->packetPosition; }
    static int64_t TimeOf(It unit) { return unit->second->timestamp; }
};

}  // namespace DMX
