#pragma once
// One group of pictures as a seek rebuilds it: its pictures in decode order
// (the group owns them) and, beside that, by display key (display order);
// the display times it lays out from the pictures' durations; and the
// answers a seek needs: the picture shown at a time, the first and last
// shown, whether a picture needs the group before it.
//
// The calculator that builds a group sets its positions; a header collector
// resets the group and adds its pictures; ComputeTimes or SetCodedTimes then
// put the pictures on a time line. Times and positions are in 100 ns and
// bytes, none (TimeLine::kNone) when unknown. Not thread-safe: a group is
// used by one seek at a time.
//
// One kind per codec; the kind decides DependsOnPreviousGop and adds what
// its collector needs.

#include "analysis/NavPictureBase.h"
#include "navigation/PictureGroup.h"

#include <cstdint>
#include <memory>

namespace DMX {

class NavGopBase {
public:
    NavGopBase() = default;
    // A copy holds clones of the other group's pictures.
    NavGopBase(const NavGopBase& other);
    NavGopBase& operator=(const NavGopBase& other);
    virtual ~NavGopBase() = default;

    // Takes the picture. When a picture with the same display key is already
    // in the group (the second field of a frame, say) the new one is freed
    // and nothing changes. Null adds nothing.
    void AddPicture(std::unique_ptr<NavPictureBase> picture);

    // Whether picture, one of this group's, cannot be decoded without the
    // group before it. Looks only at the pictures before it in decode order.
    // False for a picture of another codec's kind.
    virtual bool DependsOnPreviousGop(const NavPictureBase& picture) const;

    int32_t GetPictureCount() const { return pictures_.Count(); }
    // In decode order; null when index is negative or not below the count.
    NavPictureBase* GetPicture(int32_t index) const { return pictures_.At(index); }
    NavPictureBase* FindByKey(int32_t key) const { return pictures_.Find(key); }
    // The picture with the smallest key, when that key is at most 65,535.
    NavPictureBase* GetFirstDisplayed() const;
    // The picture with the largest key, when that key is at least -65,535.
    NavPictureBase* GetLastDisplayed() const;

    // Smallest and largest key added since the last Reset.
    int32_t GetMinKey() const { return pictures_.MinKey(); }
    int32_t GetMaxKey() const { return pictures_.MaxKey(); }

    int64_t GetStartPosition() const { return startPosition_; }
    void SetStartPosition(int64_t position) { startPosition_ = position; }
    // Where the group's first unit itself lies (inside the packet at the
    // start position, which may still hold the group before's last
    // pictures); none when unknown.
    int64_t GetStartUnitPosition() const { return startUnitPosition_; }
    void SetStartUnitPosition(int64_t position) { startUnitPosition_ = position; }
    int64_t GetEndPosition() const { return endPosition_; }
    void SetEndPosition(int64_t position) { endPosition_ = position; }
    // Where the group's first picture unit lies: it names the group (a
    // packet can start several groups, and walks from different units may
    // take different headers for its first unit); none when unknown.
    int64_t GetFirstPictureUnitPosition() const { return firstPictureUnitPosition_; }
    void SetFirstPictureUnitPosition(int64_t position) { firstPictureUnitPosition_ = position; }
    // Where the unit after the group itself lies (inside the packet at the end
    // position, which may still hold the group's last bytes); none when the
    // group runs to the end of the collection.
    int64_t GetEndUnitPosition() const { return endUnitPosition_; }
    void SetEndUnitPosition(int64_t position) { endUnitPosition_ = position; }
    // The display time of the first picture shown and the time after the
    // last one, as the last ComputeTimes set them.
    void GetTimes(int64_t& firstTime, int64_t& endTime) const;

    // Frees every picture; keys, positions and times stay.
    void Clear();
    // Clear, and positions and times to none, keys to 0.
    void Reset();
    // Makes this group a copy of other (clones its pictures); nothing
    // happens when other is this group.
    void Assign(const NavGopBase& other);

    // Puts the coded times on one time line in display order: the first
    // picture whose key is at least key gets time, each later one the time
    // after its predecessor, each earlier one its successor's time less its
    // own duration. With no key that high every picture lies before time.
    void SetCodedTimes(int32_t key, int64_t time);
    // Lays out the display times in the same way from the first picture
    // shown at time; with time none, from the first picture shown that has a
    // time and no no-reference flag, keeping its time (nothing changes when
    // there is none). Then sets the group's first and end time.
    void ComputeTimes(int64_t time);
    // The picture shown at t, counting the last sixth of each picture's
    // display span to the picture after it (the last picture keeps its own);
    // pictures without a time are passed over. Null when none holds t, or t
    // is none.
    NavPictureBase* FindPictureAtTime(int64_t t) const;

protected:
    // Pictures before picture in decode order (all of them when picture is
    // not in the group), first first, until visit returns false.
    template <typename Visit>
    void ForEachBefore(const NavPictureBase& picture, Visit visit) const {
        for (const auto& p : pictures_.Decode()) {
            if (p.get() == &picture || !visit(*p)) {
                return;
            }
        }
    }

    // Durations from coded times. In display order each picture starts at
    // its coded time, or, without one, where the picture before it ends; a
    // picture followed by one with a coded time lasts until that time. A
    // start not known (before the first coded time) or a difference that is
    // not positive or does not fit 32 bits leaves the duration as it was.
    void DeriveDurationsFromCodedTimes();

private:
    struct KeyOf {
        int32_t operator()(const NavPictureBase& picture) const { return picture.GetKey(); }
    };

    PictureGroup<NavPictureBase, KeyOf> pictures_;
    int64_t startPosition_ = TimeLine::kNone;
    int64_t startUnitPosition_ = TimeLine::kNone;
    int64_t endPosition_ = TimeLine::kNone;
    int64_t firstPictureUnitPosition_ = TimeLine::kNone;
    int64_t endUnitPosition_ = TimeLine::kNone;
    int64_t firstTime_ = TimeLine::kNone;
    int64_t endTime_ = TimeLine::kNone;
};

// MPEG-1/2 video.
class NavGopMpeg : public NavGopBase {
public:
    // A B picture with fewer than two I or P pictures before it.
    bool DependsOnPreviousGop(const NavPictureBase& picture) const override;

    // Written by the MPEG collector from the group-of-pictures header.
    uint8_t closedGop = 0;
    uint8_t brokenLink = 0;
    // The time of the group's time code, and that plus the durations of the
    // pictures added so far.
    int64_t gopTime = TimeLine::kNone;
    int64_t runningTime = TimeLine::kNone;
};

// H.264.
class NavGopH264 : public NavGopBase {
public:
    // A B picture with no IDR picture and fewer than two pictures with I, SI,
    // P or SP slices before it.
    bool DependsOnPreviousGop(const NavPictureBase& picture) const override;
    // Called once the group is complete.
    void DeriveDurations() { DeriveDurationsFromCodedTimes(); }
};

// MPEG-4 Part 2 video.
class NavGopMPEG4 : public NavGopBase {
public:
    // Called once the group is complete.
    void DeriveDurations() { DeriveDurationsFromCodedTimes(); }
};

class NavGopVC1 : public NavGopBase {};
class NavGopH263 : public NavGopBase {};
class NavGopAVS : public NavGopBase {};

}  // namespace DMX
