#pragma once
// The seek calculator of an MPEG audio, AC-3 or AAC stream. An audio stream
// restarts where the target's byte form points (the seeking object derives
// it from the time through the bit rate), so it never asks for a scan; as a
// follower it keeps no start position of its own.

#include "analysis/seek/NavScanerCalculator.h"

namespace DMX {

class NavScanerCalculatorAudio : public NavScanerCalculator {
public:
    NavScanerCalculatorAudio(SRStream* owner, NavCollection* units) : NavScanerCalculator(owner, units) {}

    void SetSeekPosition(const NavSeekPosition& target) override { target_ = target; }
    // Start position := the target's byte form; S_FALSE (done).
    HRESULT CalculateScanRange(int64_t* start, int64_t* end) override;
    // S_FALSE, writing nothing.
    HRESULT CalculateScanRangeAt(int64_t* start, int64_t* end, int64_t position, int64_t time) override;
};

}  // namespace DMX
