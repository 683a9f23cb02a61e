#pragma once
// The video pins' first-sample gate. After a run start, a flush or a seek it
// holds data back in a search buffer until a picture starts, delivers whole
// pictures stamped with the times of the stream's seek positions (one time
// per new picture, first entry first) and passes data straight through once
// the list is used up. Bytes before the first start code after a seek are
// never delivered. Every span leaves through the pin's sub-samples, pointing
// into the input buffers: the search buffer is only scanned.
//
// Threads: Deliver comes from the pull thread; Reset and SetSeekPositions may
// come from the flushing, stopping or seeking threads. The gate's lock
// guards all its state and is re-entrant.

#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "filter/PinDelivererBase.h"
#include "navigation/Naw_SEEK_POSITION.h"
#include "platform/DShow.h"

namespace DMX {

using SeekPositionList = std::list<Naw_SEEK_POSITION>;

class PinDelivererVideo : public PinDelivererBase {
public:
    static constexpr int32_t kSearchSize = 0x2FFFD;

    explicit PinDelivererVideo(DemuxerPinOutput* pin);
    ~PinDelivererVideo() override;

    // S_FALSE when the record passed through or was dropped (it would
    // overflow the search buffer); S_OK when it was searched.
    HRESULT Deliver(const DeliveryRecord& record, bool waitingForSync) override;
    // Forgets the held sample; searches again with resynchronisation.
    void Reset() override;
    // Sends the held sample, stamped with the pending time when there is one.
    void SendHeld() override;
    void SetRate(double rate) override;
    // Searches again with list's times (copied); the codec state restarts.
    virtual void SetSeekPositions(const SeekPositionList& list);
    // The next search discards the bytes before its first start code.
    void SetResynchronise();
    bool IsHolding();
    // SetRate and IsHolding, without a lock unless the rate changed: the
    // pin asks this per sample.
    bool SetRateAndIsHolding(double rate) {
        if (rate_.load(std::memory_order_relaxed) != rate) {
            SetRate(rate);
        }
        return searching_.load(std::memory_order_acquire);
    }

    // For tests: the entries not yet used.
    size_t SeekPositionCount();

protected:
    // A start code at data (size bytes from there, at least 4). The codec
    // takes in the headers that define its context and answers whether a
    // picture starts here; newPicture tells whether it is a new picture
    // (which takes the next seek time).
    virtual bool IsPictureStart(const uint8_t* data, int32_t size, bool* newPicture) = 0;
    // Whether the search buffer's end shows the stream's end (nothing may
    // stay held).
    virtual bool EndsStream(const uint8_t* /*data*/, int32_t /*size*/) { return false; }
    // Back to the codec's initial state.
    virtual void ResetCodec() = 0;
    // Zero bytes right before a start code that belong to it (H.264's
    // four-byte start codes).
    virtual int32_t StartCodeLead() const { return 0; }
    // Before each search: the codec context kept in the stream's record.
    virtual void LoadContext() {}

private:
    // Returns the boundary from which the rest of the search buffer belongs
    // to the current span; sets *endFound.
    // *atPicture: the boundary is a picture start.
    int32_t FindStart(bool* endFound, bool* atPicture);
    int32_t SpanStart(int32_t startCode, int32_t floor) const;
    // timed: the span takes the pending start time.
    void DeliverSpan(int32_t start, int32_t count, bool timed);
    // Labelled as the record from, which the bytes came from.
    HRESULT DeliverPiece(const DeliveryRecord& from, const uint8_t* data, int32_t size, int64_t start, bool sync);
    int64_t TakeFirstTime(bool remove);
    void ReleaseHeld();
    void Hold(const uint8_t* data, int32_t size);

    IMediaSample* held_ = nullptr;
    CCritSec gateLock_;
    int64_t pendingStart_ = DeliveryRecord::kNone;
    // Atomic so that the pin's per-sample question takes no lock.
    std::atomic<bool> searching_{true};
    bool resynchronise_ = true;
    bool delivered_ = true;
    // The held sample starts at a picture whose seek time is already taken.
    bool heldCounted_ = false;
    SeekPositionList positions_;
    std::atomic<double> rate_{1.0};
    DeliveryRecord current_;
    const uint8_t* heldData_ = nullptr;
    int32_t heldSize_ = 0;
    // The record the held bytes came from.
    DeliveryRecord heldRecord_;
    std::vector<uint8_t> search_;
    int32_t searchLength_ = 0;
};

}  // namespace DMX
