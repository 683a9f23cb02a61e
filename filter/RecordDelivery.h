#pragma once
// Takes each payload a stream adapter hands over (a delivery record) to the
// stream's output pin: cuts it to the segment's bytes, ends the stream at
// its stop, makes its start time continuous (timestamp supervisor), scales
// the time by the playback rate and passes it to the pin. The data
// dispatcher owns one and routes its Deliver here.
//
// Deliver runs on the parsing thread; Reset, Clear and ForceMapping run
// while no parse runs; the rate may be set from any thread.

#include <atomic>
#include <cstdint>

#include "filter/DeliveryRecord.h"
#include "filter/DeliveryWindow.h"
#include "filter/TimeSupervisorCommon.h"

namespace DMX {

class DemuxerPinOutput;

class RecordDelivery {
public:
    // ptsJumpThreshold: the setting's field, read at each use.
    explicit RecordDelivery(const int64_t* ptsJumpThreshold) : supervisor_(ptsJumpThreshold) {}

    // reference: the adapter's duration clock for this record, or INT64_MAX.
    // Drops silently what lies outside the segment or after the stop, and
    // everything for a pin that has ended; a failure inside the pin is
    // dropped too, so the parse goes on with the next record.
    void Deliver(DemuxerPinOutput* pin, const DeliveryRecord& record, int64_t reference);

    // The playback rate (negative: reverse); 1.0 until set.
    void SetRate(double rate) { rate_.store(rate); }
    double GetRate() const { return rate_.load(); }

    // After a flush or seek: every supervised stream starts over.
    void Reset() { supervisor_.Reset(); }
    // The input is gone: forget every stream.
    void Clear() { supervisor_.Clear(); }
    TimeSupervisorCommon& Supervisor() { return supervisor_; }

    // The 90 kHz media time of a 100-ns start, rounded to the nearest.
    static int64_t MediaTimeOf(int64_t start);
    // t / rate toward zero, for a rate magnitude; kept short of INT64_MAX
    // (which means "no time"); a zero or non-finite rate leaves t.
    static int64_t ScaleByRate(int64_t t, double rate);

private:
    // Steps on the byte range: false when the record is dropped.
    static bool CutToWindow(DeliveryRecord* record, const DeliveryWindow& window, double rate);

    TimeSupervisorCommon supervisor_;
    std::atomic<double> rate_{1.0};
};

}  // namespace DMX
