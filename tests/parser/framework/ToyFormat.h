#pragma once
// A toy stream format for exercising the parse loops, shared by the tests,
// the fuzz target and the benchmark. Every frame starts with the sync bytes
// A5 5A and a kind byte:
//   01 fixed:   188 bytes in all.
//   02 payload: 7-byte header (kind, then a 32-bit big-endian payload length N)
//               followed by N payload bytes; the stream takes the part inside
//               the input and announces the rest as pending payload.
//   03 short:   4 bytes in all.
//   04 skipped: like 02, but the stream drops the pending part unseen, so the
//               parse loop reports it as bytes to skip.
//   05 long:    a 32-byte header that the consumer refuses until all of it is
//               available; it reports it as cut (asks the loops for more
//               bytes) only when its longestHeader is set.
// Any other kind byte after a sync is refused. The parser tests positions
// while more than 8 bytes follow them.

#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseHeader.h"
#include "parser/framework/BaseParserConsumer.h"
#include "parser/framework/BaseParserSimple.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/ParserProcessorBase.h"
#include "parser/framework/StreamState.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace Toy {

constexpr uint8_t kSync0 = 0xA5;
constexpr uint8_t kSync1 = 0x5A;
constexpr uint32_t kMinimumRemaining = 8;
constexpr int32_t kFixedSize = 188;
constexpr int32_t kShortSize = 4;
constexpr int32_t kLengthHeaderSize = 7;
constexpr int32_t kLongHeaderSize = 32;
constexpr uint32_t kMaxPayload = 1u << 20;

enum Kind : uint8_t {
    Kind_Fixed = 1,
    Kind_Payload = 2,
    Kind_Short = 3,
    Kind_Skipped = 4,
    Kind_Long = 5,
    Kind_Refused = 9,  // a sync whose kind nobody knows
};

class ToyHeader : public SPL::BaseHeaderSimple {
public:
    uint8_t kind = 0;
    uint32_t payloadLength = 0;
    int32_t frameSize = 0;
    bool cut = false;  // refused for want of bytes

    void Reset() override {
        SPL::BaseHeaderSimple::Reset();
        kind = 0;
        payloadLength = 0;
        frameSize = 0;
        cut = false;
    }

    virtual bool Parse(const uint8_t* data, int32_t available) {
        Reset();
        if (available < 3 || data[0] != kSync0 || data[1] != kSync1) {
            return false;
        }
        kind = data[2];
        switch (kind) {
        case Kind_Fixed:
            frameSize = kFixedSize;
            break;
        case Kind_Short:
            if (available < kShortSize) {
                cut = true;
                return false;
            }
            frameSize = kShortSize;
            break;
        case Kind_Payload:
        case Kind_Skipped:
            if (available < kLengthHeaderSize) {
                cut = true;
                return false;
            }
            payloadLength = (uint32_t{data[3]} << 24) | (uint32_t{data[4]} << 16) | (uint32_t{data[5]} << 8) | data[6];
            if (payloadLength > kMaxPayload) {
                return false;
            }
            frameSize = kLengthHeaderSize + static_cast<int32_t>(payloadLength);
            break;
        case Kind_Long:
            if (available < kLongHeaderSize) {
                cut = true;
                return false;
            }
            frameSize = kLongHeaderSize;
            break;
        default:
            return false;
        }
        SetValid(true);
        return true;
    }
};

class ToyParser : public SPL::BaseParserSimple {
public:
    ToyParser() : SPL::BaseParserSimple(1, kMinimumRemaining) {}
    bool IsSync(const uint8_t* p) override { return p[0] == kSync0 && p[1] == kSync1; }
};

class ToyConsumer : public SPL::BaseParserConsumer {
public:
    // Called with every span a header is parsed from, before it is read;
    // the fuzz target checks there that the span lies inside the input.
    using SpanCheck = void (*)(void* context, const uint8_t* data, int32_t available);

    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override {
        if (check != nullptr) {
            check(checkContext, data, available);
        }
        if (!header_.Parse(data, available)) {
            return nullptr;
        }
        event_.Set(position, data, static_cast<uint32_t>(available), false, false);
        return &event_;
    }

    void Reset() override { header_.Reset(); }

    int32_t GetLongestHeader() const override { return longestHeader; }
    SPL::BaseEvent* OnHeaderUnlessCut(uint64_t position, const uint8_t* data, int32_t available, bool* cut) override {
        ++unlessCutCalls;
        SPL::BaseEvent* event = OnHeader(position, data, available);
        *cut = event == nullptr && header_.cut;
        return event;
    }

