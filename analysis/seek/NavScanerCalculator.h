#pragma once
// A seek calculator turns a seek target into the byte position where its
// stream must be read again and the pictures to skip or show after the seek,
// asking for byte ranges to be scanned while the units it needs are missing.
//
// CalculateScanRange and CalculateScanRangeAt answer 0 (scan [start, end)
// and call again), 1 (the stream's seek result is written, or nothing is to
// be done) or a negative HRESULT. This base, the calculator of a stream that
// is not navigated, never asks for a scan and writes nothing.

#include "navigation/NavSeekPosition.h"
#include "platform/Platform.h"

#include <cstdint>

namespace DMX {

class NavScanerCalculator {
public:
    NavScanerCalculator() = default;
    NavScanerCalculator(const NavScanerCalculator&) = delete;
    NavScanerCalculator& operator=(const NavScanerCalculator&) = delete;
    virtual ~NavScanerCalculator() = default;

    // The target of the next CalculateScanRange calls.
    virtual void SetSeekPosition(const NavSeekPosition& /*target*/) {}
    // Forgets the state of reverse-play stepping.
    virtual void Reset() {}
    virtual HRESULT CalculateScanRange(int64_t* /*start*/, int64_t* /*end*/) { return S_FALSE; }
    // For a follower: the target is the byte position and time (100 ns, the
    // largest value when unknown) that the leading stream's result yielded.
    virtual HRESULT CalculateScanRangeAt(int64_t* /*start*/, int64_t* /*end*/, int64_t /*position*/,
                                         int64_t /*time*/) {
        return S_FALSE;
    }
};

}  // namespace DMX
