#pragma once
// Builds an H.263 group of pictures from its picture headers. The 8-bit
// temporal reference wraps every 256 pictures, so the keys are unwrapped
// along the collection to keep display order across the wrap. Every picture
// starts at its own packet. The caller resets the group.

#include "analysis/NavCollector.h"
#include "analysis/NavGopBase.h"
#include "parser/elementary/mpeg4/MPEG4TimeState.h"

namespace DMX {

class NavCollectorH263 : public NavCollector {
public:
    explicit NavCollectorH263(NavGopH263* gop) : gop_(gop) {}

    void Collect(const NavCollection& units);

    void VisitH263Picture(int64_t position, const NavCollectionUnitTemplate<SPL_H263::H263HdrPicture>& unit) override;

private:
    NavGopH263* gop_;
    SPL_MPEG4::MPEG4TimeState references_;
};

}  // namespace DMX
