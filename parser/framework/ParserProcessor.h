#pragma once
// The parse loop: binds one parser (sync scanner), one parser consumer and one
// stream, finds sync positions in successive inputs, turns them into events,
// hands them to the stream, skips what the stream consumed and routes payload
// that continues past an input's end to the consumer that announced it.
//
// The caller's side, which gives the counters their meaning:
//  1. Present the source in order, each input with the stream position of its
//     first byte.
//  2. After each call, if GetSkipSize() > 0, the whole input is finished and
//     the next GetSkipSize() bytes of the source are dropped too.
//  3. Otherwise the first GetProcessedSize() bytes are finished; the rest is
//     presented again, at the front of the next input.
//  4. Pass discontinuity when an input does not continue the previous one.
//  5. Present the last bytes of the source (what step 3 kept once nothing more
//     comes) through ProcessEndOfInput, so that headers in its final bytes,
//     which Process leaves for a next input, are found too, and a pending
//     payload is offered the bytes left after the scan as its last
//     (BaseEventConsumer::OnLastData).
//
// A header the consumer reports as cut by the end of the input (see
// BaseParserConsumer::GetLongestHeader) ends the scan: processed stops at its
// sync, so that the caller presents it again with more bytes behind it.
//
// The loop copies nothing: events point into the caller's input.
//
// P derives BaseParserSimple, C derives BaseParserConsumer, S derives
// BaseRelation and BaseEventConsumer and has a Close; all three are
// default-constructible.

#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseParserConsumer.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/ConsumeInfo.h"
#include "parser/framework/ParserProcessorBase.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace SPL {

template <typename P, typename C, typename S>
class ParserProcessor : public ParserProcessorBase {
public:
    ParserProcessor() = default;
    ParserProcessor(const ParserProcessor&) = delete;
    ParserProcessor& operator=(const ParserProcessor&) = delete;

    // Releases the subtree of streams the stream created; the stream itself,
    // a member, is then destroyed with the loop.
    ~ParserProcessor() override { static_cast<BaseRelation&>(stream_).Release(); }

    // Always true. packetStart is not used by this loop.
    bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                 bool /*packetStart*/) override {
        Run(position, data, size, discontinuity, false);
        return true;
    }

    bool ProcessEndOfInput(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                           bool /*packetStart*/) override {
        Run(position, data, size, discontinuity, true);
        return true;
    }

    void Reset() override {
        ClearParsingState();
        static_cast<BaseEventConsumer&>(stream_).Reset();
    }

    void Close() override { stream_.Close(); }

    // Bytes from the start of the last input that the loop has finished with.
    int64_t GetProcessedSize() const override { return processed_; }
    // Bytes following the last input that belong to data already consumed.
    int64_t GetSkipSize() const override { return skip_; }
    // Offset from the start of the last input where the bytes consumed by the
    // last consuming event end; may lie beyond the input.
    int64_t GetConsumedEnd() const override { return consumedEnd_; }

    // As Reset, but the stream keeps what it has found so far.
    virtual void ResetParsing() { ClearParsingState(); }

    // A new loop of the same three types in its initial state.
    virtual std::unique_ptr<ParserProcessorBase> CreateNew() { return std::make_unique<ParserProcessor>(); }

    P& GetParser() { return parser_; }
    C& GetConsumer() { return consumer_; }
    S& GetStream() { return stream_; }
    const ConsumeInfo& GetConsumeInfo() const { return info_; }

protected:
    P parser_;
    C consumer_;
    S stream_;
    int64_t processed_ = 0;
    int64_t skip_ = 0;
    int64_t consumedEnd_ = 0;
    // Its remaining and payloadConsumer survive from one call to the next.
    ConsumeInfo info_;

    // The event for the sync at h, or null. Sets *cut when the consumer
    // refused it only because its header runs past the available bytes and
    // more may still come: the loop then keeps the bytes from h.
    BaseEvent* OfferHeader(uint64_t position, const uint8_t* h, int32_t available, bool endOfInput, bool* cut) {
        *cut = false;
        const int32_t longest = std::min(consumer_.GetLongestHeader(), BaseParserConsumer::kLongestHeaderLimit);
        if (endOfInput || available >= longest) {
            return consumer_.OnHeader(position, h, available);
        }
        BaseEvent* event = consumer_.OnHeaderUnlessCut(position, h, available, cut);
        if (event != nullptr) {
            *cut = false;
        }
        return event;
    }

    // Counters (consumedEnd excepted), parser, consumer and consume record.
    void ClearParsingState() {
        processed_ = 0;
        skip_ = 0;
        parser_.Reset();
        consumer_.Reset();
        info_.Clear();
    }

