/*
 * Records bare packets, keyed by packet position; Record drops a failed allocation.
 */
#include "analysis/NavScanerPES.h"

namespace DMX {

void NavScanerPES::OnPESHeader(int64_t packetPosition, int64_t time) {
    Record(packetPosition, new (std::nothrow) NavCollectionUnit(packetPosition, NavUnit_PESPacket, time));
}

}  // namespace DMX
