#include "analysis/seek/NavScanerCalculatorVideoBase.h"

#include "analysis/seek/NavScanerCalculatorVideoBaseSpecial.h"

namespace DMX {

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
