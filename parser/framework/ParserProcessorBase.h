#pragma once
// The interface of a parse loop, through which its owners drive it without
// knowing the parser, consumer and stream behind it. The meaning of the three
// counters belongs to each loop.

#include <cstdint>

namespace SPL {

class ParserProcessorBase {
public:
    virtual ~ParserProcessorBase() = default;

    // Parses data, whose first byte is at stream position position.
    // discontinuity: this input does not continue the previous one.
    // packetStart: this input begins the payload of a new packet.
    virtual bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                         bool packetStart) = 0;
    // The same for the last bytes of a source: nothing follows them, so the
    // loop also tests the syncs that lie in its final bytes, each header
    // checked against the bytes that exist. Loops without such a tail treat
    // this as Process.
    virtual bool ProcessEndOfInput(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                                   bool packetStart) {
        return Process(position, data, size, discontinuity, packetStart);
    }
    // Forgets all parsing state, the stream's included.
    virtual void Reset() = 0;
    // End of input; passed on to the stream.
    virtual void Close() = 0;
    virtual int64_t GetProcessedSize() const = 0;
    virtual int64_t GetSkipSize() const = 0;
    virtual int64_t GetConsumedEnd() const = 0;
};

}  // namespace SPL