private:
    bool HasPendingPayload() const { return info_.remaining != 0 && info_.payloadConsumer != nullptr; }

    void Run(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool endOfInput) {
        if (data == nullptr || size < 0) {
            size = 0;
        }
        const int64_t c = ServePendingPayload(position, data, size, discontinuity, endOfInput);
        if (c >= size) {
            // The pending payload took everything, perhaps more.
            processed_ = size;
            skip_ = consumedEnd_ = c - size;
        } else if (info_.payloadConsumer != nullptr && info_.remaining > size - c) {
            // It still runs past this input although the consumer took only c
            // bytes: the rest comes back in front of the next input.
            processed_ = c;
            skip_ = consumedEnd_ = 0;
        } else {
            processed_ = c;
            skip_ = consumedEnd_ = 0;
            Scan(position, data, size, c, discontinuity, endOfInput);
            if (endOfInput && processed_ < size) {
                // An event of this input announced a payload that the bytes
                // after it end: nothing else will come for it.
                const int64_t left = size - processed_;
                processed_ += std::min(left, ServePendingPayload(position + static_cast<uint64_t>(processed_),
                                                                 data + processed_, static_cast<int32_t>(left), false,
                                                                 true));
            }
        }
        info_.consumed = 0;
    }

    // Gives the input to the consumer of a pending payload first; returns the
    // bytes it took from the front.
    int64_t ServePendingPayload(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                                bool endOfInput) {
        if (!HasPendingPayload()) {
            return 0;
        }
        info_.consumed = 0;
        if (endOfInput) {
            info_.payloadConsumer->OnLastData(position, data, size, &info_, discontinuity);
        } else {
            info_.payloadConsumer->OnData(position, data, size, &info_, discontinuity);
        }
        const int64_t c = std::max<int32_t>(info_.consumed, 0);
        if (c == 0 && size > 0 && info_.payloadConsumer != nullptr && info_.remaining > size) {
            // A consumer that refuses bytes while it waits for more than they
            // hold would be handed the same input for ever: end that payload
            // and scan the input.
            info_.remaining = 0;
            info_.payloadConsumer = nullptr;
        }
        return c;
    }

    void Scan(uint64_t position, const uint8_t* data, int32_t size, int64_t c, bool discontinuity, bool endOfInput) {
        parser_.SetEndOfInput(endOfInput);
        parser_.SetBuffer(data + c, static_cast<int32_t>(size - c));
        bool seenEvent = false;
        const uint8_t* held = nullptr;
        while (const uint8_t* h = parser_.FindNext()) {
            processed_ = h - data;
            info_.consumed = 0;
            bool cut = false;
            // Nothing moves the parser before SkipConsumed: asked once.
            const int32_t available = parser_.GetAvailable();
            BaseEvent* event =
                OfferHeader(position + static_cast<uint64_t>(processed_), h, available, endOfInput, &cut);
            if (cut) {
                held = h;
                break;
            }
            if (event == nullptr) {
                continue;
            }
            seenEvent = true;
            if (discontinuity) {
                event->Set(event->GetPosition(), event->GetData(), event->GetSize(), true, event->IsRandomAccess());
                discontinuity = false;
            }
            stream_.OnEvent(event, &info_);
            SkipConsumed(available);
        }
        if (!seenEvent) {
            // Up to a held sync, else as far as the search went.
            const auto passed = static_cast<int32_t>(held != nullptr ? held - (data + c) : parser_.GetPosition());
            stream_.OnUnparsedData(position + static_cast<uint64_t>(c), data + c, passed);
            processed_ = consumedEnd_ = c + passed;
        }
        parser_.SetEndOfInput(false);
    }

    // available: the parser's bytes from the header start.
    void SkipConsumed(int32_t available) {
        const int32_t consumed = std::max<int32_t>(info_.consumed, 0);
        if (consumed == 0) {
            return;
        }
        consumedEnd_ = processed_ + consumed;
        if (consumed > available) {
            // The event reaches past the input; its bytes beyond are not
            // reported as skip (a stream that wants them announces a payload).
            processed_ += available;
            parser_.Skip(available);
        } else {
            parser_.Skip(consumed);
            processed_ += consumed;
        }
    }
};

}  // namespace SPL