    SpanCheck check = nullptr;
    void* checkContext = nullptr;
    // 0: the loops never ask for more bytes, a long header cut by an input's
    // end is lost unless it lies in the untested tail. kLongHeaderSize: the
    // loops keep it until it is whole.
    int32_t longestHeader = 0;
    int unlessCutCalls = 0;

private:
    ToyHeader header_;
    SPL::BaseEventParser<ToyHeader> event_{&header_};
};

struct ToyEvent {
    uint8_t kind;
    uint64_t position;
    bool operator==(const ToyEvent&) const = default;
};

enum E_ToyState : uint32_t { ToyState_Frame = 0 };

class ToyStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_ToyState> {
public:
    enum class Mode {
        PendingPayload,  // take the bytes inside the input, announce the rest
        WholeFrames,     // consume whole frames, even past the input (in-place loop)
    };

    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        auto* frame = dynamic_cast<SPL::BaseEventParser<ToyHeader>*>(event);
        if (frame == nullptr) {
            return false;
        }
        const ToyHeader& header = *frame->GetHeader();
        events.push_back({header.kind, event->GetPosition()});
        if (event->IsDiscontinuity()) {
            discontinuities.push_back(event->GetPosition());
        }
        NotifyState(ToyState_Frame, event);
        if (mode == Mode::WholeFrames) {
            info->consumed = header.frameSize;
            return true;
        }
        const int32_t available = static_cast<int32_t>(event->GetSize());
        const int32_t taken = std::min(header.frameSize, available);
        pendingKind_ = header.kind;
        Digest(event->GetData(), taken);
        info->consumed = taken;
        info->remaining = header.frameSize - taken;
        info->payloadConsumer = info->remaining > 0 ? this : nullptr;
        return true;
    }

    bool OnData(uint64_t, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info, bool) override {
        ++dataCalls;
        if (pendingKind_ == Kind_Skipped) {
            info->consumed = info->remaining;
            info->remaining = 0;
        } else {
            const int32_t taken = std::min(size, info->remaining);
            Digest(data, taken);
            info->consumed = taken;
            info->remaining -= taken;
        }
        if (info->remaining == 0) {
            info->payloadConsumer = nullptr;
        }
        return true;
    }

    bool OnUnparsedData(uint64_t, const uint8_t*, int32_t size) override {
        unparsedBytes += size;
        return true;
    }

    void Reset() override { pendingKind_ = 0; }

    Mode mode = Mode::PendingPayload;
    std::vector<ToyEvent> events;
    std::vector<uint64_t> discontinuities;
    uint64_t digest = kDigestStart;  // of the fixed and payload frames' bytes
    uint64_t digestedBytes = 0;
    int dataCalls = 0;
    int64_t unparsedBytes = 0;

    static constexpr uint64_t kDigestStart = 0xCBF29CE484222325ull;

    static uint64_t DigestOf(uint64_t digest, const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            digest = (digest ^ data[i]) * 0x100000001B3ull;
        }
        return digest;
    }

private:
    void Digest(const uint8_t* data, int32_t size) {
        if (size > 0 && (pendingKind_ == Kind_Fixed || pendingKind_ == Kind_Payload)) {
            digest = DigestOf(digest, data, static_cast<size_t>(size));
            digestedBytes += static_cast<uint64_t>(size);
        }
    }

    uint8_t pendingKind_ = 0;
};

// A generated source and what a correct parse of it reports.
struct ToySource {
    std::vector<uint8_t> bytes;
    std::vector<ToyEvent> frames;
    uint64_t digest = ToyStream::kDigestStart;
    uint64_t digestedBytes = 0;
};

class ToySourceBuilder {
public:
    explicit ToySourceBuilder(uint32_t seed) : random_(seed) {}

    // Bytes other than the first sync byte: no sync can form in them.
    void Garbage(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            source_.bytes.push_back(NonSyncByte());
        }
    }
    void Fixed() { Frame(Kind_Fixed, Body(kFixedSize - 3)); }
    void Long() { Frame(Kind_Long, Body(kLongHeaderSize - 3)); }
    // Mixed also makes long headers (for a consumer that asks for more bytes).
    ToySourceBuilder& WithLongHeaders() {
        longHeaders_ = true;
        return *this;
    }
    void Short() { Frame(Kind_Short, {NonSyncByte()}); }
    void Payload(uint32_t length) { Frame(Kind_Payload, WithLength(length)); }
    void Skipped(uint32_t length) { Frame(Kind_Skipped, WithLength(length)); }
    // A sync that the consumer refuses, then garbage.
    void Refused() {
        source_.bytes.insert(source_.bytes.end(), {kSync0, kSync1, Kind_Refused});
    }

    // A mix of everything (long headers only WithLongHeaders), about size
    // bytes, ending with a short frame in the source's last bytes.
    ToySource Mixed(size_t size) {
        while (source_.bytes.size() < size) {
            switch (Uniform(0, longHeaders_ ? 10 : 9)) {
            case 0:
                Garbage(Uniform(1, 40));
                break;
            case 1:
                Refused();
                Garbage(Uniform(1, 5));
                break;
            case 2:
                Short();
                break;
            case 3:
            case 4:
                Payload(Uniform(0, 3000));
                break;
            case 5:
                Skipped(Uniform(0, 30) == 0 ? Uniform(60000, 140000) : Uniform(0, 2000));
                break;
            case 10:
                Long();
                break;
            default:
                Fixed();
                break;
            }
        }
        Short();
        return Take();
    }

    ToySource Take() { return std::move(source_); }

