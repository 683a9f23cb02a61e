/*
 * Probes a buffer for AAC and keeps a reference header plus a copy of the bytes that proved it.
 * Detect hops along ADTS frames and wants successive headers to agree, while DetectLOAS needs a
 * single LOAS frame whose embedded configuration parses. Both set the resume pointer, which points
 * into the caller's buffer, and mark the descriptor detected just before returning true.
 */
#include "parser/elementary/aac/AACStreamDescriptor.h"

#include <algorithm>
#include <cstdint>

#include "parser/elementary/aac/AACLATMStreamMuxConfig.h"
#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACPayloadLengthInfo.h"
#include "parser/elementary/aac/LOASAudioSyncStreamHdr.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_AAC {

namespace {

constexpr int kSuccessorsNeeded = 6;
constexpr uint32_t kLoasMinimumBytes = 16;
constexpr uint32_t kLoasSync = 0x2B7;
// Bytes beyond the reader's fetched count that go into the LOAS copy.
constexpr uint64_t kLoasCopyExtra = 5;

}  // namespace

AACStreamDescriptor::AACStreamDescriptor(const AACStreamDescriptor& other)
    : SPL::BaseStreamDetector(other), reference(other.reference), loas(other.loas) {}

AACStreamDescriptor& AACStreamDescriptor::operator=(const AACStreamDescriptor& other) {
    if (&other != this) {
        Assign(other);
        reference = other.reference;
        loas = other.loas;
        // The resume position belongs to the buffer that the other object scanned, so the copy
        // starts without one.
        resume = nullptr;
    }
    return *this;
}

bool AACStreamDescriptor::Detect(const uint8_t* data, uint32_t length, uint32_t mode) {
    resume = nullptr;
    if (data == nullptr) {
        return false;
    }
    const int32_t size = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
    const uint8_t* end = data + size;
    AACParser scanner;
    scanner.SetBuffer(data, size);

    const uint8_t* p = nullptr;
    // A sync pattern can occur by chance in payload, so scanning goes on until a complete header
    // parses there.
    while ((p = scanner.FindNext()) != nullptr) {
        if (reference.Parse(p, scanner.GetRemaining())) {
            break;
        }
    }
    if (p == nullptr) {
        return false;
    }
    // Set before the checks below, so a caller can learn where the first parsable header stood
    // even when detection fails. It stays null if there was none.
    resume = p;
    if (mode != 1 && p != data) {
        return false;
    }
    int count = 0;
    AACHdr next;
    for (;;) {
        scanner.Skip(reference.GetFrameLength());
        const uint8_t* q = scanner.FindNext();
        if (q == nullptr) {
            break;
        }
        // Outside mode 0 the next sync must lie exactly one frame length after the current one: a
        // 400-byte frame at offset 100 requires the next at 500.
        if (mode != 0 && q - p != reference.GetFrameLength()) {
            return false;
        }
        if (!next.Parse(q, scanner.GetRemaining())) {
            return false;
        }
        if (!next.DiffersFrom(reference)) {
            ++count;
            // Near the end of the data fewer successors are enough. With 400-byte frames, an
            // agreeing frame with 700 bytes remaining is accepted at once, since 700 is below 800.
            if (scanner.GetRemaining() < 2 * static_cast<int32_t>(next.GetFrameLength()) ||
                count >= kSuccessorsNeeded) {
                // The frame's bytes as far as the data holds them.
                const uint32_t copy = static_cast<uint32_t>(std::min<int64_t>(next.GetFrameLength(), end - q));
                SetData(q, copy);
                SetDetected(true);
                return true;
            }
        } else if (mode != 0) {
            return false;
        }
        // The comparison moves along with the frames, so each header is checked against its direct
        // predecessor and not against the first one.
        reference = next;
        p = q;
    }
    // The syncs ran out before enough frames agreed. Mode 1 treats this as failure; the other
    // modes accept what was found, without storing a data copy.
    if (mode == 1) {
        return false;
    }
    SetDetected(true);
    return true;
}

bool AACStreamDescriptor::DetectLOAS(const uint8_t* data, uint32_t length) {
    resume = data == nullptr ? nullptr : data + 1;
    if (data == nullptr) {
        return false;
    }
    SPL::BitstreamReader reader;
    AACLATMStreamMuxConfig config;
    for (;;) {
        // Find the next sync word.
        bool found = false;
        while (length >= kLoasMinimumBytes) {
            reader.Init(data, static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)));
            if (reader.ReadBits(11) == kLoasSync) {
                found = true;
                break;
            }
            ++data;
            --length;
        }
        // One byte past the candidate, so that a search restarted from here does not meet the same
        // sync word again.
        resume = data + 1;
        if (!found) {
            return false;
        }
        const uint32_t muxLength = reader.ReadBits(13);
        if (reader.ReadBit() == 0) {  // useSameStreamMux 0: the frame carries its configuration
            break;
        }
        // This frame reuses a configuration sent before; look from the next frame on.
        const uint32_t frameBytes = muxLength + LOASAudioSyncStreamHdr::kSyncHeaderBytes;
        if (frameBytes >= length) {
            return false;
        }
        data += frameBytes;
        length -= frameBytes;
    }
    if (!config.Parse(reader)) {
        return false;
    }
    AACPayloadLengthInfo lengths;
    for (int i = 0; i < config.GetNumSubFrames(); ++i) {
        if (!lengths.Parse(reader, config)) {
            return false;
        }
    }
    const uint64_t copy = std::min<uint64_t>(reader.GetFetchedSize() + kLoasCopyExtra, length);
    SetData(data, static_cast<uint32_t>(copy));

    const AACAudioSpecificConfig& first = config.GetConfig(0);
    // Channel configurations up to 6 are used directly as the channel count; a higher one, such as
    // 7, is reported as 2.
    reference.SetChannelCount(first.GetChannelConfiguration() <= 6 ? first.GetChannelConfiguration() : 2);
    reference.SetSamplingFrequency(first.GetSamplingFrequency());
    loas = 1;
    SetDetected(true);
    return true;
}

}  // namespace SPL_AAC
