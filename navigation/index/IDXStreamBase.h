#pragma once
// The index builder of a stream: a subscriber of the navigation parser that
// collects one entry per picture or frame during an indexing pass, and the
// holder of the stream's index afterwards (built or loaded). This base makes
// no entries; the codec kinds override the header callbacks of their stream.
//
// Pass contract (IDXIndexator): ClearEntries, Reset (through the parser's
// SetPosition), the header callbacks, EndOfData; the alignment then moves
// the entry times onto the reference stream's time line. Not thread-safe:
// nothing reads the entries while a pass runs.

#include "navigation/NavParserNotify.h"
#include "navigation/TimeLine.h"
#include "navigation/index/IDXIndexStream.h"
#include "navigation/index/UnitEntry.h"

#include <cstdint>
#include <vector>

namespace DMX {

class GOPBase;
class PictureBase;

class IDXStreamBase : public NavParserNotify, public IDXIndexStream {
public:
    explicit IDXStreamBase(const SPL::StreamIdentifier& streamId) : NavParserNotify(streamId) {}

    // Start of a pass: running time and count 0, no pending position. The
    // entries and the time offset stay.
    void Reset() override;
    // The end of an indexing pass: the video kinds finish their last group.
    virtual void EndOfData() {}
    // Replaces the entries by a copy of entries (a loaded index).
    virtual void SetEntries(const std::vector<UnitEntry>& entries);
    virtual void ClearEntries() { entries_.clear(); }

    int32_t GetEntryCount() const override;
    const IDXIndexEntry* GetEntry(int32_t index) const override;
    uint32_t GetProgram() const override { return GetStreamId().program; }
    uint8_t GetStreamIdByte() const override { return GetStreamId().streamId; }
    uint8_t GetSubStreamId() const override { return GetStreamId().substreamId; }
    uint32_t GetPID() const override { return GetStreamId().pid; }

    // The entries in the order they were made; the alignment edits them.
    std::vector<UnitEntry>& Entries() { return entries_; }
    const std::vector<UnitEntry>& Entries() const { return entries_; }

    // Correction the alignment adds to this stream's entry times.
    int64_t timeOffset = 0;

protected:
    // A header that belongs to the next picture and precedes its picture
    // header: the picture is read from this header's packet on.
    void NotePending(int64_t packetPosition);
    // The next picture's position: the pending one when set, else its own
    // packet's; clears the pending position.
    int64_t TakePosition(int64_t packetPosition);

    // How a picture of a group becomes an entry.
    struct Written {
        bool stop = false;   // this picture and the rest of the group get no entry
        bool skip = false;   // this picture gets no entry
        uint32_t type = IDXPictureType_None;
        // Negative: the loader's rule.
        int64_t distance = -1;
    };
    // The entries of the group's pictures, in decode order: time = display
    // time, number = display index + count. typeOf classifies each picture;
    // its distance, when it gives none, is the loader's rule (I 0, B back to
    // the I before the latest, others back to the latest I). Then the count
    // grows by the pictures of the group and the group is reset.
    template <typename Classify>
    void WriteGroup(GOPBase& gop, Classify typeOf);
    // SetDisplayTimes from the group's min key and the running time, the
    // running time to the end of the last picture shown, then WriteGroup.
    template <typename Classify>
    void FinishGroup(GOPBase& gop, Classify typeOf);

    // Appends an entry with distance, or the loader's distance when negative.
    void Append(UnitEntry entry, int64_t distance = -1);

    int64_t runningTime_ = 0;
    int64_t count_ = 0;
    int64_t pendingPosition_ = TimeLine::kNone;

private:
    std::vector<UnitEntry> entries_;
    // Entry indexes of the latest and the one before the latest I picture.
    uint32_t lastI_ = 0;
    uint32_t previousI_ = 0;
};

}  // namespace DMX

#include "navigation/index/IDXStreamBase.inl"