private:
    uint32_t Uniform(uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random_); }
    uint8_t NonSyncByte() {
        const auto value = static_cast<uint8_t>(Uniform(0, 254));
        return value >= kSync0 ? static_cast<uint8_t>(value + 1) : value;
    }
    // Frame bodies may hold sync patterns: a correct loop never scans them.
    std::vector<uint8_t> Body(size_t size) {
        std::vector<uint8_t> body(size);
        for (size_t i = 0; i < size; ++i) {
            body[i] = static_cast<uint8_t>(Uniform(0, 255));
            if (i + 3 <= size && Uniform(0, 60) == 0) {
                body[i] = kSync0;
                body[i + 1] = kSync1;
                body[i + 2] = Kind_Fixed;
                i += 2;
            }
        }
        return body;
    }
    std::vector<uint8_t> WithLength(uint32_t length) {
        std::vector<uint8_t> body = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                     static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        const std::vector<uint8_t> payload = Body(length);
        body.insert(body.end(), payload.begin(), payload.end());
        return body;
    }
    void Frame(uint8_t kind, const std::vector<uint8_t>& body) {
        const size_t start = source_.bytes.size();
        source_.frames.push_back({kind, start});
        source_.bytes.insert(source_.bytes.end(), {kSync0, kSync1, kind});
        source_.bytes.insert(source_.bytes.end(), body.begin(), body.end());
        if (kind == Kind_Fixed || kind == Kind_Payload) {
            const size_t size = source_.bytes.size() - start;
            source_.digest = ToyStream::DigestOf(source_.digest, source_.bytes.data() + start, size);
            source_.digestedBytes += size;
        }
    }

    std::mt19937 random_;
    ToySource source_;
    bool longHeaders_ = false;
};

// Feeds source to a parse loop the way its callers must (see ParserProcessor):
// at most nextChunk() new bytes per call behind the bytes kept from the last
// one, skip bytes dropped from the source, and the final kept bytes presented
// as the end of the input. afterCall(input, size) runs after each Process.
// Each input is a fresh allocation of exactly its size, so an address
// sanitizer sees any read past it.
template <typename NextChunk, typename AfterCall>
void FeedByCallerRules(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& source, NextChunk nextChunk,
                       AfterCall afterCall) {
    std::vector<uint8_t> kept;
    uint64_t keptPosition = 0;
    size_t next = 0;
    while (next < source.size()) {
        const size_t count = std::min(std::max<size_t>(nextChunk(), 1), source.size() - next);
        kept.insert(kept.end(), source.begin() + static_cast<std::ptrdiff_t>(next),
                    source.begin() + static_cast<std::ptrdiff_t>(next + count));
        next += count;
        const std::vector<uint8_t> input(kept);
        loop.Process(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
        afterCall(input.data(), input.size());
        if (loop.GetSkipSize() > 0) {
            keptPosition = next + static_cast<uint64_t>(loop.GetSkipSize());
            next = static_cast<size_t>(std::min<uint64_t>(keptPosition, source.size()));
            kept.clear();
        } else {
            const auto processed = static_cast<size_t>(std::clamp<int64_t>(loop.GetProcessedSize(), 0,
                                                                           static_cast<int64_t>(kept.size())));
            kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(processed));
            keptPosition += processed;
        }
    }
    const std::vector<uint8_t> input(kept);
    loop.ProcessEndOfInput(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
    afterCall(input.data(), input.size());
}

inline void FeedByCallerRules(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& source, size_t chunk) {
    FeedByCallerRules(loop, source, [chunk] { return chunk; }, [](const uint8_t*, size_t) {});
}

// Feeds source to an in-place loop in pieces of at most piece bytes, then
// closes it (its end of input).
inline void FeedInPieces(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& source, size_t piece) {
    for (size_t next = 0; next < source.size(); next += piece) {
        const size_t count = std::min(piece, source.size() - next);
        const std::vector<uint8_t> input(source.begin() + static_cast<std::ptrdiff_t>(next),
                                         source.begin() + static_cast<std::ptrdiff_t>(next + count));
        loop.Process(next, input.data(), static_cast<int32_t>(input.size()), false, next == 0);
    }
    loop.Close();
}

}  // namespace Toy
