#include "parser/elementary/h264/H264ParserConsumer.h"

#include "parser/elementary/h264/H264StreamDescriptor.h"

namespace SPL_H264 {

namespace {

template <typename Hdr>
SPL::BaseEvent* Fill(SPL::BaseEventParser<Hdr>& event, Hdr& header, uint64_t position, const uint8_t* data,
                     int32_t size) {
    event.SetHeader(&header);
    event.Set(position, data, static_cast<uint32_t>(size), false, false);
    return &event;
}

}  // namespace

H264ParserConsumer::H264ParserConsumer() = default;

SPL::BaseEvent* H264ParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (data == nullptr || available < 1) {
        return nullptr;
    }
    if (seqParSet_.IsValid() && pictParSet_.IsValid() &&
        slice_.ParseWithParSets(data, available, seqParSet_, pictParSet_)) {
        return Fill(sliceEvent_, slice_, position, data, available);
    }
    if (seqParSet_.IsValid() && sei_.ParseWithSPS(data, available, seqParSet_)) {
        return Fill(seiEvent_, sei_, position, data, available);
    }
    if (accessUD_.Parse(data, available)) {
        return Fill(accessUDEvent_, accessUD_, position, data, available);
    }
    if (SPL::BaseEvent* event = ParseParameterSet(position, data, available, true)) {
        return event;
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
    return ParseParameterSet(position, nal, size, false);
}

SPL::BaseEvent* H264ParserConsumer::ParseParameterSet(uint64_t position, const uint8_t* data, int32_t size,
                                                      bool annexB) {
    // Parsed into fresh records, so that a set that fails leaves the kept one.
    H264HdrSeqParSet sps;
    if (annexB ? sps.Parse(data, size) : sps.ParseNalUnit(data, size)) {
        seqParSet_ = sps;
        return Fill(seqParSetEvent_, seqParSet_, position, data, size);
    }
    H264HdrPictParSet pps;
    if (annexB ? pps.Parse(data, size) : pps.ParseNalUnit(data, size)) {
        pictParSet_ = pps;
        return Fill(pictParSetEvent_, pictParSet_, position, data, size);
    }
    return nullptr;
}

void H264ParserConsumer::SetParameterSets(const H264StreamDescriptor& descriptor) {
    seqParSet_ = descriptor.GetSeqParSet();
    pictParSet_ = descriptor.GetPictParSet();
}

}  // namespace SPL_H264
