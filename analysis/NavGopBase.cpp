/*
 * Keeps a group's pictures in decode and display order through pictures_ and answers a seek's
 * questions from them. Display order serves durations, times and lookups; decode order serves the
 * test for needing the group before. Durations have to be settled before ComputeTimes lays out
 * times from them, and FindPictureAtTime finds nothing until pictures have times.
 */
#include "analysis/NavGopBase.h"

#include <iterator>
#include <utility>

namespace DMX {

namespace {

// Keys beyond these bounds are not taken as the first or last shown picture.
constexpr int32_t kHighestFirstKey = 65535;
constexpr int32_t kLowestLastKey = -65535;

}  // namespace

NavGopBase::NavGopBase(const NavGopBase& other) { Assign(other); }

NavGopBase& NavGopBase::operator=(const NavGopBase& other) {
    Assign(other);
    return *this;
}

void NavGopBase::AddPicture(std::unique_ptr<NavPictureBase> picture) { pictures_.Add(std::move(picture)); }

bool NavGopBase::DependsOnPreviousGop(const NavPictureBase& /*picture*/) const { return false; }

NavPictureBase* NavGopBase::GetFirstDisplayed() const {
    const auto& display = pictures_.Display();
    if (display.empty() || display.begin()->first > kHighestFirstKey) {
        return nullptr;
    }
    return display.begin()->second;
}

NavPictureBase* NavGopBase::GetLastDisplayed() const {
    const auto& display = pictures_.Display();
    if (display.empty() || display.rbegin()->first < kLowestLastKey) {
        return nullptr;
    }
    return display.rbegin()->second;
}

void NavGopBase::GetTimes(int64_t& firstTime, int64_t& endTime) const {
    firstTime = firstTime_;
    endTime = endTime_;
}

void NavGopBase::Clear() { pictures_.Clear(); }

void NavGopBase::Reset() {
    startPosition_ = TimeLine::kNone;
    startUnitPosition_ = TimeLine::kNone;
    endPosition_ = TimeLine::kNone;
    firstPictureUnitPosition_ = TimeLine::kNone;
    endUnitPosition_ = TimeLine::kNone;
    firstTime_ = TimeLine::kNone;
    endTime_ = TimeLine::kNone;
    pictures_.Clear();
    // Clear keeps the key range, so a group built anew would otherwise still count the old
    // pictures' keys.
    pictures_.ResetKeys();
}

// Copies the base state alone; what a codec's kind adds, such as gopTime, is left as it was when
// this is called directly.
void NavGopBase::Assign(const NavGopBase& other) {
    if (&other == this) {
        return;
    }
    pictures_.CloneFrom(other.pictures_);
    startPosition_ = other.startPosition_;
    startUnitPosition_ = other.startUnitPosition_;
    endPosition_ = other.endPosition_;
    firstPictureUnitPosition_ = other.firstPictureUnitPosition_;
    endUnitPosition_ = other.endUnitPosition_;
    firstTime_ = other.firstTime_;
    endTime_ = other.endTime_;
}

void NavGopBase::SetCodedTimes(int32_t key, int64_t time) { pictures_.Spread(key, time, &NavPictureBase::codedTime); }

void NavGopBase::ComputeTimes(int64_t time) {
    pictures_.ComputeTimes(time, &NavPictureBase::noReference, firstTime_, endTime_);
}

NavPictureBase* NavGopBase::FindPictureAtTime(int64_t t) const {
    if (TimeLine::IsNone(t)) {
        return nullptr;
    }
    const auto& display = pictures_.Display();
    for (auto it = display.begin(); it != display.end(); ++it) {
        const NavPictureBase& picture = *it->second;
        if (TimeLine::IsNone(picture.time)) {
            continue;
        }
        // For a picture at 0 lasting 600000 the sixth is 100000: t 400000 gives this picture,
        // 550000 the next. The second test reaches a sixth past the end, to 700000, so a small gap
        // before the next picture still finds it.
        const uint64_t sixth = picture.duration / 6;
        if (TimeLine::IsWithin(t, picture.time, picture.duration - sixth)) {
            return it->second;
        }
        if (TimeLine::IsWithin(t, picture.time, picture.duration + sixth)) {
            const auto next = std::next(it);
            return next == display.end() ? it->second : next->second;
        }
    }
    return nullptr;
}

// With durations of 400000 and coded times 0, none and 1000000, the second picture starts at
// 400000 and the third shows that it lasts until 1000000, so its duration becomes 600000; the
// others keep 400000.
void NavGopBase::DeriveDurationsFromCodedTimes() {
    int64_t running = TimeLine::kNone;
    NavPictureBase* previous = nullptr;
    int64_t previousStart = TimeLine::kNone;
    for (const auto& entry : pictures_.Display()) {
        NavPictureBase* picture = entry.second;
        int64_t start = running;
        if (!TimeLine::IsNone(picture->codedTime)) {
            start = picture->codedTime;
            // Unsigned subtraction avoids signed overflow when the two times lie far apart; start
            // being the later one makes the difference exact.
            if (previous != nullptr && !TimeLine::IsNone(previousStart) && start > previousStart &&
                static_cast<uint64_t>(start) - static_cast<uint64_t>(previousStart) <= UINT32_MAX) {
                previous->duration = static_cast<uint32_t>(start - previousStart);
            }
        }
        // The next picture may still change this duration, but only if it has a coded time, and
        // then it does not start from running.
        running = TimeLine::Add(start, picture->duration);
        previous = picture;
        previousStart = start;
    }
}

bool NavGopMpeg::DependsOnPreviousGop(const NavPictureBase& picture) const {
    const auto* mpeg = dynamic_cast<const NavPictureMpeg*>(&picture);
    if (mpeg == nullptr || mpeg->picture_coding_type != SPL_VES::VESPictureHdr::kPictureB) {
        return false;
    }
    int references = 0;
    // In decode order I B B P B, the first two B pictures find one reference and depend on the
    // group before; the last finds two and does not. The walk stops at the second reference.
    ForEachBefore(picture, [&](const NavPictureBase& earlier) {
        const auto* p = dynamic_cast<const NavPictureMpeg*>(&earlier);
        if (p != nullptr && (p->picture_coding_type == SPL_VES::VESPictureHdr::kPictureI ||
                             p->picture_coding_type == SPL_VES::VESPictureHdr::kPictureP)) {
            ++references;
        }
        return references < 2;
    });
    return references < 2;
}

bool NavGopH264::DependsOnPreviousGop(const NavPictureBase& picture) const {
    const auto* h264 = dynamic_cast<const NavPictureH264*>(&picture);
    if (h264 == nullptr || !h264->IsSliceTypeB()) {
        return false;
    }
    bool idr = false;
    int references = 0;
    // An IDR picture settles it even with one reference, since nothing after it in decode order
    // refers to pictures before it: in I B the B depends, in IDR B it does not.
    ForEachBefore(picture, [&](const NavPictureBase& earlier) {
        const auto* p = dynamic_cast<const NavPictureH264*>(&earlier);
        if (p != nullptr) {
            idr = idr || p->IsIdr();
            if (p->IsSliceTypeI() || p->IsSliceTypeP()) {
                ++references;
            }
        }
        return !idr && references < 2;
    });
    return !idr && references < 2;
}

}  // namespace DMX
