/*
 * Answers an audio seek in one call, without a scan.
 */
#include "analysis/seek/NavScanerCalculatorAudio.h"

#include "navigation/SRStream.h"

namespace DMX {

HRESULT NavScanerCalculatorAudio::CalculateScanRange(int64_t* /*start*/, int64_t* /*end*/) {
    // SetSeekPosition must have run first; start and end stay unwritten, and S_FALSE tells the
    // caller not to scan.
    Result().startPosition = target_.bytePosition;
    return S_FALSE;
}

HRESULT NavScanerCalculatorAudio::CalculateScanRangeAt(int64_t* /*start*/, int64_t* /*end*/, int64_t /*position*/,
                                                       int64_t /*time*/) {
    return S_FALSE;
}

}  // namespace DMX
