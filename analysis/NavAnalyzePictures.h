#pragma once
// The decisions the picture-counting analysers (AVS, H.263, H.264, MPEG-4
// visual, VC-1) share: the latest picture and its time, the first time over
// the recorded pictures, the count over the head's first run, and the sample
// and tail decisions. Each codec's analyser notes its pictures here and
// records them through its scanner part.

#include "analysis/NavAnalyzeBase.h"
#include "analysis/NavCollection.h"

#include <cstdint>
#include <limits>

namespace DMX {

class NavAnalyzePictures : public NavAnalyzeBase {
public:
    static constexpr int64_t kNoneTime = std::numeric_limits<int64_t>::max();
    static constexpr uint32_t kFallbackRate = 1000;
    static constexpr uint64_t kPicturesNeeded = 10;

    bool AnalyzeSample() override;
    bool AnalyzeTail() override;

protected:
    NavAnalyzePictures(const SPL::StreamIdentifier& streamId, SRStream* owner, NavCollection* units,
                       uint32_t pictureKind);

    void NotePicture(int64_t position, int64_t time);
    void ForgetPictures();
    bool TimestampsUsable() const;
    // The owner's first time := the smallest picture timestamp recorded
    // (any picture counts when timestamps are not usable); false when no
    // picture counts.
    bool TakeFirstTime();
    // The pictures of the first run and the packet position of the last.
    void CountFirstRun(uint64_t& count, int64_t& bytes) const;
    // The head decision of AVS, H.263, MPEG-4 and VC-1 at frameDuration.
    bool CountingHead(bool endOfData, uint32_t frameDuration);

    NavCollection* units_;
    uint32_t pictureKind_;
    int64_t lastPts_ = kNoneTime;
    int64_t lastPicturePosition_ = kNoneTime;
};

}  // namespace DMX
