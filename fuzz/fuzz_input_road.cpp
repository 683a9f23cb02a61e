// Drives the sequential allocator and the receive path as the pull thread
// does, with buffer counts, sizes, read lengths, consumption, alignments and
// seeks taken from the input. Checks that the stage gets every byte of a
// pass in order at its stream position, never a byte outside the block,
// and that every buffer comes back.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filter/CSequentialAllocator.h"
#include "filter/ReceivePath.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Past the end this yields 0, so a decision made with no input left still has a defined value:
    // as a consumption choice, 0 means that the stage takes everything.
    uint32_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Word() { return Byte() | Byte() << 8; }
    bool Empty() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The value depends on the position, so shifted or repeated data shows up as a mismatch. The shift
// adds one every 512 bytes: position 0 gives 0, position 1 gives 131, position 512 gives 1.
uint8_t SourceByte(int64_t position) { return static_cast<uint8_t>(position * 131 + (position >> 9)); }

class CheckingStage : public DMX::ParseStage {
public:
    CheckingStage(DMX::CSequentialAllocator* allocator, Input* input) : allocator_(allocator), input_(input) {}
    // Call this before the first delivery of a pass. While pending_ is set, a discontinuity may
    // move the expected position anywhere, even backwards.
    void NewPass(int64_t start) {
        expected_ = start;
        pending_ = true;
    }
    // On entry *count is the number of bytes available, on return the number consumed. Only the
    // consumed part advances expected_, so the next continuous call has to present the rest again
    // from that position.
    HRESULT Parse(int64_t position, BYTE* data, int64_t* count, bool discontinuity) override {
        Check(position, data, *count, discontinuity);
        const uint32_t choice = input_->Byte();
        int64_t take = *count;
        // Takes 0 to 63 sixty-fourths of the data: a choice of 129 takes half, a choice of 1 takes
        // nothing.
        if (choice % 4 == 1) take = *count * (choice >> 2) / 64;
        // Takes whole runs of 188 bytes, so 400 available bytes become 376.
        if (choice % 4 == 2) take -= take % 188;
        // Leaves a tail of 187 bytes, or everything if no more than that is there.
        if (choice % 4 == 3) take = take > 187 ? take - 187 : 0;
        take = take > *count ? *count : take;
        expected_ += take;
        *count = take;
        return S_OK;
    }
    HRESULT EndOfInput(int64_t position, BYTE* data, int64_t count, bool discontinuity) override {
        Check(position, data, count, discontinuity);
        expected_ += count;
        return S_OK;
    }

private:
    void Check(int64_t position, BYTE* data, int64_t count, bool discontinuity) {
        Require(count >= 0);
        if (count == 0 && !discontinuity) return;  // an empty end of a pass
        if (discontinuity) {
            // Bytes were lost (the run was dropped): the stream goes on later.
            Require(pending_ || position >= expected_);
            expected_ = position;
        }
        pending_ = false;
        Require(position == expected_);
        if (count == 0) return;
        // Both ends must lie in the allocator's block before any byte is compared, so a stray
        // pointer stops here instead of being read.
        Require(allocator_->IndexOf(data) >= 0);
        Require(allocator_->IndexOf(data + count - 1) >= 0);
        for (int64_t i = 0; i < count; ++i) Require(data[i] == SourceByte(position + i));
    }

    DMX::CSequentialAllocator* const allocator_;
    Input* const input_;
    int64_t expected_ = 0;
    bool pending_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    HRESULT hr = S_OK;
    auto* allocator = new DMX::CSequentialAllocator(nullptr, &hr);
    allocator->AddRef();
    const LONG count = 1 + static_cast<LONG>(input.Byte() % 8);
    const LONG alignment = 1 << (input.Byte() % 5);
    // The same structure takes the request and the result, so the cbBuffer and cbAlign used below
    // are the values the allocator settled on.
    ALLOCATOR_PROPERTIES properties{count, 1 + static_cast<LONG>(input.Word() % 1024), alignment, 0};
    Require(allocator->SetProperties(&properties, &properties) == S_OK);
    Require(allocator->Commit() == S_OK);
    const int64_t length = input.Word() * 4;
    DMX::ReceivePath path;
    CheckingStage stage(allocator, &input);
    path.SetAllocator(allocator);
    path.SetStage(&stage);

    int64_t rangeStart = 0;
    int64_t position = 0;
    bool first = true;
    stage.NewPass(0);
    // The step limit bounds the run time, since one input byte can cost a whole buffer of work.
    for (int steps = 0; steps < 4000 && !input.Empty(); ++steps) {
        const uint32_t op = input.Byte();
        if (op < 200) {
            IMediaSample* sample = nullptr;
            // This must succeed even with a single buffer, so the path may not keep them all
            // between calls.
            Require(allocator->GetBuffer(&sample, nullptr, nullptr, 0) == S_OK);
            BYTE* buffer = nullptr;
            sample->GetPointer(&buffer);
            int64_t want = properties.cbBuffer;
            // An op of 32 reads only 32 % 7 = 4 bytes. A read below the buffer size counts as the
            // end of the pass.
            if (op % 16 == 0 && op % 7 < want) want = op % 7;  // a short read
            if (want > length - position) want = length - position;
            if (want < 0) want = 0;
            for (int64_t i = 0; i < want; ++i) buffer[i] = SourceByte(position + i);
            sample->SetActualDataLength(static_cast<LONG>(want));
            sample->SetDiscontinuity(first ? TRUE : FALSE);
            // A stream that ends exactly on a buffer boundary is noticed one read later: with
            // length 8 and buffers of 4, the third read returns 0 bytes.
            const bool endReached = want < properties.cbBuffer;
            // Byte positions travel as sample times scaled by UNITS. The third argument gives the
            // real start of the range, which can lie after the aligned read position.
            Require(SUCCEEDED(path.Receive(sample, position * UNITS, rangeStart * UNITS, endReached)));
            sample->Release();
            position += want;
            first = false;
            if (endReached) {
                path.EndOfInput();
                first = true;
                // Reads restart on an aligned position, while the stage expects the range start: a
                // start of 21 with alignment 16 reads from 16.
                position = rangeStart - rangeStart % properties.cbAlign;
                stage.NewPass(rangeStart);
            }
        } else if (op < 240 || length == 0) {
            // A seek: flush, a new range, a new pass.
            path.Flush();
            rangeStart = length > 0 ? static_cast<int64_t>(input.Word()) * 7 % length : 0;
            position = rangeStart - rangeStart % properties.cbAlign;
            first = true;
            stage.NewPass(rangeStart);
        } else {
            path.EndOfInput();
            first = true;
            position = rangeStart - rangeStart % properties.cbAlign;
            stage.NewPass(rangeStart);
        }
    }
    path.EndOfInput();
    // Starts at -1 so that a call that leaves it untouched cannot match count, which is at least
    // 1.
    LONG free = -1;
    allocator->GetFreeCount(&free);
    Require(free == count);
    allocator->Decommit();
    allocator->Release();
    return 0;
}
