#pragma once
// The base of the stream registry's per-stream records.

namespace DMX {

class SRStream {
public:
    SRStream() = default;
    SRStream(const SRStream&) = delete;
    SRStream& operator=(const SRStream&) = delete;
    virtual ~SRStream() = default;
};

}  // namespace DMX
