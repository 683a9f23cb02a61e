/*
 * Passes AVS slice headers to RecordHeader as units of one kind, each keeping its packet's time.
 */
#include "analysis/NavScanerAVS.h"

#include "analysis/NavCollectionUnitHeaders.h"

namespace DMX {

void NavScanerAVS::OnAVSSlice(int64_t position, int64_t packetPosition, const SPL_AVS::AVSHdrSlice* header, int64_t time) {
    RecordHeader(position, packetPosition, NavUnit_AVSSlice, header, time);
}

}  // namespace DMX
