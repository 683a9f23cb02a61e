#pragma once
// The index builder of an audio stream (MPEG audio, AC-3, AAC) and of a
// stream known only by its packets (which gets no entries): one entry per
// frame header, timed by the sum of the durations of the frames before it.

#include "navigation/index/IDXStreamBase.h"

namespace DMX {

class IDXStreamAudio : public IDXStreamBase {
public:
    using IDXStreamBase::IDXStreamBase;

    void OnAESHdr(int64_t position, int64_t packetPosition, const SPL_AES::AESHdr* header, int64_t time) override;
    void OnAC3Hdr(int64_t position, int64_t packetPosition, const SPL_AC3::AC3Hdr* header, int64_t time) override;
    void OnAACHdr(int64_t position, int64_t packetPosition, const SPL_AAC::AACHdr* header, int64_t time) override;

private:
    void OnFrame(int64_t packetPosition, int64_t frameDuration, int64_t time);
};

}  // namespace DMX
