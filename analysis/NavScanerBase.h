#pragma once
// The scanner of a stream: subscribed to the navigation parser while byte
// ranges are parsed, it records the headers of its stream in the stream's
// unit collection and keeps the contiguity bookkeeping that tells parsed
// stretches from gaps. This base records no header; the codec scanners
// override the callbacks of theirs.
//
// Per parse: Reset, BeginRange (start), header callbacks, EndRange (start,
// end), GetScannedRange. The first unit recorded after a reset starts a new
// run unless BeginRange found that the range continues an earlier one; every
// later unit of the same parse continues it.

#include "analysis/NavCollection.h"
#include "analysis/NavCollectionUnitTemplate.h"
#include "navigation/NavParserNotify.h"
#include "platform/Platform.h"

#include <cstdint>
#include <limits>
#include <new>

namespace DMX {

class NavScanerBase : public NavParserNotify {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    // collection: the stream's units (not owned; the destructor leaves it).
    NavScanerBase(const SPL::StreamIdentifier& streamId, NavCollection* collection)
        : NavParserNotify(streamId), collection_(collection) {}

    // The start of a parse pass: the next unit starts a run, no unit seen.
    void Reset() override;
    // Before a byte range is parsed from start. S_OK, or E_OUTOFMEMORY when
    // the range marker cannot be made.
    virtual HRESULT BeginRange(int64_t start);
    // After [start, end) was parsed: joins the units in (start, end] to the
    // run and closes it with a unit at end. S_FALSE (nothing done) when start
    // is not below end; E_OUTOFMEMORY when the marker cannot be made.
    virtual HRESULT EndRange(int64_t start, int64_t end);

    // After each recorded unit.
    void NoteUnitPosition(int64_t position);
    // The first and last unit positions recorded since the last reset (kNone
    // when nothing was recorded).
    void GetScannedRange(int64_t& first, int64_t& last) const {
        first = firstUnitPosition_;
        last = lastUnitPosition_;
    }

    NavCollection* GetCollection() const { return collection_; }
    // The flag the next recorded unit gets.
    uint8_t GetContiguous() const { return contiguous_; }

protected:
    // Records a copy of header at position (timestamp kNone for the kinds
    // that carry none). A unit that cannot be made is dropped silently.
    template <class H>
    void RecordHeader(int64_t position, int64_t packetPosition, uint32_t kind, const H* header, int64_t timestamp) {
        if (header == nullptr) {
            return;
        }
        Record(position, new (std::nothrow) NavCollectionUnitTemplate<H>(packetPosition, kind, *header, timestamp));
    }
    // Takes unit (null: nothing happens) and keys it by position.
    void Record(int64_t position, NavCollectionUnit* unit);

private:
    // A range marker at position with flag; false when it cannot be made.
    bool InsertMarker(int64_t position, uint8_t flag);

    NavCollection* collection_;
    uint8_t contiguous_ = 0;
    int64_t firstUnitPosition_ = kNone;
    int64_t lastUnitPosition_ = kNone;
};

}  // namespace DMX
