#pragma once
// The frame-run test shared by the DTS core and DTS-HD detectors: find a
// first frame, then follow it frame by frame until six agreeing successors
// (or an agreeing one close to the data end) show the format.
//
// Frame lengths are 32-bit: five core frames of up to 16384 bytes do not fit
// in 16 bits.

#include <cstdint>

namespace SPL_DTS {

template <typename Parser, typename Hdr>
bool DetectFrameRun(const uint8_t* data, int32_t size, bool strict, Hdr& reference, const uint8_t*& resume) {
    constexpr int32_t kResumeWindow = 100;
    constexpr int kSuccessorsNeeded = 6;
    constexpr int32_t kFramesForShortData = 5;

    resume = data;
    if (data == nullptr || size <= 0) {
        return false;
    }
    if (size > kResumeWindow) {
        resume = data + size - kResumeWindow;
    }
    Parser scanner;
    scanner.SetBuffer(data, size);
    const uint8_t* first = nullptr;
    while ((first = scanner.FindNext()) != nullptr) {
        if (reference.Parse(first, scanner.GetAvailable())) {
            break;
        }
    }
    if (first == nullptr) {
        return false;
    }
    int64_t length = reference.GetFrameBytes();
    if (size < kFramesForShortData * length) {
        resume = first;
    }
    scanner.Skip(static_cast<int32_t>(length));
    const uint8_t* next = scanner.FindNext();
    if (next == nullptr) {
        return false;
    }
    int count = 0;
    Hdr header;
    for (;;) {
        resume = next;
        if (strict && next - first != length) {
            return false;
        }
        if (!header.Parse(next, scanner.GetAvailable())) {
            return false;
        }
        if (header.DiffersFrom(reference)) {
            if (strict) {
                return false;
            }
        } else {
            ++count;
            if (count >= kSuccessorsNeeded || data + size - next < 2 * length) {
                return true;
            }
        }
        reference = header;
        first = next;
        length = reference.GetFrameBytes();
        scanner.Skip(static_cast<int32_t>(length));
        next = scanner.FindNext();
        if (next == nullptr) {
            return false;
        }
    }
}

}  // namespace SPL_DTS
