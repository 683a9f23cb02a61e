/*
 * Instantiates the VC-1 seek calculator over both bases.
 */
#include "analysis/seek/NavScanerCalculatorVideoVC1.h"

namespace DMX {

// The header's extern template declarations need these to link.
template class NavScanerCalculatorVideoVC1<NavScanerCalculatorVideoBase<NavGopVC1>>;
template class NavScanerCalculatorVideoVC1<NavScanerCalculatorVideoBaseSpecial<NavGopVC1>>;

}  // namespace DMX
