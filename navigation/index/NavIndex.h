#pragma once
// The host's index object as the index processor reads it: the stream it
// indexes, its duration and last number, its entries as records, and the
// interpolation searches by time and by number.
//
// Holds one reference on the host's object while set. Not thread-safe: the
// index processor builds a new one outside its lock and swaps it in under
// the navigation lock.

#include "navigation/index/IHostIndex.h"
#include "parser/framework/StreamIdentifier.h"

#include <cstdint>

namespace DMX {

// Picture types of the host's entries.
enum NavIndexPictureType : uint32_t {
    NavIndexPicture_None = 0,
    NavIndexPicture_I = 1,
    NavIndexPicture_P = 2,
    NavIndexPicture_B = 3,
    NavIndexPicture_IDR = 5,
};

// One entry read from the host's index; it holds a reference on the host's
// entry object. A record exists when it has one.
class NavIndexRecord {
public:
    NavIndexRecord() = default;
    NavIndexRecord(const NavIndexRecord& other);
    NavIndexRecord& operator=(const NavIndexRecord& other);
    virtual ~NavIndexRecord();

    bool Exists() const { return entry != nullptr; }
    // Takes over the caller's reference on object.
    void Hold(IHostIndexEntry* object);

    uint32_t index = 0;
    int64_t time = 0;
    uint32_t number = 0;
    int64_t position = 0;
    uint32_t pictureType = NavIndexPicture_None;
    IHostIndexEntry* entry = nullptr;
};

class NavIndex {
public:
    NavIndex() = default;
    NavIndex(const NavIndex&) = delete;
    NavIndex& operator=(const NavIndex&) = delete;
    virtual ~NavIndex();

    // Releases the held object, then holds object (may be null: no index)
    // and reads its count, duration, last number and stream. False when an
    // identifier call fails (the object stays held).
    bool SetIndex(IUnknown* object);
    // Releases the object; count, duration, last number and stream stay.
    void Release();
    void Swap(NavIndex& other);

    bool HasObject() const { return object_ != nullptr; }
    const SPL::StreamIdentifier& GetStreamId() const { return streamId_; }
    int64_t GetDuration() const { return duration_; }
    uint64_t GetLastFrameNumber() const { return lastNumber_; }
    uint32_t GetEntryCount() const { return count_; }

    // Entry i; absent without an object, outside the count, or when an
    // entry call fails.
    NavIndexRecord GetEntry(uint32_t index) const;
    // Interpolation searches: a record near the target (the searches of the
    // collected records pick the exact one); absent when the index has
    // fewer than two searchable entries.
    NavIndexRecord FindByTime(int64_t t) const;
    NavIndexRecord FindByNumber(uint64_t n) const;

private:
    template <typename KeyOf>
    NavIndexRecord Find(int64_t target, int64_t highKey, KeyOf keyOf) const;

    SPL::StreamIdentifier streamId_;
    IHostIndex* object_ = nullptr;
    int64_t duration_ = 0;
    uint64_t lastNumber_ = 0;
    uint32_t count_ = 0;
};

}  // namespace DMX
