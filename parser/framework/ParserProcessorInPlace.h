#pragma once
// The parse loop for payload that arrives in pieces (one packet at a time,
// each piece at its own source position). A piece is scanned where it lies;
// only the bytes a header split between two pieces needs are copied: the
// untested tail of the last call (its last minimum-remaining bytes, from the
// first position at which the parser says a sync may still begin, see
// BaseParserSimple::NextTailCandidate), or the bytes from a sync whose header
// the consumer reported as cut (see BaseParserConsumer::GetLongestHeader),
// go into a block buffer that remembers where each byte came from. The next
// piece is then appended behind them and the joined bytes are scanned, so
// that such a header is found too and every event carries the source
// position of its first byte.
//
// An event that consumes past the scanned bytes makes the loop drop
// everything buffered and owe the rest of the event, which is dropped from
// the following pieces. A discontinuous piece, or one that does not fit,
// clears the kept tail (and a discontinuous one the owed bytes), so stale
// bytes are never joined to new ones.
//
// It serves no pending payload (never calls OnData) and never calls
// OnUnparsedData; skip and consumedEnd stay 0, processed is the offset
// reached by the last event in the kept tail and the piece behind it (the
// tail counted whole, as far as it was left untested).

#include "parser/framework/BufferBlocked.h"
#include "parser/framework/ParserProcessor.h"

#include <algorithm>
#include <cstdint>

namespace SPL {

template <typename P, typename C, typename S>
class ParserProcessorInPlace : public ParserProcessor<P, C, S> {
    using Base = ParserProcessor<P, C, S>;

public:
    static constexpr uint32_t kBufferCapacity = 0x100000;

    ParserProcessorInPlace() : buffer_(kBufferCapacity) {}

    // Always true. packetStart is not used by this loop.
    bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                 bool /*packetStart*/) override {
        const uint8_t* candidate = nullptr;
        if (InPlace(data, size)) {
            // The common piece: nothing kept or owed before it. With no place
            // in it where a sync can begin it is passed over at once (as Scan
            // would); else Scan starts from the first such place.
            const uint8_t* end = data + size;
            candidate = this->parser_.NextTailCandidate(data, end);
            if (candidate == end) {
                this->processed_ = 0;
                untestedLead_ = std::min<int64_t>(size, this->parser_.GetMinimumRemaining());
                return true;
            }
        }
        TakeAndScan(position, data, size, discontinuity, candidate);
        return true;
    }

    // Takes the last piece of the source, then tests every sync left in the
    // buffer and empties it.
    bool ProcessEndOfInput(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                           bool /*packetStart*/) override {
        Piece piece;
        if (Take(position, data, size, discontinuity, &piece) || buffer_.GetDataSize() > 0) {
            Scan(piece, true);
        }
        ClearBuffer();
        return true;
    }

    void Reset() override {
        owedSkip_ = 0;
        ClearBuffer();
        Base::Reset();
    }

    // The end of the input: the buffered tail is parsed to its last byte, then
    // the buffer's memory is released (a later Process allocates it again;
    // the owed skip is kept). Then the stream's Close.
    void Close() override {
        if (buffer_.GetDataSize() > 0) {
            Scan(Piece{}, true);
        }
        buffer_.Free();
        untestedLead_ = 0;
        Base::Close();
    }

    BufferBlocked& GetBuffer() { return buffer_; }
    int32_t GetOwedSkip() const { return owedSkip_; }

protected:
    BufferBlocked buffer_;
    // Bytes of future input that belong to an event already handled.
    int32_t owedSkip_ = 0;

private:
    // The bytes of one call to scan: the piece itself, or the buffer when it
    // holds a kept tail (the piece then appended behind it).
    struct Piece {
        uint64_t position = 0;
        const uint8_t* data = nullptr;
        int32_t size = 0;
    };

    // The piece is scanned where it lies, as it is: nothing kept or owed.
    bool InPlace(const uint8_t* data, int32_t size) const {
        return owedSkip_ == 0 && data != nullptr && size >= 1 && buffer_.GetDataSize() == 0 &&
               buffer_.GetCapacity() == kBufferCapacity;
    }

    void ClearBuffer() {
        buffer_.Clear();
        untestedLead_ = 0;
    }

