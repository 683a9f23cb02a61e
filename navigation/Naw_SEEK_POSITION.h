#pragma once
// One picture's byte position and time (100 ns; the last known time carried
// forward for a picture without one): the element of the seek-position
// lists that the calculators fill and the video first-sample gates consume.

#include <cstdint>

namespace DMX {

class Naw_SEEK_POSITION {
public:
    // The time of a picture that is decoded but not shown.
    static constexpr int64_t kHidden = -1'000'000'000;

    Naw_SEEK_POSITION(int64_t position, int64_t time) : time(time), position(position) {}
    Naw_SEEK_POSITION(const Naw_SEEK_POSITION&) = default;
    Naw_SEEK_POSITION& operator=(const Naw_SEEK_POSITION&) = default;
    virtual ~Naw_SEEK_POSITION() = default;

    int64_t time;
    int64_t position;
};

}  // namespace DMX
