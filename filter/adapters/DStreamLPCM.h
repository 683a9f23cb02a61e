#pragma once
// The LPCM adapter of PES streams (DVD and Blu-ray): delivered exactly as
// the plain adapter does; LPCM keeps no duration clock.

#include "filter/adapters/DPSPESStream.h"

namespace DMX {

class DStreamLPCM : public DPSPESStream {
public:
    using DPSPESStream::DPSPESStream;
};

}  // namespace DMX
