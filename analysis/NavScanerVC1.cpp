/*
 * Passes VC-1 sequence layers, entry points and picture layers to RecordHeader, each under its own
 * unit kind.
 */
#include "analysis/NavScanerVC1.h"

#include "analysis/NavCollectionUnitHeaders.h"

namespace DMX {

void NavScanerVC1::OnVC1EntryPoint(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrEntryPoint* header) {
    RecordHeader(position, packetPosition, NavUnit_VC1EntryPoint, header, kNone);
}

// Only pictures carry the packet's time; sequence layers and entry points are recorded with kNone
// because their callbacks receive none.
void NavScanerVC1::OnVC1PictureLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrPictureLayer* header, int64_t time) {
    RecordHeader(position, packetPosition, NavUnit_VC1PictureLayer, header, time);
}

void NavScanerVC1::OnVC1SequenceLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrSequenceLayer* header) {
    RecordHeader(position, packetPosition, NavUnit_VC1SequenceLayer, header, kNone);
}

}  // namespace DMX
