#pragma once
// A parse stage for tests: it consumes what its mode says and records
// every consumed byte per pass (a pass starts at each discontinuity),
// checking that the bytes come in order at their stream positions.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "filter/ParseStage.h"

namespace FilterTest {

class RecordingStage : public DMX::ParseStage {
public:
    enum class Mode {
        All,        // consumes everything
        AllBut187,  // leaves the last 187 bytes for the next call
        Packets,    // consumes whole 188-byte units only
    };
    struct Pass {
        int64_t start = 0;
        std::vector<uint8_t> bytes;
        bool ended = false;
    };

    explicit RecordingStage(Mode mode = Mode::All) : mode_(mode) {}

    HRESULT Parse(int64_t position, BYTE* data, int64_t* count, bool discontinuity) override;
    HRESULT EndOfInput(int64_t position, BYTE* data, int64_t count, bool discontinuity) override;

    // Parse fails with E_FAIL once this many bytes were consumed.
    void FailAfter(int64_t bytes);

    // Wait until that many ends of input (or consumed bytes) came; false on time-out.
    bool WaitForEnds(int ends, int milliseconds);
    bool WaitForBytes(int64_t bytes, int milliseconds);

    std::vector<Pass> Passes();
    int Ends();
    int64_t Consumed();
    // Out-of-order positions and the like, empty when none.
    std::string Faults();

private:
    void Take(int64_t position, const BYTE* data, int64_t count, bool discontinuity);

    const Mode mode_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Pass> passes_;
    int ends_ = 0;
    int64_t consumed_ = 0;
    int64_t failAfter_ = -1;
    std::string faults_;
};

}  // namespace FilterTest
