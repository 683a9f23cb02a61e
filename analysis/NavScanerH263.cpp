/*
 * Passes H.263 picture headers to RecordHeader, the one unit kind recorded here, with the packet's
 * time.
 */
#include "analysis/NavScanerH263.h"

#include "analysis/NavCollectionUnitHeaders.h"

namespace DMX {

void NavScanerH263::OnH263Picture(int64_t position, int64_t packetPosition, const SPL_H263::H263HdrPicture* header, int64_t time) {
    RecordHeader(position, packetPosition, NavUnit_H263Picture, header, time);
}

}  // namespace DMX
