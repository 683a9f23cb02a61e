#pragma once
// Kinds of the header units a stream's collection records. Picture-level
// units carry the timestamp of the packet that held them; the others none.

#include <cstdint>

namespace DMX {

enum NavCollectionUnitKind : uint32_t {
    NavUnit_RangeMarker = 1,            // end of a scanned byte range (no header)
    NavUnit_AnyPicture = 2,             // query value only: kinds 5, 13, 17, 19 and 21
    NavUnit_PESPacket = 3,              // PES, system or PVA packet of the stream
    NavUnit_VESPictureHdr = 5,
    NavUnit_VESPictureCodingExt = 6,
    NavUnit_VESSeqHdr = 7,
    NavUnit_VESSeqExt = 8,
    NavUnit_VESGop = 9,
    NavUnit_H264SeqParSet = 10,
    NavUnit_H264PictParSet = 11,
    NavUnit_H264SEI = 12,
    NavUnit_H264Slice = 13,
    NavUnit_H264AccessUD = 14,
    NavUnit_MPEG4VidObj = 15,
    NavUnit_MPEG4VidObjLayer = 16,
    NavUnit_MPEG4VidObjPlane = 17,
    NavUnit_MPEG4VisObjSeqStart = 18,
    NavUnit_H263Picture = 19,
    NavUnit_VC1EntryPoint = 20,
    NavUnit_VC1PictureLayer = 21,
    NavUnit_VC1SequenceLayer = 22,
    NavUnit_AESHdr = 23,
    NavUnit_AC3Hdr = 24,
    NavUnit_AACHdr = 25,
    NavUnit_AVSSlice = 26,
};

// Whether a unit of this kind is a picture for the any-picture query. AVS
// slices are not among them.
inline bool IsNavPictureKind(uint32_t kind) {
    return kind == NavUnit_VESPictureHdr || kind == NavUnit_H264Slice || kind == NavUnit_MPEG4VidObjPlane ||
           kind == NavUnit_H263Picture || kind == NavUnit_VC1PictureLayer;
}

}  // namespace DMX
