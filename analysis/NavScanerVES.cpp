/*
 * Passes MPEG-1/2 video headers to RecordHeader, each under its own unit kind; an MPEG-1 stream
 * has no extensions, so it yields only sequence, group and picture headers.
 */
#include "analysis/NavScanerVES.h"

#include "analysis/NavCollectionUnitHeaders.h"

namespace DMX {

void NavScanerVES::OnVESSeqHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqHdr* header) {
    RecordHeader(position, packetPosition, NavUnit_VESSeqHdr, header, kNone);
}

void NavScanerVES::OnVESSeqExt(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqExt* header) {
    RecordHeader(position, packetPosition, NavUnit_VESSeqExt, header, kNone);
}

void NavScanerVES::OnVESGop(int64_t position, int64_t packetPosition, const SPL_VES::VESGop* header) {
    RecordHeader(position, packetPosition, NavUnit_VESGop, header, kNone);
}

void NavScanerVES::OnVESPictureHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESPictureHdr* header, int64_t time) {
    RecordHeader(position, packetPosition, NavUnit_VESPictureHdr, header, time);
}

// The extension follows its picture header in the stream but is recorded as a separate unit with
// kNone; the packet's time is on the picture header's unit.
void NavScanerVES::OnVESPictureCodingExt(int64_t position, int64_t packetPosition, const SPL_VES::VESPictureCodingExt* header) {
    RecordHeader(position, packetPosition, NavUnit_VESPictureCodingExt, header, kNone);
}

}  // namespace DMX
