#pragma once
// Test-side stand-in for the video scanners until they exist: runs the
// parser library's header records over a bare video elementary stream and
// records the units they describe (positions; for a bare stream each unit's
// packet is the unit itself, and nothing carries a timestamp), then cuts the
// recorded units into groups of pictures at the intra pictures, each group's
// units starting at the sequence-level headers before its first picture.

#include "analysis/NavCollection.h"
#include "navigation/NavParserNotify.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VideoUnitFeed {

enum class Codec { Mpeg, H264, H263 };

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
// program stream or a 188-byte transport stream: each unit keyed by the file
// position of its start code, its packet the PES packet holding that (a
// transport stream's: the transport packet that starts it); the first
// picture that starts in a PES packet carries the packet's PTS.
void RecordMultiplexed(const std::vector<uint8_t>& bytes, bool transport, Codec codec, Units& units);
std::vector<Group> CutAtIntraPictures(Units& units);
// Tells a navigation subscriber (a scanner) of one such unit at position, as
// the navigation parser does: header, packet position, packet time.
void Announce(DMX::NavParserNotify& subscriber, int64_t position, const DMX::NavCollectionUnit& unit);

}  // namespace VideoUnitFeed
