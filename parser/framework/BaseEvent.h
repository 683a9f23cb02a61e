#pragma once
// A span of input bytes at a known stream position: what a parser consumer
// reports for a header it found, or what a stream announces for a payload.
//
// An event made as a BaseEventParser<Hdr> carries that class's kind (see
// EventAs there), so a stream tells events apart by comparing one pointer
// instead of testing the run-time type. A plain event, a copy sliced down to
// BaseEvent, or the target of an assignment keeps the kind of what it is.

#include <cstdint>

namespace SPL {

// Which event class an event is: one address per class, null for a plain
// BaseEvent.
using EventKind = const void*;

class BaseEvent {
public:
    BaseEvent() = default;
    BaseEvent(const BaseEvent& other) { CopyFields(other); }
    BaseEvent& operator=(const BaseEvent& other) {
        CopyFields(other);
        return *this;
    }
    virtual ~BaseEvent() = default;

    void Set(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity, bool randomAccess) {
        position_ = position;
        data_ = data;
        size_ = size;
        discontinuity_ = discontinuity;
        randomAccess_ = randomAccess;
    }

    // Stream byte position of the first byte (in the source, not a buffer).
    uint64_t GetPosition() const { return position_; }
    const uint8_t* GetData() const { return data_; }
    // For a header event: every byte from the header start to the end of the
    // buffer being parsed, not the header's own length.
    uint32_t GetSize() const { return size_; }
    // Set on the first event a parse loop produced after its caller marked
    // the input discontinuous.
    bool IsDiscontinuity() const { return discontinuity_; }
    // Set on a PES-header event made from a transport packet whose adaptation
    // field has random_access_indicator set.
    bool IsRandomAccess() const { return randomAccess_; }
    EventKind GetKind() const { return kind_; }

protected:
    // For the event classes that have a kind (BaseEventParser).
    explicit BaseEvent(EventKind kind) : kind_(kind) {}
    BaseEvent(const BaseEvent& other, EventKind kind) : kind_(kind) { CopyFields(other); }

private:
    void CopyFields(const BaseEvent& other) {
        Set(other.position_, other.data_, other.size_, other.discontinuity_, other.randomAccess_);
    }

    uint64_t position_ = 0;
    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    bool discontinuity_ = false;
    bool randomAccess_ = false;
    EventKind kind_ = nullptr;
};

}  // namespace SPL
