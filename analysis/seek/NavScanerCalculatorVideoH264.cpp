/*
 * Compiles the two H.264 calculator instantiations that the header declares extern; without them,
 * users fail to link.
 */
#include "analysis/seek/NavScanerCalculatorVideoH264.h"

namespace DMX {

template class NavScanerCalculatorVideoH264<NavScanerCalculatorVideoBase<NavGopH264>>;
template class NavScanerCalculatorVideoH264<NavScanerCalculatorVideoBaseSpecial<NavGopH264>>;

}  // namespace DMX
