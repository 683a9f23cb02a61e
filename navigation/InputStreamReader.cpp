/*
 * Turns position-based synchronous reads into sequential ones that append to a parser buffer. The
 * position and the buffer's write end advance together, by the same count, and only once a read
 * has not failed, so a failed read can be repeated from the same place.
 */
#include "navigation/InputStreamReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace DMX {

InputStreamReader::InputStreamReader(IAsyncReader* reader) : reader_(reader) {}

InputStreamReader::~InputStreamReader() = default;

int64_t InputStreamReader::GetTotalLength() const {
    LONGLONG total = 0, available = 0;
    if (reader_ == nullptr || FAILED(reader_->Length(&total, &available))) {
        return 0;
    }
    return total;
}

int64_t InputStreamReader::GetAvailableLength() const {
    LONGLONG total = 0, available = 0;
    if (reader_ == nullptr || FAILED(reader_->Length(&total, &available))) {
        return 0;
    }
    return available;
}

bool InputStreamReader::SetPosition(int64_t position) {
    if (position == std::numeric_limits<int64_t>::max()) {
        return false;
    }
    position_ = position;
    return true;
}

HRESULT InputStreamReader::Read(SPL::BufferSequential& buffer, uint32_t length, uint32_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    const int32_t free = buffer.GetFreeSize();
    // A negative free size counts as zero; cast to unsigned it would become a huge limit.
    length = std::min<uint32_t>(length, free > 0 ? static_cast<uint32_t>(free) : 0U);
    // Lengths beyond what a read can carry are cut; the caller reads on.
    length = std::min<uint32_t>(length, static_cast<uint32_t>(std::numeric_limits<LONG>::max()));
    if (length == 0) {
        return S_FALSE;
    }
    if (reader_ == nullptr) {
        return E_POINTER;
    }
    BYTE* target = buffer.GetWritePtr();
    // Whatever a short read leaves unfilled is then zero, not stale buffer content.
    std::memset(target, 0, length);
    HRESULT hr = reader_->SyncRead(position_, static_cast<LONG>(length), target);
    // Both codes join the short-read path below, so running into the end is not reported as a
    // failure.
    if (hr == VFW_E_SAMPLE_REJECTED_EOS || hr == E_INVALIDARG) {
        hr = S_FALSE;
    }
    if (FAILED(hr)) {
        return hr;
    }
    uint32_t got = length;
    if (hr != S_OK) {
        // The reader does not say how much came: count what the source has
        // there now, never the zero fill past its end.
        const int64_t available = GetAvailableLength();
        // At position 900 with length 200, 1000 available bytes give 100; with only 800 available
        // the difference is negative and clamps to 0.
        got = static_cast<uint32_t>(std::clamp<int64_t>(available - position_, 0, length));
        hr = S_FALSE;
    }
    position_ += got;
    buffer.MoveWrite(static_cast<int32_t>(got));
    if (count != nullptr) {
        *count = got;
    }
    return hr;
}

}  // namespace DMX
