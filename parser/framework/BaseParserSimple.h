#pragma once
// The byte-wise sync scanner every format's parser derives from: each format
// supplies only its sync test (IsSync) and its two construction values.
//
// step: distance from a hit to where the next search resumes.
// minimum remaining: a position is tested only while more than this many
// bytes follow it, which is what IsSync may read. The last minimum-remaining
// bytes of a buffer are therefore left for the caller to present again, in
// front of the next buffer, unless the caller marks the buffer as the end of
// its input (SetEndOfInput): then those final positions are tested too,
// through IsSyncInTail.

#include "parser/framework/BaseParser.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace SPL {

class BaseParserSimple : public BaseParser {
public:
    BaseParserSimple(uint32_t step, uint32_t minimumRemaining);

    void SetBuffer(const uint8_t* data, int32_t size) override;
    void Reset() override;
    const uint8_t* FindNext() override;
    // The position getters and Skip are final and inline: the parse loops
    // call them on every header.
    int32_t GetAvailable() const final { return static_cast<int32_t>(size_ - std::min(HeaderStart(), size_)); }
    int32_t GetLength() const final { return GetAvailable(); }
    int32_t GetPosition() const final { return static_cast<int32_t>(std::min(position_, size_)); }
    // The new position is the current header start plus n, kept inside the
    // buffer.
    void Skip(int32_t n) final {
        const int64_t target = static_cast<int64_t>(HeaderStart()) + n;
        position_ = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size_));
    }

    // The format's sync test; p has more than minimum remaining bytes behind it.
    virtual bool IsSync(const uint8_t* p) = 0;
    // The first position from p on, before end, at which IsSync may hold;
    // end when there is none. Every position in [p, end) has more than
    // minimum remaining bytes behind it. The default offers every position;
    // a format whose sync holds a fixed byte may find the next one at once
    // (memchr), which spares a test of every byte. It must never pass over a
    // position at which IsSync holds.
    virtual const uint8_t* NextCandidate(const uint8_t* p, const uint8_t* end);
    // The first position from p on, before end (the end of the bytes at hand,
    // which more bytes may follow), at which IsSync may still hold once
    // those bytes have come; end when it can hold at none. The in-place parse
    // loop keeps only the untested bytes from there for its next piece, so
    // this must never pass over such a position. The default: p.
    virtual const uint8_t* NextTailCandidate(const uint8_t* p, const uint8_t* end) const;
    // For a caller that knows no sync begins before offset (from
    // NextTailCandidate, say): the next FindNext starts there instead of at
    // the buffer start. Never moved past the last position the search would
    // test, so a search that finds nothing stops where it would have.
    void StartSearchAt(uint32_t offset) {
        const uint32_t last = size_ > minimumRemaining_ ? size_ - minimumRemaining_ : 0;
        position_ = std::max(position_, std::min(offset, last));
    }
    // size minus position (never negative).
    int32_t GetRemaining() const { return position_ < size_ ? static_cast<int32_t>(size_ - position_) : 0; }

    // While set, FindNext tests every position up to the buffer end. The parse
    // loops set it for the last bytes of a source; a parser that replaces
    // FindNext must honour it.
    void SetEndOfInput(bool endOfInput) { endOfInput_ = endOfInput; }
    bool IsEndOfInput() const { return endOfInput_; }

    uint32_t GetStep() const { return step_; }
    uint32_t GetMinimumRemaining() const { return minimumRemaining_; }

protected:
    // The sync test for a position with only available bytes behind it (1 to
    // minimum remaining), used at the end of input. The default runs IsSync on
    // a copy of those bytes padded with zeros, so IsSync never reads past the
    // buffer; the consumer then checks the header against the real count.
    virtual bool IsSyncInTail(const uint8_t* p, int32_t available);

    // The offset of the current header: position minus step, 0 when that
    // would lie before the buffer start.
    uint32_t HeaderStart() const { return position_ >= step_ ? position_ - step_ : 0; }

    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    // After a hit: the hit's offset plus step (at the end of input this may
    // lie past size_); after a failed search: where it stopped; after Skip:
    // an offset inside the buffer.
    uint32_t position_ = 0;

private:
    const uint8_t* Hit(const uint8_t* p);

    uint32_t minimumRemaining_;
    uint32_t step_;
    bool endOfInput_ = false;
    std::vector<uint8_t> tail_;
};

}  // namespace SPL
