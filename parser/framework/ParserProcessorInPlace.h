#pragma once
// The parse loop for payload that arrives in pieces (one packet at a time,
// each piece at its own source position): every piece is appended to a block
// buffer that remembers where each byte came from, and the joined bytes are
// scanned, so that a header split between two pieces is found and every event
// carries the source position of its first byte.
//
// The buffer keeps only the untested tail of the last call (at most the
// parser's minimum remaining bytes, or the bytes from a sync whose header the
// consumer reported as cut, see BaseParserConsumer::GetLongestHeader) plus
// the new piece. An event that consumes past the buffered bytes makes the
// loop drop everything buffered and owe the rest of the event, which is
// dropped from the following pieces. A discontinuous piece, or one that does
// not fit, clears the kept tail (and a discontinuous one the owed bytes), so
// stale bytes are never joined to new ones.
//
// It serves no pending payload (never calls OnData) and never calls
// OnUnparsedData; skip and consumedEnd stay 0, processed is the buffer offset
// reached by the last event.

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
        if (Take(position, data, size, discontinuity)) {
            ScanBuffer(false);
        }
        return true;
    }

    // Takes the last piece of the source, then tests every sync left in the
    // buffer and empties it.
    bool ProcessEndOfInput(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                           bool /*packetStart*/) override {
        Take(position, data, size, discontinuity);
        if (buffer_.GetDataSize() > 0) {
            ScanBuffer(true);
        }
        buffer_.Clear();
        return true;
    }

    void Reset() override {
        owedSkip_ = 0;
        buffer_.Clear();
        Base::Reset();
    }

    // The end of the input: the buffered tail is parsed to its last byte, then
    // the buffer's memory is released (a later Process allocates it again;
    // the owed skip is kept). Then the stream's Close.
    void Close() override {
        if (buffer_.GetDataSize() > 0) {
            ScanBuffer(true);
        }
        buffer_.Free();
        Base::Close();
    }

    BufferBlocked& GetBuffer() { return buffer_; }
    int32_t GetOwedSkip() const { return owedSkip_; }

protected:
    BufferBlocked buffer_;
    // Bytes of future input that belong to an event already handled.
    int32_t owedSkip_ = 0;

private:
    // Appends the piece after paying the owed skip; true when bytes were added.
    bool Take(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity) {
        buffer_.Allocate(kBufferCapacity);
        if (data == nullptr || size < 1) {
            return false;
        }
        if (discontinuity) {
            owedSkip_ = 0;
            buffer_.Clear();
        }
        if (owedSkip_ >= size) {
            owedSkip_ -= size;
            return false;
        }
        const int32_t skipped = owedSkip_;
        owedSkip_ = 0;
        if (!buffer_.Append(position + static_cast<uint64_t>(skipped), data + skipped, size - skipped)) {
            // The piece is lost; a tail joined to whatever comes next would
            // make a header of bytes that never stood together.
            buffer_.Clear();
            return false;
        }
        return true;
    }

    void ScanBuffer(bool endOfInput) {
        P& parser = this->parser_;
        const uint8_t* start = buffer_.GetReadPtr();
        parser.SetEndOfInput(endOfInput);
        parser.SetBuffer(start, buffer_.GetDataSize());
        this->processed_ = 0;
        while (const uint8_t* h = parser.FindNext()) {
            this->processed_ = h - start;
            bool cut = false;
            BaseEvent* event = this->OfferHeader(buffer_.OffsetToPosition(this->processed_), h,
                                                 parser.GetAvailable(), endOfInput, &cut);
            if (cut) {
                // Kept from its sync, to be scanned again with the next piece.
                buffer_.Consume(static_cast<int32_t>(h - start));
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
        buffer_.Consume(parser.GetPosition());
        parser.SetEndOfInput(false);
    }
};

}  // namespace SPL
