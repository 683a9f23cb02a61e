/*
 * Passes MPEG audio, AC-3 and AAC frame headers to RecordHeader, each under its own unit kind. The
 * callbacks do receive a packet time but drop it and pass kNone, so no time can be read back from
 * these units.
 */
#include "analysis/NavScanerAudio.h"

#include "analysis/NavCollectionUnitHeaders.h"

namespace DMX {

void NavScanerAudio::OnAESHdr(int64_t position, int64_t packetPosition, const SPL_AES::AESHdr* header, int64_t /*time*/) {
    RecordHeader(position, packetPosition, NavUnit_AESHdr, header, kNone);
}

void NavScanerAudio::OnAC3Hdr(int64_t position, int64_t packetPosition, const SPL_AC3::AC3Hdr* header, int64_t /*time*/) {
    RecordHeader(position, packetPosition, NavUnit_AC3Hdr, header, kNone);
}

void NavScanerAudio::OnAACHdr(int64_t position, int64_t packetPosition, const SPL_AAC::AACHdr* header, int64_t /*time*/) {
    RecordHeader(position, packetPosition, NavUnit_AACHdr, header, kNone);
}

}  // namespace DMX
