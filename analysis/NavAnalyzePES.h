#pragma once
// The analyser of a stream known only by its packets: first time from the
// first timed packet of the head's run, last time from the latest timed
// packet of the tail windows.

#include "analysis/NavAnalyzeBase.h"
#include "analysis/NavScanerPES.h"

namespace DMX {

class NavAnalyzePES : public NavAnalyzeBase, public NavScanerPES {
public:
    NavAnalyzePES(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStream* owner);

    void OnPESHeader(int64_t packetPosition, int64_t time) override;
    void Reset() override;

    bool AnalyzeHead(bool endOfData) override;
    bool AnalyzeSample() override;
    bool AnalyzeTail() override;

private:
    bool Seen() const { return lastPts_ != kNone && lastPacketPosition_ != kNone; }

    int64_t lastPts_ = kNone;
    int64_t lastPacketPosition_ = kNone;
};

}  // namespace DMX
