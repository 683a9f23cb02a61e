#pragma once
// One index entry: a picture (video) or frame (audio) of a stream with its
// time, the timestamp of the packet that carried it, its number, the byte
// position where reading must start to reach it, its picture type and how
// many entries back decoding must start.

#include "navigation/TimeLine.h"

#include <cstdint>

namespace DMX {

class IDXStreamBase;

// Picture type of an entry.
enum IDXPictureType : uint32_t {
    IDXPictureType_None = 0,  // audio, or unclassified
    IDXPictureType_I = 1,
    IDXPictureType_P = 2,
    IDXPictureType_B = 3,
    IDXPictureType_IDR = 4,
};

// What a reader of an index sees of an entry.
class IDXIndexEntry {
public:
    virtual ~IDXIndexEntry() = default;
    virtual uint32_t GetNumber() const = 0;
    virtual int64_t GetTime() const = 0;
    virtual int64_t GetPosition() const = 0;
    virtual uint32_t GetDistance() const = 0;
};

class UnitEntry : public IDXIndexEntry {
public:
    UnitEntry() = default;
    UnitEntry(int64_t time, int64_t timestamp, uint32_t number, int64_t position, uint32_t pictureType = 0)
        : time(time), timestamp(timestamp), number(number), position(position), pictureType(pictureType) {}
    UnitEntry(const UnitEntry&) = default;
    UnitEntry& operator=(const UnitEntry&) = default;

    uint32_t GetNumber() const override { return number; }
    int64_t GetTime() const override { return time; }
    int64_t GetPosition() const override { return position; }
    uint32_t GetDistance() const override { return distance; }

    // 100 ns on the stream's time line.
    int64_t time = TimeLine::kNone;
    // The carrying packet's timestamp (100 ns), none when it had none; only
    // the alignment of the streams reads it.
    int64_t timestamp = TimeLine::kNone;
    // Audio: frame ordinal from 0; video: display-order number from 0.
    uint32_t number = 0;
    int64_t position = -1;
    uint32_t pictureType = IDXPictureType_None;
    // Entries to step back to where decoding must start (0: random access).
    uint32_t distance = 0;
    // The builder holding the entry; set only while the streams are aligned.
    IDXStreamBase* owner = nullptr;
};

}  // namespace DMX
