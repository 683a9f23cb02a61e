#pragma once
// The AVS collector visits nothing: no group of pictures is built for an AVS
// stream, so its group stays empty.

#include "analysis/NavCollector.h"
#include "analysis/NavGopBase.h"

namespace DMX {

class NavCollectorAVS : public NavCollector {
public:
    explicit NavCollectorAVS(NavGopAVS* gop) : gop_(gop) {}

    void Collect(const NavCollection& units) {
        BeginCollect();
        VisitAll(units);
    }

    NavGopAVS* GetGop() const { return gop_; }

private:
    NavGopAVS* gop_;
};

}  // namespace DMX
