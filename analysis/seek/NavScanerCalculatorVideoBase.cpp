/*
 * Decides whether two picture units belong to one picture, and instantiates the video seek
 * calculator templates for each codec's group type, so that their member code is generated here.
 */
#include "analysis/seek/NavScanerCalculatorVideoBase.h"

#include "analysis/NavCollectionUnitHeaders.h"
#include "analysis/seek/NavScanerCalculatorVideoBaseSpecial.h"

namespace DMX {

namespace {

template <class H>
const H* HeaderOf(const NavCollectionUnit& unit) {
    // The kind field and the object's real type are separate, so the cast is checked; a mismatch
    // yields null, which NavContinuesPicture treats as a new picture.
    const auto* u = dynamic_cast<const NavCollectionUnitTemplate<H>*>(&unit);
    return u != nullptr ? &u->header : nullptr;
}

}  // namespace

bool NavContinuesPicture(const NavCollectionUnit& earlier, const NavCollectionUnit& later) {
    if (earlier.kind == NavUnit_VESPictureHdr && later.kind == NavUnit_VESPictureHdr) {
        const auto* a = HeaderOf<SPL_VES::VESPictureHdr>(earlier);
        const auto* b = HeaderOf<SPL_VES::VESPictureHdr>(later);
        return a != nullptr && b != nullptr && a->temporal_reference == b->temporal_reference;
    }
    if (later.kind == NavUnit_H264Slice) {
        const auto* b = HeaderOf<SPL_H264::H264HdrSlice>(later);
        // A slice starting at macroblock 0 opens a picture. First macroblocks 0, 120, 0 therefore
        // make two pictures, the second slice continuing the first.
        return earlier.kind == NavUnit_H264Slice && b != nullptr && b->first_mb_in_slice != 0;
    }
    return false;
}

// One instance per group-of-pictures kind; the outside-lookup variant for
// the codecs whose records hand it out.
template class NavScanerCalculatorVideoBase<NavGopMpeg>;
template class NavScanerCalculatorVideoBase<NavGopH264>;
template class NavScanerCalculatorVideoBase<NavGopMPEG4>;
template class NavScanerCalculatorVideoBase<NavGopVC1>;
template class NavScanerCalculatorVideoBase<NavGopH263>;
template class NavScanerCalculatorVideoBase<NavGopAVS>;
template class NavScanerCalculatorVideoBaseSpecial<NavGopMpeg>;
template class NavScanerCalculatorVideoBaseSpecial<NavGopH264>;
template class NavScanerCalculatorVideoBaseSpecial<NavGopVC1>;

}  // namespace DMX
