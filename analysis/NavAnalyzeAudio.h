#pragma once
// The analyser of an audio stream: measures the bit rate over the frames of
// the head's first run (bytes over the durations the frame headers carry).
// Sample and tail passes need nothing of it.

#include "analysis/NavAnalyzeBase.h"
#include "analysis/NavScanerAudio.h"

namespace DMX {

class NavAnalyzeAudio : public NavAnalyzeBase, public NavScanerAudio {
public:
    static constexpr uint32_t kFallbackRate = 1000;
    // Frames counted before the head is satisfied (unless the data ends).
    static constexpr uint64_t kFramesNeeded = 10;

    NavAnalyzeAudio(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStream* owner);

    // Recorded through the scanner part (the part the parser calls is this one).
    void OnAESHdr(int64_t position, int64_t packetPosition, const SPL_AES::AESHdr* header, int64_t time) override {
        NavScanerAudio::OnAESHdr(position, packetPosition, header, time);
    }
    void OnAC3Hdr(int64_t position, int64_t packetPosition, const SPL_AC3::AC3Hdr* header, int64_t time) override {
        NavScanerAudio::OnAC3Hdr(position, packetPosition, header, time);
    }
    void OnAACHdr(int64_t position, int64_t packetPosition, const SPL_AAC::AACHdr* header, int64_t time) override {
        NavScanerAudio::OnAACHdr(position, packetPosition, header, time);
    }
    void Reset() override { NavScanerBase::Reset(); }
    bool AnalyzeHead(bool endOfData) override;
};

}  // namespace DMX
