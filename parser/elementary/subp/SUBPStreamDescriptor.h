#pragma once
// Describes a DVD subpicture substream or a DVB subtitle stream. Such a
// stream is recognised from its stream or substream id alone, so the
// descriptor is detected from construction on; it also follows the units
// of the stream by the first words of their packets.

#include <cstdint>

#include "parser/framework/BaseStreamDetector.h"

namespace SPL_SUBP {

class SUBPStreamDescriptor : public SPL::BaseStreamDetector {
public:
    // A unit start carries the substream id and the two unit words.
    static constexpr uint32_t kUnitStartBytes = 5;

    SUBPStreamDescriptor();
    // Copies the base part only: the unit words and the count belong to the
    // stream being followed, not to its description.
    SUBPStreamDescriptor(const SUBPStreamDescriptor& other);
    SUBPStreamDescriptor& operator=(const SUBPStreamDescriptor& other);
    ~SUBPStreamDescriptor() override = default;

    // Forgets the bytes counted; the data copy and the detected flag stay.
    void Reset() override;

    // One packet's payload, from the substream id on. A unit start takes the
    // words at payload bytes 1-2 and 3-4 (as the bytes stand) and restarts
    // the count; it needs those 5 bytes, else nothing changes and the result
    // is false. Every accepted piece adds its size to the count. A piece
    // that is not a unit start is refused (false) until a unit has started.
    bool AddPacket(const uint8_t* data, uint32_t size, bool unitStart);

    uint16_t GetFirstUnitWord() const { return firstUnitWord; }
    uint16_t GetSecondUnitWord() const { return secondUnitWord; }
    uint32_t GetAccumulatedBytes() const { return accumulatedBytes; }

private:
    uint16_t firstUnitWord = 0;
    uint16_t secondUnitWord = 0;
    uint32_t accumulatedBytes = 0;
};

}  // namespace SPL_SUBP
