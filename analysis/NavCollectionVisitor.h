/*
 * Routes a unit to the operation for its header type in two stages, without casts or a switch on
 * the unit's kind. The unit's Accept passes itself to DispatchNavVisit, where overload resolution
 * picks a function from the static header type. That function makes a virtual call, which picks
 * the override of the visitor at hand. Nothing here keeps state, so whatever links one visit to
 * the next belongs to the derived visitor.
 */
#pragma once
// Visitor over the units of a collection. Every operation is empty here; a
// header collector overrides those of its codec. Each receives the unit's
// position and the unit, typed by the header it carries.

#include <cstdint>

namespace SPL_VES {
// Forward declarations are enough, because the header types appear here only as template arguments
// of units taken by reference. Code that creates such a unit needs the complete header, since the
// unit stores a copy.
class VESPictureHdr;
class VESPictureCodingExt;
class VESSeqHdr;
class VESSeqExt;
class VESGop;
}  // namespace SPL_VES
namespace SPL_H264 {
class H264HdrSeqParSet;
class H264HdrPictParSet;
class H264HdrSEI;
class H264HdrSlice;
class H264HdrAccessUD;
}  // namespace SPL_H264
namespace SPL_MPEG4 {
// Only headers with a typed operation need a declaration here; the other MPEG-4 headers reach
// VisitUnit through the generic template.
class MPEG4HdrVidObjLayer;
class MPEG4HdrVidObjPlane;
}  // namespace SPL_MPEG4
namespace SPL_H263 {
class H263HdrPicture;
}
namespace SPL_VC1 {
class VC1HdrEntryPoint;
class VC1HdrPictureLayer;
class VC1HdrSequenceLayer;
}  // namespace SPL_VC1

namespace DMX {

class NavCollectionUnit;
// Declared but not defined: the file that defines this template includes this one, so including it
// here would be circular.
template <class H>
class NavCollectionUnitTemplate;

// No operation is pure, so a derived visitor overrides just those it needs and the rest do
// nothing. A new typed header needs a forward declaration, an operation here and a matching
// DispatchNavVisit overload below.
class NavCollectionVisitor {
public:
    // The position is passed separately because it is the unit's key in the collection and the
    // unit does not store it. The typed reference lets an override read the unit's header member
    // directly.
    virtual void VisitVC1SequenceLayer(int64_t, const NavCollectionUnitTemplate<SPL_VC1::VC1HdrSequenceLayer>&) {}
    virtual void VisitVC1PictureLayer(int64_t, const NavCollectionUnitTemplate<SPL_VC1::VC1HdrPictureLayer>&) {}
    virtual void VisitVC1EntryPoint(int64_t, const NavCollectionUnitTemplate<SPL_VC1::VC1HdrEntryPoint>&) {}
    virtual void VisitH263Picture(int64_t, const NavCollectionUnitTemplate<SPL_H263::H263HdrPicture>&) {}
    virtual void VisitMPEG4VidObjPlane(int64_t, const NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjPlane>&) {
    }
    virtual void VisitMPEG4VidObjLayer(int64_t, const NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjLayer>&) {
    }
    virtual void VisitH264Slice(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>&) {}
    virtual void VisitH264AccessUD(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrAccessUD>&) {}
    virtual void VisitH264SEI(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrSEI>&) {}
    virtual void VisitH264PictParSet(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrPictParSet>&) {}
    virtual void VisitH264SeqParSet(int64_t, const NavCollectionUnitTemplate<SPL_H264::H264HdrSeqParSet>&) {}
    virtual void VisitVESSeqExt(int64_t, const NavCollectionUnitTemplate<SPL_VES::VESSeqExt>&) {}
    virtual void VisitVESSeqHdr(int64_t, const NavCollectionUnitTemplate<SPL_VES::VESSeqHdr>&) {}
    virtual void VisitVESGop(int64_t, const NavCollectionUnitTemplate<SPL_VES::VESGop>&) {}
    // The coding extension is a unit of its own, apart from the picture header, so a visitor that
    // combines the two must keep state between the calls.
    virtual void VisitVESPictureCodingExt(int64_t, const NavCollectionUnitTemplate<SPL_VES::VESPictureCodingExt>&) {}
    virtual void VisitVESPictureHdr(int64_t, const NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>&) {}
    // Every unit without a typed operation: range markers, packets, audio
    // frames, AVS slices, MPEG-4 visual object sequence starts and video objects.
    virtual void VisitUnit(int64_t, const NavCollectionUnit&) {}

protected:
    // Protected, so a visitor exists only as the base of another class.
    NavCollectionVisitor() = default;
    NavCollectionVisitor(const NavCollectionVisitor&) = default;
    NavCollectionVisitor& operator=(const NavCollectionVisitor&) = default;
    // Not virtual, but protected: deleting through a pointer to this class does not compile.
    // NavCollector adds a public virtual destructor for its own hierarchy.
    ~NavCollectionVisitor() = default;
};

// The typed operation for each header with one; any other header's unit goes
// to VisitUnit.
template <class H>
void DispatchNavVisit(NavCollectionVisitor& v, int64_t p, const NavCollectionUnitTemplate<H>& u) {
    // The conversion to the base reference drops the header type, though an override can still
    // tell units apart by their kind field.
    v.VisitUnit(p, u);
}
// A plain function is preferred to a template that matches equally well, so this overload wins for
// its header type. Without it the code would still compile, and these units would silently go to
// VisitUnit. It is inline because a header included in several source files defines it.
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_VC1::VC1HdrSequenceLayer>& u) {
    v.VisitVC1SequenceLayer(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_VC1::VC1HdrPictureLayer>& u) {
    v.VisitVC1PictureLayer(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_VC1::VC1HdrEntryPoint>& u) {
    v.VisitVC1EntryPoint(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_H263::H263HdrPicture>& u) {
    v.VisitH263Picture(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjPlane>& u) {
    v.VisitMPEG4VidObjPlane(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjLayer>& u) {
    v.VisitMPEG4VidObjLayer(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>& u) {
    v.VisitH264Slice(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_H264::H264HdrAccessUD>& u) {
    v.VisitH264AccessUD(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_H264::H264HdrSEI>& u) {
    v.VisitH264SEI(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_H264::H264HdrPictParSet>& u) {
    v.VisitH264PictParSet(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_H264::H264HdrSeqParSet>& u) {
    v.VisitH264SeqParSet(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_VES::VESSeqExt>& u) {
    v.VisitVESSeqExt(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_VES::VESSeqHdr>& u) {
    v.VisitVESSeqHdr(p, u);
}
// For example, Accept on a unit holding a VESGop lands here and calls VisitVESGop, which does
// nothing unless the visitor overrides it.
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_VES::VESGop>& u) {
    v.VisitVESGop(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_VES::VESPictureCodingExt>& u) {
    v.VisitVESPictureCodingExt(p, u);
}
inline void DispatchNavVisit(NavCollectionVisitor& v, int64_t p,
                             const NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>& u) {
    v.VisitVESPictureHdr(p, u);
}

}  // namespace DMX
