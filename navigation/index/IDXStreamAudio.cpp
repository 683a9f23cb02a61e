/*
 * Turns audio frame headers into index entries. The callbacks differ only in the header type: each
 * skips a null header and hands the frame's duration to OnFrame, which appends the entry.
 */
#include "navigation/index/IDXStreamAudio.h"

#include "parser/elementary/aac/AACHdr.h"
#include "parser/elementary/ac3/AC3Hdr.h"
#include "parser/elementary/mpegaudio/AESHdr.h"

namespace DMX {

void IDXStreamAudio::OnAESHdr(int64_t, int64_t packetPosition, const SPL_AES::AESHdr* header, int64_t time) {
    if (header != nullptr) {
        OnFrame(packetPosition, header->GetFrameDuration(), time);
    }
}

void IDXStreamAudio::OnAC3Hdr(int64_t, int64_t packetPosition, const SPL_AC3::AC3Hdr* header, int64_t time) {
    if (header != nullptr) {
        OnFrame(packetPosition, header->GetFrameDuration(), time);
    }
}

void IDXStreamAudio::OnAACHdr(int64_t, int64_t packetPosition, const SPL_AAC::AACHdr* header, int64_t time) {
    if (header != nullptr) {
        OnFrame(packetPosition, header->GetFrameDuration(), time);
    }
}

void IDXStreamAudio::OnFrame(int64_t packetPosition, int64_t frameDuration, int64_t time) {
    // The time advances after the append, so frames lasting 320000 get times 0, 320000 and 640000.
    // The explicit distance 0 bypasses Append's picture logic.
    Append(UnitEntry(runningTime_, time, static_cast<uint32_t>(count_), packetPosition), 0);
    runningTime_ += frameDuration;
    ++count_;
}

}  // namespace DMX
