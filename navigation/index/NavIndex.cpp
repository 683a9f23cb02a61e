/*
 * Wraps the host's index object behind reference-counted records and an interpolation search.
 * Setting an index stores the object and the entry count first, because the reads of duration,
 * last number and stream that follow go through the same entry accessor as later callers. That
 * accessor turns one host entry into a record, or into an absent record on failure. Both searches
 * share one template that differs in the key it compares, and it uses the last number and count to
 * bound its bracket.
 */
#include "navigation/index/NavIndex.h"

#include "platform/WideString.h"

#include <algorithm>
#include <utility>

namespace DMX {

namespace {

uint32_t PictureTypeOf(BSTR text) {
    // Null text and text that matches no name both give NavIndexPicture_None, so an odd type does
    // not make the entry unreadable.
    if (text == nullptr) {
        return NavIndexPicture_None;
    }
    const std::pair<const char*, uint32_t> kTypes[] = {
        {"I", NavIndexPicture_I}, {"P", NavIndexPicture_P}, {"B", NavIndexPicture_B}, {"IDR", NavIndexPicture_IDR}};
    for (const auto& [name, type] : kTypes) {
        if (Platform::WStrICmp(text, Platform::WideFromUtf8(name).c_str()) == 0) {
            return type;
        }
    }
    return NavIndexPicture_None;
}

int64_t Join(uint32_t high, uint32_t low) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298.
    return static_cast<int64_t>((uint64_t{high} << 32) | low);
}

}  // namespace

NavIndexRecord::NavIndexRecord(const NavIndexRecord& other)
    : index(other.index), time(other.time), number(other.number), position(other.position),
      pictureType(other.pictureType), entry(other.entry) {
    if (entry != nullptr) {
        entry->AddRef();
    }
}

NavIndexRecord& NavIndexRecord::operator=(const NavIndexRecord& other) {
    if (this != &other) {
        // The new reference is taken before the old one is dropped: when both records hold the
        // same entry, releasing first could destroy it.
        if (other.entry != nullptr) {
            other.entry->AddRef();
        }
        if (entry != nullptr) {
            entry->Release();
        }
        index = other.index;
        time = other.time;
        number = other.number;
        position = other.position;
        pictureType = other.pictureType;
        entry = other.entry;
    }
    return *this;
}

NavIndexRecord::~NavIndexRecord() {
    if (entry != nullptr) {
        entry->Release();
    }
}

void NavIndexRecord::Hold(IHostIndexEntry* object) {
    if (entry != nullptr) {
        entry->Release();
    }
    // No AddRef here, so a caller that keeps using the object needs a reference of its own.
    entry = object;
}

NavIndex::~NavIndex() {
    Release();
}

void NavIndex::Release() {
    if (object_ != nullptr) {
        object_->Release();
        object_ = nullptr;
    }
}

// References change owner without any AddRef or Release, so the host is not called here; the old
// object is released when other is released or destroyed.
void NavIndex::Swap(NavIndex& other) {
    std::swap(streamId_, other.streamId_);
    std::swap(object_, other.object_);
    std::swap(duration_, other.duration_);
    std::swap(lastNumber_, other.lastNumber_);
    std::swap(count_, other.count_);
}

bool NavIndex::SetIndex(IUnknown* object) {
    Release();
    if (object == nullptr) {
        return true;
    }
    // The host's object is declared with the index table; no IID is asked.
    object_ = static_cast<IHostIndex*>(object);
    object_->AddRef();
    uint32_t count = 0;
    object_->GetEntryCount(&count);
    count_ = count;

    // The last entry need not carry the highest number. The walk checks it and up to nine entries
    // before it: with numbers ending 97, 100, 98, 99, it settles on 100 and takes that entry's
    // time as the duration. An unreadable last entry leaves both at 0.
    NavIndexRecord record = count_ == 0 ? NavIndexRecord() : GetEntry(count_ - 1);
    duration_ = record.time;
    lastNumber_ = record.number;
    for (int step = 0; step < 10 && record.Exists(); ++step) {
        if (record.number > lastNumber_) {
            lastNumber_ = record.number;
            duration_ = record.time;
        }
        record = record.index == 0 ? NavIndexRecord() : GetEntry(record.index - 1);
    }

    SPL::StreamIdentifier id;
    uint32_t has = 0;
    uint32_t value = 0;
    if (FAILED(object_->HasPID(&has))) {
        return false;
    }
    if (has != 0) {
        if (FAILED(object_->GetPID(&value))) {
            return false;
        }
        id.pid = value;
        id.pidMode = 1;
    }
    // Cleared before each query, so a call that succeeds without writing its result counts as "not
    // present" and the field keeps its default.
    has = 0;
    if (FAILED(object_->HasProgram(&has))) {
        return false;
    }
    if (has != 0) {
        value = 0;
        if (FAILED(object_->GetProgram(&value))) {
            return false;
        }
        id.program = value;
    }
    has = 0;
    if (FAILED(object_->HasStreamId(&has))) {
        return false;
    }
    if (has != 0) {
        value = 0;
        if (FAILED(object_->GetStreamId(&value))) {
            return false;
        }
        id.streamId = static_cast<uint8_t>(value);
    }
    // Stored after all identifier calls have succeeded; an earlier return keeps the previous
    // stream, although count and duration are already the new object's.
    streamId_ = id;
    return true;
}

