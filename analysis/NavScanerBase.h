#pragma once
// The scanner of a stream: subscribed to the navigation parser while byte
// ranges are scanned for a seek, it records the headers of its stream in the
// stream's unit collection. This base records nothing; the codec scanners
// override the callbacks of their headers.

#include "analysis/NavCollection.h"
#include "navigation/NavParserNotify.h"
#include "platform/Platform.h"

#include <cstdint>
#include <limits>

namespace DMX {

class NavScanerBase : public NavParserNotify {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    // collection: the stream's units (not owned).
    NavScanerBase(const SPL::StreamIdentifier& streamId, NavCollection* collection)
        : NavParserNotify(streamId), collection_(collection) {}

    // The start of a parse pass.
    void Reset() override {
        firstUnitPosition_ = kNone;
        lastUnitPosition_ = kNone;
    }
    // Before a byte range is parsed from start.
    virtual HRESULT BeginRange(int64_t /*start*/) { return S_OK; }
    // After [start, end) was parsed; S_FALSE when start is not below end.
    virtual HRESULT EndRange(int64_t start, int64_t end) { return start < end ? S_OK : S_FALSE; }

    // The first and last unit positions recorded since the last reset (kNone
    // when nothing was recorded).
    void GetScannedRange(int64_t& first, int64_t& last) const {
        first = firstUnitPosition_;
        last = lastUnitPosition_;
    }

    NavCollection* GetCollection() const { return collection_; }

private:
    NavCollection* collection_;
    int64_t firstUnitPosition_ = kNone;
    int64_t lastUnitPosition_ = kNone;
};

}  // namespace DMX
