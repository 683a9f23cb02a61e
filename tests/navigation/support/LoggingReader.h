#pragma once
// An in-memory host source that logs its reads and can fail them, and can
// report less than it holds as available (a source still growing).

#include <limits>
#include <vector>

#include "platform/host/MemoryAsyncReader.h"

namespace NavTest {

class LoggingReader : public Host::MemoryAsyncReader {
public:
    LoggingReader(const uint8_t* data, size_t size) : MemoryAsyncReader(data, size), size_(size) {}

    struct Read {
        LONGLONG position;
        LONG length;
    };
    std::vector<Read> reads;
    // Reads touching [failFrom, ...) fail with failure.
    LONGLONG failFrom = std::numeric_limits<LONGLONG>::max();
    HRESULT failure = E_FAIL;
    // Bytes reported as available.
    LONGLONG available = std::numeric_limits<LONGLONG>::max();

    HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
        reads.push_back({position, length});
        if (position + length > failFrom) return failure;
        return MemoryAsyncReader::SyncRead(position, length, buffer);
    }
    HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* availableOut) override {
        const HRESULT hr = MemoryAsyncReader::Length(total, availableOut);
        if (SUCCEEDED(hr) && availableOut != nullptr && available < static_cast<LONGLONG>(size_)) {
            *availableOut = available;
        }
        return hr;
    }

private:
    size_t size_;
};

}  // namespace NavTest
