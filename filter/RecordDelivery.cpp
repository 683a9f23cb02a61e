/*
 * Deliver works on its own copy of the record, with one snapshot of the pin's window and one of
 * the rate. Byte positions are settled first, by CutToWindow and the stop test, and only then is
 * time handled: supervisor, segment length, rate. A record dropped for its byte position therefore
 * leaves the supervisor's offsets, the state carried between records, as they were.
 */
#include "filter/RecordDelivery.h"

#include <cmath>
#include <limits>

#include "filter/DemuxerPinOutput.h"
#include "filter/TimeArithmetic.h"
#include "platform/DShow.h"

namespace DMX {

using TimeArithmetic::SaturatingAdd;
using TimeArithmetic::SaturatingSub;

// llMulDiv adds 500, half the divisor, before dividing: a start of 56 gives (504 + 500) / 1000 =
// 1, while 55 gives 995 / 1000 = 0.
int64_t RecordDelivery::MediaTimeOf(int64_t start) { return llMulDiv(start, 9, 1000, 500); }

int64_t RecordDelivery::ScaleByRate(int64_t t, double rate) {
    if (rate == 0.0 || !std::isfinite(rate)) {
        return t;
    }
    const double scaled = static_cast<double>(t) / rate;
    // 2^63 is the first double beyond the range; INT64_MAX itself means "no time".
    constexpr double kLimit = 9223372036854775808.0;
    // A tiny rate can push the quotient out of range or to infinity, and casting such a double to
    // int64_t is undefined, so both ends are clamped before the cast.
    if (!(scaled < kLimit)) {
        return std::numeric_limits<int64_t>::max() - 1;
    }
    if (scaled < -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    const auto value = static_cast<int64_t>(scaled);
    return value == std::numeric_limits<int64_t>::max() ? value - 1 : value;
}

bool RecordDelivery::CutToWindow(DeliveryRecord* record, const DeliveryWindow& window, double rate) {
    const int64_t end = SaturatingAdd(record->position, record->size);
    int64_t first = record->position;  // stream position of the first byte kept
    if (window.startPosition != DeliveryWindow::kNone) {
        if (end < window.startPosition) {
            return false;
        }
        if (record->position < window.startPosition && window.startPosition < end) {
            // With 200 bytes at position 1000 and a start of 1050, cut is 50, size becomes 150 and
            // first 1050. position stays 1000, so Deliver's stop test still sees where the record
            // began.
            const int64_t cut = window.startPosition - record->position;
            record->data += cut;
            record->size -= static_cast<int32_t>(cut);
            first = window.startPosition;
        }
    }
    if (rate < 0 && window.endPosition != DeliveryWindow::kNone) {
        if (record->position >= window.endPosition) {
            return false;
        }
        if (SaturatingAdd(first, record->size) >= window.endPosition) {
            // With 150 bytes left from 1050, an end of 1100 keeps 50. If first was moved to the
            // end or past it, size becomes 0 and the record is dropped.
            const int64_t kept = SaturatingSub(window.endPosition, first);
            record->size = kept < record->size ? static_cast<int32_t>(std::max<int64_t>(kept, 0)) : record->size;
        }
    }
    return record->size > 0;
}

void RecordDelivery::Deliver(DemuxerPinOutput* pin, const DeliveryRecord& record, int64_t reference) {
    if (pin == nullptr || record.size <= 0 || record.data == nullptr || pin->IsEndOfStreamDelivered()) {
        return;
    }
    DeliveryRecord copy = record;
    const DeliveryWindow window = pin->GetDeliveryWindow();
    // Read once, because SetRate may run on another thread and one record must be cut, scaled and
    // delivered at the same rate.
    double rate = rate_.load();
    // Playing forwards from the start, nothing is cut.
    const bool cuts = window.startPosition != DeliveryWindow::kNone ||
                      (rate < 0 && window.endPosition != DeliveryWindow::kNone);
    if (cuts && !CutToWindow(&copy, window, rate)) {
        return;
    }
    const bool reverse = rate < 0;
    rate = std::fabs(rate);
    if (window.stopPosition != DeliveryWindow::kNone) {
        if (copy.position == window.stopPosition && window.hasWorkingPositions) {
            pin->HandWorkingPositions();
        } else if (copy.position > window.stopPosition) {
            if (!pin->IsGateHolding()) {
                pin->DeliverEndOfStream();
                return;
            }
        }
    }
    if (copy.HasStart()) {
        // Taken before the supervisor replaces start, so the media time carries neither offset nor
        // rate.
        copy.mediaTime = MediaTimeOf(copy.start);
        const int64_t t = supervisor_.Process(pin->GetStreamIdentifier(), copy.start, reference, pin);
        if (t == TimeArithmetic::kUnset) {
            // No supervision (no memory for the stream): no time rather than a wrong one.
            copy.start = DeliveryRecord::kNone;
        } else {
            // t is compared before scaling: with a length of 40,000,000, a t of 50,000,000 ends
            // the stream even at rate 2.0, where its scaled start would be 25,000,000.
            if (window.segmentLength != DeliveryWindow::kNone && window.stopPosition == DeliveryWindow::kNone &&
                t > window.segmentLength) {
                pin->DeliverEndOfStream();
                return;
            }
            copy.start = ScaleByRate(t, rate);
        }
    }
    if (reverse && copy.HasStart() && pin->TimedBySeekListInReverse()) {
        copy.start = DeliveryRecord::kNone;
    }
    try {
        pin->Deliver(copy, false, rate);
    } catch (...) {
        // A failing pin loses this record only.
    }
}

}  // namespace DMX
