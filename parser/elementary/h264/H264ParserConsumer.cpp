/*
 * Identifies one NAL unit by trying header parsers in turn; the first that succeeds decides the
 * event. The two start-code entries both run through Find and differ in whether a header may be
 * reported as cut, while units without a start code go through OnNalUnit; both paths end in
 * ParseParameterSet. Accepted parameter sets steer the later slice and SEI parses, so they have to
 * arrive, or be given through SetParameterSets, before the units that need them.
 */
#include "parser/elementary/h264/H264ParserConsumer.h"

#include "parser/elementary/h264/H264HdrNU.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"

namespace SPL_H264 {

namespace {

// The result is the address of an event the consumer owns, so it holds only until the next unit of
// the same kind refills it.
template <typename Hdr>
SPL::BaseEvent* Fill(SPL::BaseEventParser<Hdr>& event, Hdr& header, uint64_t position, const uint8_t* data,
                     int32_t size) {
    event.SetHeader(&header);
    event.Set(position, data, static_cast<uint32_t>(size), false, false);
    return &event;
}

// A header that ran out of bytes at a start code is cut, unless its unit
// ends within them: then more bytes would only be those of the next unit.
// cut null: the caller decides for good, nothing is ever cut. Returns *cut.
bool MarkCut(bool* cut, bool recordCut, const uint8_t* data, int32_t available) {
    if (cut == nullptr) {
        return false;
    }
    if (recordCut) {
        // For 00 00 01 65 the start code takes 3 bytes, so unit is 4 and the search begins after
        // the 0x65. Searching from data itself would meet the unit's own start code and no header
        // would ever count as cut.
        const int32_t unit = StartCodeLength(data, available) + 1;  // past the NAL header byte
        *cut = !HasStartCodePrefix(data + unit, available - unit);
    }
    return *cut;
}

}  // namespace

H264ParserConsumer::H264ParserConsumer() = default;

SPL::BaseEvent* H264ParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    return Find(position, data, available, nullptr);
}

// *cut is cleared first because MarkCut hands back the stored value when a header is not cut; a
// stale true would end Find at its first check.
SPL::BaseEvent* H264ParserConsumer::OnHeaderUnlessCut(uint64_t position, const uint8_t* data, int32_t available,
                                                      bool* cut) {
    *cut = false;
    return Find(position, data, available, cut);
}

SPL::BaseEvent* H264ParserConsumer::Find(uint64_t position, const uint8_t* data, int32_t available, bool* cut) {
    if (data == nullptr || available < 1) {
        return nullptr;
    }
    if (seqParSet_.IsValid() && pictParSet_.IsValid()) {
        const bool parsed = slice_.ParseWithParSets(data, available, seqParSet_, pictParSet_);
        // The cut test comes before the parse result, so a slice that only lacks bytes is not
        // passed on to the other parsers.
        if (MarkCut(cut, slice_.IsCut(), data, available)) {
            return nullptr;
        }
        if (parsed) {
            return Fill(sliceEvent_, slice_, position, data, available);
        }
    }
    if (seqParSet_.IsValid()) {
        const bool parsed = sei_.ParseWithSPS(data, available, seqParSet_);
        if (MarkCut(cut, sei_.IsCut(), data, available)) {
            return nullptr;
        }
        if (parsed) {
            return Fill(seiEvent_, sei_, position, data, available);
        }
    }
    if (accessUD_.Parse(data, available)) {
        return Fill(accessUDEvent_, accessUD_, position, data, available);
    }
    if (SPL::BaseEvent* event = ParseParameterSet(position, data, available, true, cut)) {
        return event;
    }
    // A null from ParseParameterSet means either no parameter set or a cut one; only *cut tells
    // them apart.
    if (cut != nullptr && *cut) {
        return nullptr;
    }
    H264HdrFiller filler;
    if (filler.Parse(data, available)) {
        filler_ = filler;
        return Fill(fillerEvent_, filler_, position, data, available);
    }
    return nullptr;
}

SPL::BaseEvent* H264ParserConsumer::OnNalUnit(uint64_t position, const uint8_t* nal, int32_t size) {
    if (nal == nullptr || size < 1) {
        return nullptr;
    }
    if (seqParSet_.IsValid() && pictParSet_.IsValid() && slice_.ParseNalUnit(nal, size, seqParSet_, pictParSet_)) {
        return Fill(sliceEvent_, slice_, position, nal, size);
    }
    // No cut pointer is passed, so the parse is final and MarkCut does not look for a start code
    // that this unit lacks.
    return ParseParameterSet(position, nal, size, false);
}

SPL::BaseEvent* H264ParserConsumer::ParseParameterSet(uint64_t position, const uint8_t* data, int32_t size,
                                                      bool annexB, bool* cut) {
    // Parsed into fresh records, so that a set that fails, or is cut, leaves
    // the kept one.
    H264HdrSeqParSet sps;
    const bool spsParsed = annexB ? sps.Parse(data, size) : sps.ParseNalUnit(data, size);
    if (MarkCut(cut, sps.IsCut(), data, size)) {
        return nullptr;
    }
    if (spsParsed) {
        // The event is filled from the member, not from the local sps, which is gone after the
        // return.
        seqParSet_ = sps;
        return Fill(seqParSetEvent_, seqParSet_, position, data, size);
    }
    H264HdrPictParSet pps;
    const bool ppsParsed = annexB ? pps.Parse(data, size) : pps.ParseNalUnit(data, size);
    if (MarkCut(cut, pps.IsCut(), data, size)) {
        return nullptr;
    }
    if (ppsParsed) {
        pictParSet_ = pps;
        return Fill(pictParSetEvent_, pictParSet_, position, data, size);
    }
    return nullptr;
}

// Replaces both sets without checking them; an invalid one stops slice parsing until a valid set
// is accepted.
void H264ParserConsumer::SetParameterSets(const H264StreamDescriptor& descriptor) {
    seqParSet_ = descriptor.GetSeqParSet();
    pictParSet_ = descriptor.GetPictParSet();
}

}  // namespace SPL_H264
