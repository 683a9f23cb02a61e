/*
 * Passes MPEG-4 visual headers, from the sequence start down to the plane, to RecordHeader, each
 * under its own unit kind so that they can be told apart later.
 */
#include "analysis/NavScanerMPEG4.h"

#include "analysis/NavCollectionUnitHeaders.h"

namespace DMX {

void NavScanerMPEG4::OnMPEG4VisObjSeqStart(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVisObjSeqStart* header) {
    RecordHeader(position, packetPosition, NavUnit_MPEG4VisObjSeqStart, header, kNone);
}

void NavScanerMPEG4::OnMPEG4VidObj(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObj* header) {
    RecordHeader(position, packetPosition, NavUnit_MPEG4VidObj, header, kNone);
}

void NavScanerMPEG4::OnMPEG4VidObjLayer(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjLayer* header) {
    RecordHeader(position, packetPosition, NavUnit_MPEG4VidObjLayer, header, kNone);
}

// The plane is the one header here whose callback receives a packet time; the three higher levels
// are recorded with kNone.
void NavScanerMPEG4::OnMPEG4VidObjPlane(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjPlane* header, int64_t time) {
    RecordHeader(position, packetPosition, NavUnit_MPEG4VidObjPlane, header, time);
}

}  // namespace DMX
