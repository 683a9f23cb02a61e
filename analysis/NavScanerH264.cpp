/*
 * Passes the H.264 headers a seek needs to RecordHeader, each under its own unit kind, with a time
 * for slices only and kNone for parameter sets, SEI and delimiters, whose callbacks receive none.
 */
#include "analysis/NavScanerH264.h"

#include "analysis/NavCollectionUnitHeaders.h"

namespace DMX {

void NavScanerH264::OnH264SeqParSet(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSeqParSet* header) {
    RecordHeader(position, packetPosition, NavUnit_H264SeqParSet, header, kNone);
}

void NavScanerH264::OnH264PictParSet(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrPictParSet* header) {
    RecordHeader(position, packetPosition, NavUnit_H264PictParSet, header, kNone);
}

void NavScanerH264::OnH264SEI(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSEI* header) {
    RecordHeader(position, packetPosition, NavUnit_H264SEI, header, kNone);
}

void NavScanerH264::OnH264AccessUD(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrAccessUD* header) {
    RecordHeader(position, packetPosition, NavUnit_H264AccessUD, header, kNone);
}

// Nothing here tells a picture's first slice from its later ones: four reported slices make four
// RecordHeader calls, each with the time given.
void NavScanerH264::OnH264Slice(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSlice* header, int64_t time) {
    RecordHeader(position, packetPosition, NavUnit_H264Slice, header, time);
}

}  // namespace DMX
