#pragma once
// Test-side header recording for the collector tests (the seek tests record
// through the navigation parser): runs the parser library's header records over a bare video elementary
// stream (or the video of a multiplex) and hands each header to the codec's
// real scanner, in one parse pass over the whole file (Reset, BeginRange,
// the headers, EndRange); for a bare stream each header's packet is the
// header itself and nothing carries a timestamp. Then cuts the recorded
// units into groups of pictures at the intra pictures, each group's units
// starting at the sequence-level headers before its first picture.

#include "analysis/NavCollection.h"
#include "navigation/NavParserNotify.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VideoUnitFeed {

enum class Codec { Mpeg, H264, H263, MPEG4 };

// Owns its units.
struct Units : DMX::NavCollection {
    ~Units() override { Clear(); }
};

// A group's units, borrowed from the recorded collection, and the decode
// index (over the whole stream) of its first picture.
struct Group {
    std::unique_ptr<DMX::NavCollection> units = std::make_unique<DMX::NavCollection>();
    int firstPicture = 0;
};

void Record(const std::vector<uint8_t>& bytes, Codec codec, Units& units);
// The same over the first video stream (stream_id 0xE0 to 0xEF) of a
// program stream, an MPEG-1 system stream or a 188-byte transport stream: each unit keyed by the file
// position of its start code, its packet the PES packet holding that (a
// transport stream's: the transport packet that starts it); the first
// timed header (picture, slice, plane) that starts in a PES packet carries
// the packet's PTS.
void RecordMultiplexed(const std::vector<uint8_t>& bytes, bool transport, Codec codec, Units& units);
std::vector<Group> CutAtIntraPictures(Units& units);

}  // namespace VideoUnitFeed
