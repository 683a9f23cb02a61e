#pragma once
// Decides whether a real header begins at a sync position and, if so, parses
// it into the consumer's own header object and returns the event for it.

#include <cstdint>

namespace SPL {

class BaseEvent;

class BaseParserConsumer {
public:
    // The most a consumer may ask the loops to hold back for one header (see
    // GetLongestHeader), whatever it says.
    static constexpr int32_t kLongestHeaderLimit = 0x40000;

    virtual ~BaseParserConsumer() = default;

    // position: stream byte position of the sync; available: bytes from the
    // sync to the buffer end. Null when no header of the format begins there
    // or not enough of it is available. The event stays valid until this
    // consumer's next header of the same kind or its Reset.
    virtual BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) = 0;
    virtual void Reset() {}

    // Headers longer than what the parser guarantees. A loop tests a sync as
    // soon as more than its parser's minimum remaining bytes follow it, so a
    // longer header may be cut by the end of an input. A consumer with such
    // headers says how long they can be; while fewer bytes than that are
    // available and more may still come, the loops ask it through
    // OnHeaderUnlessCut, and keep the bytes from a sync whose header it
    // reports as cut, to offer that sync again with more bytes behind it.
    // With that many bytes, or at the end of the input, OnHeader decides for
    // good, so a false sync holds back at most that many bytes (and never
    // more than kLongestHeaderLimit). 0, the default: no header is longer
    // than the minimum remaining.
    virtual int32_t GetLongestHeader() const { return 0; }
    // As OnHeader, for bytes that more may follow; sets *cut (and returns
    // null) when the header at data runs past the available bytes and may
    // parse once more of them have come. The default never reports a cut.
    virtual BaseEvent* OnHeaderUnlessCut(uint64_t position, const uint8_t* data, int32_t available, bool* cut) {
        *cut = false;
        return OnHeader(position, data, available);
    }
};

}  // namespace SPL
