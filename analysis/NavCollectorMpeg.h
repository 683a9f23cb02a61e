#pragma once
// Builds an MPEG-1/2 video group of pictures from its header units. It
// resets the group itself. An MPEG-1 picture lasts the frame period of the
// latest sequence header (the given one before the first); an MPEG-2
// picture the period times the display factor of its coding extension. The
// group's running time follows the pictures it keeps: the second field of a
// field pair shares its frame's temporal reference and adds nothing.

#include "analysis/NavCollector.h"
#include "analysis/NavGopBase.h"

#include <memory>

namespace DMX {

class NavCollectorMpeg : public NavCollector {
public:
    // framePeriod: the stream's frame duration in 100 ns.
    NavCollectorMpeg(NavGopMpeg* gop, uint32_t framePeriod) : gop_(gop), framePeriod_(framePeriod) {}

    void Collect(const NavCollection& units);

    void VisitVESSeqHdr(int64_t position, const NavCollectionUnitTemplate<SPL_VES::VESSeqHdr>& unit) override;
    void VisitVESSeqExt(int64_t position, const NavCollectionUnitTemplate<SPL_VES::VESSeqExt>& unit) override;
    void VisitVESGop(int64_t position, const NavCollectionUnitTemplate<SPL_VES::VESGop>& unit) override;
    void VisitVESPictureHdr(int64_t position, const NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>& unit) override;
    void VisitVESPictureCodingExt(int64_t position,
                                  const NavCollectionUnitTemplate<SPL_VES::VESPictureCodingExt>& unit) override;

    // The display duration of a picture with this coding extension, in a
    // sequence whose progressive_sequence flag is given.
    static uint32_t DisplayDuration(uint32_t framePeriod, const SPL_VES::VESPictureCodingExt& ext,
                                    uint8_t progressiveSequence);

private:
    // Adds the current picture with the current duration.
    void CloseCurrent();

    NavGopMpeg* gop_;
    uint32_t framePeriod_;
    std::unique_ptr<NavPictureMpeg> current_;
    uint32_t currentDuration_ = 0;
    uint8_t progressiveSequence_ = 0;
};

}  // namespace DMX
