/*
 * Turns parsed NAL header events into state notifications. OnEvent finds out which header type an
 * event carries and passes it to the matching virtual handler, and each handler goes through
 * Announce with its own state value. A subclass that overrides a handler is therefore reached from
 * OnEvent as well, but the listeners hear of that unit only if the override calls the base handler
 * or notifies them itself.
 */
#include "parser/elementary/h264/H264Stream.h"

namespace SPL_H264 {

H264Stream::H264Stream() = default;

H264Stream::H264Stream(const SPL::StreamIdentifier& identifier) : SPL::BaseStream(identifier, nullptr) {}

// Listeners are told before info is written. When info, event or its header is null, consumed
// keeps the caller's value and the result is still true.
template <typename Hdr>
bool H264Stream::Announce(E_H264StreamState state, SPL::BaseEventParser<Hdr>* event, SPL::ConsumeInfo* info) {
    NotifyState(state, event);
    if (info != nullptr && event != nullptr && event->GetHeader() != nullptr) {
        info->consumed = event->GetHeader()->startCodeLength;
    }
    return true;
}

bool H264Stream::OnSeqParSet(SPL::BaseEventParser<H264HdrSeqParSet>* event, SPL::ConsumeInfo* info) {
    return Announce(H264State_SeqParSet, event, info);
}

bool H264Stream::OnPictParSet(SPL::BaseEventParser<H264HdrPictParSet>* event, SPL::ConsumeInfo* info) {
    return Announce(H264State_PictParSet, event, info);
}

bool H264Stream::OnSEI(SPL::BaseEventParser<H264HdrSEI>* event, SPL::ConsumeInfo* info) {
    return Announce(H264State_SEI, event, info);
}

bool H264Stream::OnSlice(SPL::BaseEventParser<H264HdrSlice>* event, SPL::ConsumeInfo* info) {
    return Announce(H264State_Slice, event, info);
}

bool H264Stream::OnAccessUD(SPL::BaseEventParser<H264HdrAccessUD>* event, SPL::ConsumeInfo* info) {
    return Announce(H264State_AccessUD, event, info);
}

bool H264Stream::OnFiller(SPL::BaseEventParser<H264HdrFiller>* event, SPL::ConsumeInfo* info) {
    return Announce(H264State_Filler, event, info);
}

// EventAs yields null for an event of another type, so the first match ends the search and the
// handler's own result is returned. A null or foreign event leaves info untouched.
bool H264Stream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* sps = SPL::EventAs<SPL::BaseEventParser<H264HdrSeqParSet>>(event)) {
        return OnSeqParSet(sps, info);
    }
    if (auto* pps = SPL::EventAs<SPL::BaseEventParser<H264HdrPictParSet>>(event)) {
        return OnPictParSet(pps, info);
    }
    if (auto* sei = SPL::EventAs<SPL::BaseEventParser<H264HdrSEI>>(event)) {
        return OnSEI(sei, info);
    }
    if (auto* slice = SPL::EventAs<SPL::BaseEventParser<H264HdrSlice>>(event)) {
        return OnSlice(slice, info);
    }
    if (auto* aud = SPL::EventAs<SPL::BaseEventParser<H264HdrAccessUD>>(event)) {
        return OnAccessUD(aud, info);
    }
    if (auto* filler = SPL::EventAs<SPL::BaseEventParser<H264HdrFiller>>(event)) {
        return OnFiller(filler, info);
    }
    return false;
}

bool H264Stream::OnData(uint64_t /*position*/, const uint8_t* /*data*/, int32_t /*size*/,
                        SPL::ConsumeInfo* /*info*/, bool /*discontinuity*/) {
    return true;
}

void H264Stream::Reset() {}

}  // namespace SPL_H264
