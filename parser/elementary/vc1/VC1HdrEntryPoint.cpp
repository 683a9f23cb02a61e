/*
 * Reads a VC-1 entry-point header in stream order, once the start code matches and the sequence
 * layer is valid. That layer decides how many HRD_FULL bytes there are; flags read on the way
 * decide the other optional fields. Fields are stored as they are read, so after a failure some
 * may already be new, and the valid flag is what marks a complete header.
 */
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"

#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/vc1/VC1StartCode.h"
#include "parser/framework/BitstreamReader.h"

#include <algorithm>

namespace SPL_VC1 {

namespace {

uint8_t Bits(SPL::BitstreamReader& reader, uint32_t n) { return static_cast<uint8_t>(reader.ReadBits(n)); }

}  // namespace

bool VC1HdrEntryPoint::Parse(const uint8_t*, int32_t) {
    Reset();
    return false;
}

bool VC1HdrEntryPoint::ParseWithSequenceLayer(const uint8_t* data, int32_t size, const VC1HdrSequenceLayer& sequence) {
    Reset();
    if (!IsStartCodeOf(data, size, kEntryPointStartCode) || !sequence.IsValid()) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + kStartCodeSize, size - kStartCodeSize);
    BROKEN_LINK = Bits(reader, 1);
    CLOSED_ENTRY = Bits(reader, 1);
    PANSCAN_FLAG = Bits(reader, 1);
    REFDIST_FLAG = Bits(reader, 1);
    LOOPFILTER = Bits(reader, 1);
    FASTUVMC = Bits(reader, 1);
    EXTENDED_MV = Bits(reader, 1);
    DQUANT = Bits(reader, 2);
    VSTRANSFORM = Bits(reader, 1);
    OVERLAP = Bits(reader, 1);
    QUANTIZER = Bits(reader, 2);
    if (sequence.HRD_PARAM_FLAG != 0) {
        // A parsed sequence layer holds at most 31 here, from a 5-bit field; the clamp keeps n
        // inside HRD_FULL whatever the count.
        const uint32_t buckets = std::min<uint32_t>(sequence.HRD_NUM_LEAKY_BUCKETS, kMaxLeakyBuckets);
        for (uint32_t n = 0; n < buckets; ++n) {
            HRD_FULL[n] = Bits(reader, 8);
        }
    }
    CODED_SIZE_FLAG = Bits(reader, 1);
    if (CODED_SIZE_FLAG != 0) {
        CODED_WIDTH = static_cast<uint16_t>(reader.ReadBits(12));
        CODED_HEIGHT = static_cast<uint16_t>(reader.ReadBits(12));
    }
    if (EXTENDED_MV != 0) {
        EXTENDED_DMV = Bits(reader, 1);
    }
    RANGE_MAPY_FLAG = Bits(reader, 1);
    if (RANGE_MAPY_FLAG != 0) {
        RANGE_MAPY = Bits(reader, 3);
    }
    RANGE_MAPUV_FLAG = Bits(reader, 1);
    if (RANGE_MAPUV_FLAG != 0) {
        RANGE_MAPUV = Bits(reader, 3);
    }
    // One check covers all the reads above. The shortest header takes 16 bits behind the start
    // code; a coded size adds 24.
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_VC1
