/*
 * Cuts video at picture starts after a Reset or a new seek list, and stamps the pictures with the
 * list's times. While searching, Deliver joins the held sample's bytes and the new record in
 * search_, FindStart sends the spans that end at a picture start, and the remainder becomes the
 * next held sample. A new picture takes one entry of positions_. Once the list is empty the gate
 * opens and records go straight to the pin. FindStart and the other helpers of Deliver rely on the
 * gateLock_ it holds.
 */
#include "filter/PinDelivererVideo.h"

#include <algorithm>
#include <cstring>

#include "filter/DemuxerPinOutput.h"

namespace DMX {

namespace {

constexpr int64_t kNone = DeliveryRecord::kNone;

// The first 00 00 01 xx at or after from, or -1.
int32_t NextStartCode(const uint8_t* data, int32_t from, int32_t size) {
    for (int32_t i = std::max(from, 0); i + 4 <= size; ++i) {
        // A byte above 1 cannot be part of 00 00 01, so no code starts at i, i + 1 or i + 2. With
        // the loop's own step the scan moves on by three.
        if (data[i + 2] > 1) {
            i += 2;
        } else if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// Four bytes behind the search length stay zero, so a start-code test at
// the end never sees the previous search's bytes.
PinDelivererVideo::PinDelivererVideo(DemuxerPinOutput* pin)
    : PinDelivererBase(pin), search_(static_cast<size_t>(kSearchSize) + 4, 0) {}

PinDelivererVideo::~PinDelivererVideo() {
    ReleaseHeld();
    positions_.clear();
}

// Tells whether the gate is still searching, which can be true with no sample held.
bool PinDelivererVideo::IsHolding() {
    CAutoLock lock(&gateLock_);
    return searching_;
}

size_t PinDelivererVideo::SeekPositionCount() {
    CAutoLock lock(&gateLock_);
    return positions_.size();
}

void PinDelivererVideo::SetRate(double rate) {
    CAutoLock lock(&gateLock_);
    rate_ = rate;
}

void PinDelivererVideo::SetResynchronise() {
    CAutoLock lock(&gateLock_);
    resynchronise_ = true;
}

void PinDelivererVideo::SetSeekPositions(const SeekPositionList& list) {
    CAutoLock lock(&gateLock_);
    ResetCodec();
    searching_ = true;
    delivered_ = true;
    if (&list != &positions_) {
        positions_ = list;
    }
    SendHeld();
}

// The held sample is dropped unsent, but positions_ stays: the next record is searched against the
// same list, or opens the gate at once when the list is empty.
void PinDelivererVideo::Reset() {
    CAutoLock lock(&gateLock_);
    ReleaseHeld();
    searching_ = true;
    resynchronise_ = true;
    searchLength_ = 0;
}

void PinDelivererVideo::SendHeld() {
    CAutoLock lock(&gateLock_);
    if (held_ == nullptr) {
        return;
    }
    // The picture's time is kept apart from the held sample until it is sent. A pendingStart_ of
    // 500 becomes the span 500 to 501.
    if (pendingStart_ != kNone) {
        REFERENCE_TIME start = pendingStart_;
        REFERENCE_TIME stop = pendingStart_ + 1;
        held_->SetTime(&start, &stop);
        held_->SetSyncPoint(TRUE);
        pendingStart_ = kNone;
    }
    IMediaSample* sample = held_;
    // Cleared without a Release, since the reference goes with the sample to SendSample.
    held_ = nullptr;
    heldCounted_ = false;
    GetPin()->SendSample(sample);
}

void PinDelivererVideo::ReleaseHeld() {
    if (held_ != nullptr) {
        held_->Release();
        held_ = nullptr;
    }
    heldCounted_ = false;
}

// The seek list's first time at the current rate; INT64_MAX stays unset.
int64_t PinDelivererVideo::TakeFirstTime(bool remove) {
    // The list must not be empty; both callers check first. At rate 2.0 a time of 10000000 becomes
    // 5000000.
    int64_t time = positions_.front().time;
    if (remove) {
        positions_.pop_front();
    }
    if (time != kNone && rate_ != 0.0) {
        time = static_cast<int64_t>(static_cast<double>(time) / rate_);
    }
    return time;
}

// The gate goes by its own searching_, not by the pin's flag. S_FALSE is also the result for
// records passed straight on, so it does not mean that nothing was sent.
HRESULT PinDelivererVideo::Deliver(const DeliveryRecord& record, bool /*waitingForSync*/) {
    CAutoLock lock(&gateLock_);
    if (!searching_) {
        SendHeld();
        GetPin()->DeliverSubSample(record);
        return S_FALSE;
    }
    if (record.size <= 0 || record.data == nullptr) {
        return S_FALSE;
    }
    current_ = record;
    heldData_ = nullptr;
    if (held_ != nullptr) {
        BYTE* pointer = nullptr;
        held_->GetPointer(&pointer);
        heldData_ = pointer;
    }
    heldSize_ = held_ != nullptr ? static_cast<int32_t>(held_->GetActualDataLength()) : 0;
    if (heldData_ == nullptr) {
        heldSize_ = 0;
    }
    if (record.size > kSearchSize - heldSize_) {
        return S_FALSE;
    }
    if (heldSize_ > 0) {
        std::memcpy(search_.data(), heldData_, static_cast<size_t>(heldSize_));
    }
    std::memcpy(search_.data() + heldSize_, record.data, static_cast<size_t>(record.size));
    searchLength_ = heldSize_ + record.size;
    std::memset(search_.data() + searchLength_, 0, 4);

    if (resynchronise_) {
        // With no seek times there is nothing to search for: the gate opens on this record, and a
        // sample still held goes out ahead of it at time 0.
        if (positions_.empty()) {
            searching_ = false;
            pendingStart_ = 0;
            SendHeld();
            GetPin()->DeliverSubSample(record);
            return S_FALSE;
        }
        // Only a look at the first time, for data ahead of the first picture; the picture itself
        // removes the entry in FindStart.
        pendingStart_ = TakeFirstTime(false);
    }

    delivered_ = false;
    bool endFound = false;
    bool atPicture = false;
    int32_t p = FindStart(&endFound, &atPicture);
    // What is left of the held bytes goes out now, so only bytes of the new record can be held
    // next. With 100 held bytes and p at 60, 40 bytes are sent and the rest starts at record
    // offset 0, no longer at a picture start.
    if (p < heldSize_ && held_ != nullptr) {
        DeliverSpan(p, heldSize_ - p, true);
        p = heldSize_;
        atPicture = false;
        delivered_ = true;
    }
    // Not earlier: heldData_ points into this sample and the spans above read from it.
    ReleaseHeld();

    const int32_t offset = p - heldSize_;
    const uint8_t* rest = record.data + offset;
    const int32_t restSize = record.size - offset;
    if (restSize > 0) {
        // Holding the tail lets the next search find a start code split between two records. After
        // an end of stream there is nothing to wait for, so the tail is sent at once.
        if (searching_ && !endFound) {
            Hold(rest, restSize);
            heldCounted_ = atPicture;
        } else {
            DeliverPiece(current_, rest, restSize, pendingStart_, false);
            pendingStart_ = kNone;
            delivered_ = true;
        }
    }
    // The last time has been handed out, so the picture just held leaves with it now instead of
    // waiting for another record.
    if (positions_.empty()) {
        searching_ = false;
        SendHeld();
    }
    return S_OK;
}

// Moves a cut back over the bytes that lead into a start code. With a lead of 1, a code at 40 and
// a zero at 39, the span starts at 39. The floor keeps it from reaching into bytes already sent.
int32_t PinDelivererVideo::SpanStart(int32_t startCode, int32_t floor) const {
    const int32_t lead = StartCodeLead();
    if (lead > 0 && startCode - lead >= floor && search_[static_cast<size_t>(startCode - 1)] == 0) {
        return startCode - lead;
    }
    return startCode;
}

int32_t PinDelivererVideo::FindStart(bool* endFound, bool* atPicture) {
    LoadContext();
    const uint8_t* data = search_.data();
    const int32_t size = searchLength_;
    const int32_t first = NextStartCode(data, 0, size);
    int32_t b = 0;
    if (resynchronise_) {
        // resynchronise_ stays set, so the next record is searched for a first start code again.
        if (first < 0) {
            // Nothing to start on: all of it is dropped.
            *endFound = EndsStream(data, size);
            return size;
        }
        b = SpanStart(first, 0);
        resynchronise_ = false;
    } else if (first > 0) {
        const int32_t at = SpanStart(first, 0);
        DeliverSpan(0, at, false);
        delivered_ = true;
        b = at;
    }
    *atPicture = false;
    // Held bytes are searched again with each record. Without this mark a picture at offset 0
    // would be found twice and use up two seek times.
    const bool heldStartsCounted = heldCounted_ && heldSize_ > 0;
    for (int32_t s = first; s >= 0; s = NextStartCode(data, s + 3, size)) {
        bool newPicture = false;
        if (!IsPictureStart(data + s, size - s, &newPicture)) {
            continue;
        }
        const int32_t at = SpanStart(s, b);
        // Ends the previous span, which takes the time still pending, before that time is replaced
        // below.
        DeliverSpan(b, at - b, true);
        b = at;
        *atPicture = true;
        if (positions_.empty()) {
            searching_ = false;
            break;
        }
        if (heldStartsCounted && at == 0) {
            continue;  // the held picture took its time when it was found
        }
        // A picture start that does not begin a new picture gets no time and leaves the list
        // alone.
        pendingStart_ = newPicture ? TakeFirstTime(true) : kNone;
        resynchronise_ = false;
    }
    *endFound = EndsStream(data, size);
    return b;
}

// Offsets count through search_, but the pieces are built from the original buffers, so a span
// across the border is sent in two. With 100 held bytes, start 98 and count 52, the held sample
// gives 2 bytes with the time and the record 50 without.
void PinDelivererVideo::DeliverSpan(int32_t start, int32_t count, bool timed) {
    if (count <= 0) {
        return;
    }
    int64_t time = kNone;
    if (timed) {
        time = pendingStart_;
        pendingStart_ = kNone;
    }
    if (start + count <= heldSize_) {
        DeliverPiece(heldRecord_, heldData_ + start, count, time, true);
    } else if (start >= heldSize_) {
        DeliverPiece(current_, current_.data + (start - heldSize_), count, time, true);
    } else {
        DeliverPiece(heldRecord_, heldData_ + start, heldSize_ - start, time, true);
        DeliverPiece(current_, current_.data, start + count - heldSize_, kNone, true);
    }
}

HRESULT PinDelivererVideo::DeliverPiece(const DeliveryRecord& from, const uint8_t* data, int32_t size, int64_t start,
                                        bool sync) {
    DeliveryRecord piece = from;
    piece.data = data;
    piece.size = size;
    piece.start = start;
    piece.timed = start != kNone ? 1 : 0;
    IMediaSample* sample = GetPin()->MakeSubSample(piece);
    if (sample == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (sync) {
        sample->SetSyncPoint(TRUE);
    }
    return GetPin()->SendSample(sample);
}

// Call only after ReleaseHeld, as held_ is overwritten. heldRecord_ keeps the record's other
// fields for pieces cut from these bytes later.
void PinDelivererVideo::Hold(const uint8_t* data, int32_t size) {
    DeliveryRecord piece = current_;
    piece.data = data;
    piece.size = size;
    piece.start = kNone;
    piece.timed = 0;
    heldRecord_ = current_;
    held_ = GetPin()->MakeSubSample(piece);
}

}  // namespace DMX
