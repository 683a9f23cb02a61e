/*
 * Instantiates the calculator once for each base; the header's extern template declarations need
 * these definitions to link.
 */
#include "analysis/seek/NavScanerCalculatorVideoMpeg.h"

namespace DMX {

template class NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBase<NavGopMpeg>>;
template class NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBaseSpecial<NavGopMpeg>>;

}  // namespace DMX