NavIndexRecord NavIndex::GetEntry(uint32_t index) const {
    NavIndexRecord record;
    if (object_ == nullptr || index >= count_) {
        return record;
    }
    IHostIndexEntry* entry = nullptr;
    if (FAILED(object_->GetEntry(index, &entry)) || entry == nullptr) {
        if (entry != nullptr) {
            entry->Release();
        }
        return record;
    }
    uint32_t timeHigh = 0;
    uint32_t timeLow = 0;
    uint32_t number = 0;
    uint32_t positionHigh = 0;
    uint32_t positionLow = 0;
    BSTR type = nullptr;
    // The calls stop at the first failure. The type text is freed and the entry released on that
    // path too, since the record has not taken the entry over yet.
    const bool read = SUCCEEDED(entry->GetTime(&timeHigh, &timeLow)) && SUCCEEDED(entry->GetNumber(&number)) &&
                      SUCCEEDED(entry->GetPosition(&positionHigh, &positionLow)) &&
                      SUCCEEDED(entry->GetPictureType(&type));
    const uint32_t pictureType = PictureTypeOf(type);
    if (type != nullptr) {
        SysFreeString(type);
    }
    if (!read) {
        entry->Release();
        return record;
    }
    record.index = index;
    record.time = Join(timeHigh, timeLow);
    record.number = number;
    record.position = Join(positionHigh, positionLow);
    record.pictureType = pictureType;
    record.Hold(entry);
    return record;
}

template <typename KeyOf>
NavIndexRecord NavIndex::Find(int64_t target, int64_t highKey, KeyOf keyOf) const {
    // Numbers past the count would only ever find absent records.
    const int64_t top = std::min<int64_t>(static_cast<int64_t>(lastNumber_) - 1, int64_t{count_} - 1);
    if (top <= 0) {
        return NavIndexRecord();
    }
    int64_t lowIndex = 0;
    int64_t lowKey = 0;
    int64_t highIndex = top;
    NavIndexRecord record;
    int64_t previousGuess = 0;
    // Every step narrows the bracket or repeats a guess; the bound only
    // guards against a host whose entries contradict each other.
    for (uint32_t step = 0; step <= count_; ++step) {
        int64_t guess = lowIndex;
        // Equal keys would divide by zero, so the guess stays at the low end. With entries 10
        // apart, top 99, highKey 1000 and target 500, the first guess is 99 * 500 / 1000 = 49. The
        // 128-bit product cannot overflow, and the clamp keeps the guess inside the bracket when
        // the target lies outside its keys.
        if (highKey != lowKey) {
            const __int128 span = static_cast<__int128>(highIndex) - lowIndex;
            const __int128 offset = static_cast<__int128>(target) - lowKey;
            const __int128 keys = static_cast<__int128>(highKey) - lowKey;
            guess = static_cast<int64_t>(std::clamp<__int128>(lowIndex + span * offset / keys, lowIndex, highIndex));
        }
        record = GetEntry(static_cast<uint32_t>(guess));
        if (record.Exists()) {
            const NavIndexRecord next = GetEntry(static_cast<uint32_t>(guess + 1));
            if (!next.Exists()) {
                return record;
            }
            const int64_t key = keyOf(record);
            if (key > target) {
                highIndex = guess;
                highKey = key;
            } else if (target <= keyOf(next) || key == target) {
                return record;
            } else {
                lowIndex = guess;
                lowKey = key;
            }
        } else if (--highIndex < lowIndex) {
            return record;
        }
        // Division truncates, so a guess can land on the same entry again; the search then settles
        // for what it last read, which may be absent.
        if (guess == previousGuess) {
            return record;
        }
        previousGuess = guess;
    }
    return record;
}

NavIndexRecord NavIndex::FindByTime(int64_t t) const {
    // The inner max keeps the clamp's bounds in order when the duration is negative.
    t = std::clamp<int64_t>(t, 0, std::max<int64_t>(duration_, 0));
    return Find(t, duration_, [](const NavIndexRecord& r) { return r.time; });
}

NavIndexRecord NavIndex::FindByNumber(uint64_t n) const {
    // Limiting n while still unsigned keeps a huge value from turning negative in the cast.
    const int64_t target = static_cast<int64_t>(std::min(n, lastNumber_));
    return Find(target, static_cast<int64_t>(lastNumber_), [](const NavIndexRecord& r) { return int64_t{r.number}; });
}

}  // namespace DMX
