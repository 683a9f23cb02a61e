#pragma once
// The index builder of an AVS stream: its pictures are not indexed, so its
// entries stay empty.

#include "navigation/index/IDXStreamBase.h"

namespace DMX {

class IDXStreamAVS : public IDXStreamBase {
public:
    using IDXStreamBase::IDXStreamBase;
};

}  // namespace DMX
