/*
 * Scales byte positions two ways: by a fixed factor for the input's seek range, and by the bit
 * rate for times.
 */
#include "navigation/NavInputHelper.h"

#include <limits>

#include "platform/dshow/MulDiv.h"

namespace DMX {

namespace {

constexpr int64_t kReaderScale = 10'000'000;
constexpr int64_t kByteTimeScale = 80'000'000;
constexpr int64_t kUnknown = std::numeric_limits<int64_t>::max();

}  // namespace

HRESULT NavInputHelper::Seek(int64_t start, int64_t stop, bool restart) {
    if (!attached_ || input_ == nullptr) return S_FALSE;
    // Recorded before the input is asked, so GetStartTime reports this range even if the seek
    // fails.
    startPosition_ = start;
    stopPosition_ = stop;
    return input_->Seek(llMulDiv(start, kReaderScale, 1, 0), llMulDiv(stop, kReaderScale, 1, 0), restart);
}

int64_t NavInputHelper::GetTotalLength() {
    return attached_ && input_ != nullptr ? input_->GetTotalLength() : kUnknown;
}

int64_t NavInputHelper::GetAvailableLength() {
    return attached_ && input_ != nullptr ? input_->GetAvailableLength() : kUnknown;
}

int64_t NavInputHelper::BytesAsTime(int64_t bytes) const {
    // Below 8 bits per second there is not one byte per second: no rate.
    if (!attached_ || bitRate_ < 8) return bytes;
    // 8 bits per byte times 10,000,000 units per second: 1,000,000 bytes at 8,000,000 bits per
    // second give 10,000,000, one second.
    return llMulDiv(bytes, kByteTimeScale, bitRate_, 0);
}

int64_t NavInputHelper::GetStartTime() { return BytesAsTime(startPosition_); }

// When not attached, the unknown length passes through unscaled and stays INT64_MAX.
int64_t NavInputHelper::GetDuration() { return BytesAsTime(GetAvailableLength()); }

}  // namespace DMX