    // Pays the owed skip; true when bytes are left to scan, in *piece (or
    // appended to the kept tail in the buffer).
    bool Take(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, Piece* piece) {
        if (buffer_.GetCapacity() != kBufferCapacity) {
            buffer_.Allocate(kBufferCapacity);
        }
        if (data == nullptr || size < 1) {
            return false;
        }
        if (discontinuity) {
            owedSkip_ = 0;
            ClearBuffer();
        }
        if (owedSkip_ >= size) {
            owedSkip_ -= size;
            return false;
        }
        const int32_t skipped = owedSkip_;
        owedSkip_ = 0;
        piece->position = position + static_cast<uint64_t>(skipped);
        piece->data = data + skipped;
        piece->size = size - skipped;
        if (buffer_.GetDataSize() == 0) {
            return true;
        }
        if (!buffer_.Append(piece->position, piece->data, piece->size)) {
            // The piece is lost; a tail joined to whatever comes next would
            // make a header of bytes that never stood together.
            ClearBuffer();
            return false;
        }
        return true;
    }

    void TakeAndScan(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                     const uint8_t* candidate) {
        Piece piece;
        if (Take(position, data, size, discontinuity, &piece)) {
            Scan(piece, false, candidate);
        }
    }

    // Keeps the bytes from p to the end of the scanned bytes for the next
    // piece: in the buffer already, or copied from the piece.
    void Keep(const Piece& piece, bool inBuffer, const uint8_t* start, const uint8_t* p, const uint8_t* end) {
        if (inBuffer) {
            buffer_.Consume(static_cast<int32_t>(p - start));
        } else if (p < end && !buffer_.Append(piece.position + static_cast<uint64_t>(p - start), p,
                                              static_cast<int32_t>(end - p))) {
            buffer_.Clear();
        }
    }

    // candidate: the piece's NextTailCandidate when the caller has it (the
    // piece scanned in place), else null.
    void Scan(const Piece& piece, bool endOfInput, const uint8_t* candidate = nullptr) {
        const bool inBuffer = buffer_.GetDataSize() > 0;
        const uint8_t* start = inBuffer ? buffer_.GetReadPtr() : piece.data;
        const int32_t size = inBuffer ? buffer_.GetDataSize() : piece.size;
        const uint8_t* end = start + size;
        const int64_t lead = untestedLead_;
        untestedLead_ = 0;
        P& parser = this->parser_;
        this->processed_ = 0;
        const uint8_t* first = start;
        if (!endOfInput) {
            first = candidate != nullptr && !inBuffer ? candidate : parser.NextTailCandidate(start, end);
        }
        if (!endOfInput && first == end) {
            // No sync can begin anywhere in these bytes (most pieces of coded
            // data): nothing to test, nothing to keep.
            untestedLead_ = std::min<int64_t>(size, parser.GetMinimumRemaining());
            Keep(piece, inBuffer, start, end, end);
            return;
        }
        parser.SetEndOfInput(endOfInput);
        parser.SetBuffer(start, size);
        // No sync begins before the first candidate.
        parser.StartSearchAt(static_cast<uint32_t>(first - start));
        while (const uint8_t* h = parser.FindNext()) {
            const int64_t offset = h - start;
            this->processed_ = lead + offset;
            const uint64_t position =
                inBuffer ? buffer_.OffsetToPosition(offset) : piece.position + static_cast<uint64_t>(offset);
            bool cut = false;
            BaseEvent* event = this->OfferHeader(position, h, parser.GetAvailable(), endOfInput, &cut);
            if (cut) {
                // Kept from its sync, to be scanned again with the next piece.
                Keep(piece, inBuffer, start, h, end);
                parser.SetEndOfInput(false);
                return;
            }
            if (event == nullptr) {
                continue;
            }
            this->stream_.OnEvent(event, &this->info_);
            const int32_t consumed = std::max<int32_t>(this->info_.consumed, 0);
            this->info_.consumed = 0;
            if (consumed == 0) {
                continue;
            }
            const int32_t available = parser.GetAvailable();
            if (consumed > available) {
                owedSkip_ = consumed - available;
                buffer_.Clear();
                parser.Skip(available);
                parser.SetEndOfInput(false);
                return;
            }
            parser.Skip(consumed);
            this->processed_ += consumed;
        }
        // The untested tail, from where a sync may still begin.
        const uint8_t* untested = start + parser.GetPosition();
        const uint8_t* kept = parser.NextTailCandidate(untested, end);
        untestedLead_ = kept - untested;
        Keep(piece, inBuffer, start, kept, end);
        parser.SetEndOfInput(false);
    }

    // Untested bytes of the last call that were not kept (no sync can begin
    // in them): processed counts them as if they were still in front.
    int64_t untestedLead_ = 0;
};

}  // namespace SPL
