/*
 * Decides when a pass has seen enough pictures, from two sources: the latest picture's position
 * and time, and the units recorded in the collection. The head decision reads the collection for
 * the first time and the count, whereas the sample and tail decisions need only the latest values.
 * Where the root says timestamps are not usable, pictures alone are enough and no times are
 * written.
 */
#include "analysis/NavAnalyzePictures.h"

#include "analysis/NavMeasuredRate.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"

#include <algorithm>

namespace DMX {

NavAnalyzePictures::NavAnalyzePictures(const SPL::StreamIdentifier& streamId, SRStream* owner, NavCollection* units,
                                       uint32_t pictureKind)
    : NavAnalyzeBase(streamId, owner), units_(units), pictureKind_(pictureKind) {}

void NavAnalyzePictures::NotePicture(int64_t position, int64_t time) {
    if (time != kNoneTime) {
        lastPts_ = time;
    }
    lastPicturePosition_ = position;
}

void NavAnalyzePictures::ForgetPictures() {
    lastPts_ = kNoneTime;
    lastPicturePosition_ = kNoneTime;
}

bool NavAnalyzePictures::TimestampsUsable() const {
    const SRRoot* root = GetOwner()->GetRoot();
    return root != nullptr && root->Settings().timestampsUsable != 0;
}

bool NavAnalyzePictures::TakeFirstTime() {
    const bool usable = TimestampsUsable();
    SRStream* owner = GetOwner();
    bool found = false;
    for (const auto& [position, unit] : *units_) {
        if (unit->kind != pictureKind_) {
            continue;
        }
        if (!usable) {
            found = true;
        } else if (unit->HasTimestamp()) {
            // All pictures are compared, since units are walked by position and pictures may be
            // stored out of display order.
            owner->firstTime =
                owner->firstTime == kNoneTime ? unit->timestamp : std::min(owner->firstTime, unit->timestamp);
            found = true;
        }
    }
    return found;
}

void NavAnalyzePictures::CountFirstRun(uint64_t& count, int64_t& bytes) const {
    count = 0;
    bytes = 0;
    for (auto it = units_->begin(); it != units_->end(); ++it) {
        if (it != units_->begin() && it->second->contiguous == 0) {
            break;
        }
        if (it->second->kind == pictureKind_) {
            ++count;
            // A position, not a sum of sizes; it can stand for the bytes read because the head
            // pass starts at 0.
            bytes = it->second->packetPosition;
        }
    }
}

bool NavAnalyzePictures::CountingHead(bool endOfData, uint32_t frameDuration) {
    // The first time is taken before the count is checked, so calls that still answer false may
    // already write or lower it.
    if (lastPicturePosition_ == kNoneTime || !TakeFirstTime()) {
        return false;
    }
    uint64_t count = 0;
    int64_t bytes = 0;
    CountFirstRun(count, bytes);
    if (count < kPicturesNeeded && !endOfData) {
        return false;
    }
    // Ten million units make a second, and the result is truncated: 417,083 gives 23.
    const uint32_t fps = frameDuration != 0 ? 10'000'000u / frameDuration : 0;
    SRStream* owner = GetOwner();
    owner->measuredBitRate = NavMeasuredRate::FromFrames(fps, bytes, count, kFallbackRate);
    owner->bitRate = owner->measuredBitRate;
    return true;
}

bool NavAnalyzePictures::AnalyzeSample() {
    return lastPicturePosition_ != kNoneTime && (!TimestampsUsable() || lastPts_ != kNoneTime);
}

bool NavAnalyzePictures::AnalyzeTail() {
    if (lastPicturePosition_ == kNoneTime) {
        return false;
    }
    if (TimestampsUsable()) {
        if (lastPts_ == kNoneTime) {
            return false;
        }
        SRStream* owner = GetOwner();
        // kNoneTime is the largest int64_t, so std::max alone would keep it for ever.
        owner->lastTime = owner->lastTime == kNoneTime ? lastPts_ : std::max(owner->lastTime, lastPts_);
    }
    return true;
}

}  // namespace DMX
