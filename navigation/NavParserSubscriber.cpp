/*
 * Routes parse events to the state of their stream, which does the notifying. Events other than
 * pack headers go through GetStreamState, so a stream's state appears with its first event. The
 * packet handlers bring the different containers to one form, a start position and a time in 100
 * ns, before the state records them. The states point back to the subscriber list held here, so a
 * later subscription takes effect without touching them.
 */
#include "navigation/NavParserSubscriber.h"

#include <algorithm>
#include <new>

#include "navigation/TimeLine.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/containers/pva/PVAHdr.h"
#include "parser/containers/ss/SSHdrPacket.h"
#include "parser/containers/ts/TSPacketHdr.h"

namespace DMX {

NavParserSubscriber::~NavParserSubscriber() = default;

void NavParserSubscriber::Reset() {
    cached_ = nullptr;
    // The states stay, only emptied, so pack headers of the new pass still reach streams known
    // from earlier ones.
    for (auto& entry : states_) entry.second->Clear();
    for (NavParserNotify* subscriber : subscribers_) subscriber->Reset();
}

void NavParserSubscriber::Clear() {
    // The cached pointer points into the map and must not outlive its entries.
    cached_ = nullptr;
    states_.clear();
}

void NavParserSubscriber::Subscribe(NavParserNotify* subscriber) {
    if (std::find(subscribers_.begin(), subscribers_.end(), subscriber) == subscribers_.end()) {
        subscribers_.push_back(subscriber);
    }
}

// A subscriber must leave the list before it is destroyed, but not from within its own callback,
// since the notifying loop still stands on its entry.
void NavParserSubscriber::Unsubscribe(NavParserNotify* subscriber) {
    auto it = std::find(subscribers_.begin(), subscribers_.end(), subscriber);
    if (it != subscribers_.end()) subscribers_.erase(it);
}

NavParserNotifyState* NavParserSubscriber::GetStreamState(const SPL::StreamIdentifier& id) {
    // Saves the map search while events of one stream follow each other. Map entries do not move
    // when others are added, so the pointer holds until Clear.
    if (cached_ != nullptr && cached_->GetStreamId() == id) return cached_;
    auto it = states_.find(id);
    if (it != states_.end()) {
        cached_ = it->second.get();
        return cached_;
    }
    cached_ = nullptr;
    std::unique_ptr<NavParserNotifyState> state(new (std::nothrow) NavParserNotifyState(id, &subscribers_));
    if (state == nullptr) return nullptr;
    // Adding the map entry allocates too; a failure there also ends as a null result.
    try {
        cached_ = states_.emplace(id, std::move(state)).first->second.get();
    } catch (const std::bad_alloc&) {
        cached_ = nullptr;
    }
    return cached_;
}

void NavParserSubscriber::OnTSPacket(int64_t position, const SPL_TS::TSPacketHdr* header) {
    SPL::StreamIdentifier id;
    id.Set(0, 0, 0, header->GetPID(), 1);
    if (NavParserNotifyState* state = GetStreamState(id)) state->OnTSPacket(position, header);
}

void NavParserSubscriber::OnPackHeader(int64_t position, const SPL_PS::PSPackHeader* header, uint32_t program) {
    // Makes no state, so a pack header read before a stream's first event does not reach that
    // stream.
    for (auto& entry : states_) {
        if (entry.second->GetStreamId().program == program) entry.second->OnPackHeader(position, header);
    }
}

void NavParserSubscriber::OnPacket(int64_t position, const SPL_PS::PSPesPacket* /*header*/,
                                   const SPL::StreamIdentifier& id, int64_t time) {
    NavParserNotifyState* state = GetStreamState(id);
    if (state == nullptr) return;
    int64_t start = position;
    // The result can be ignored, as start falls back to position. With transport packets at 188
    // and 376, a PES header at 392 gets 376.
    state->FindTSPacket(position, &start);
    state->OnPESHeader(start, time);
}

void NavParserSubscriber::OnSSPacket(int64_t position, const SPL_SS::SSHdrPacket* header,
                                     const SPL::StreamIdentifier& id) {
    // A PTS of 3600 becomes 400000, which is 40 ms. A packet without one is still recorded for its
    // position.
    const int64_t time = header->HasPTS() ? ToTime(header->GetPTS()) : TimeLine::kNone;
    if (NavParserNotifyState* state = GetStreamState(id)) state->OnPESHeader(position, time);
}

void NavParserSubscriber::OnPVAPacket(int64_t position, const SPL_PVA::PVAHdr* header, int64_t fallbackPTS,
                                      const SPL::StreamIdentifier& id) {
    int64_t time = TimeLine::kNone;
    if (header->HasPTS()) {
        time = ToTime(header->GetPTS());
    } else if (fallbackPTS != TimeLine::kNone && fallbackPTS >= 0) {
        // Negative values are kept out above because this cast would turn them into huge time
        // stamps.
        time = ToTime(static_cast<uint64_t>(fallbackPTS));
    }
    if (NavParserNotifyState* state = GetStreamState(id)) state->OnPESHeader(position, time);
}

// Name is both the method defined here and the one called on the state, so the two classes must
// use the same names. The state decides whether a header takes the packet's time.
#define DMX_FORWARD(Name, Type)                                                                    \
    void NavParserSubscriber::Name(int64_t position, const Type* h, const SPL::StreamIdentifier& id) { \
        if (NavParserNotifyState* state = GetStreamState(id)) state->Name(position, h);          \
    }

DMX_FORWARD(OnVESSeqHdr, SPL_VES::VESSeqHdr)
DMX_FORWARD(OnVESSeqExt, SPL_VES::VESSeqExt)
DMX_FORWARD(OnVESGop, SPL_VES::VESGop)
DMX_FORWARD(OnVESPictureHdr, SPL_VES::VESPictureHdr)
DMX_FORWARD(OnVESPictureCodingExt, SPL_VES::VESPictureCodingExt)
DMX_FORWARD(OnH264SeqParSet, SPL_H264::H264HdrSeqParSet)
DMX_FORWARD(OnH264PictParSet, SPL_H264::H264HdrPictParSet)
DMX_FORWARD(OnH264SEI, SPL_H264::H264HdrSEI)
DMX_FORWARD(OnH264Slice, SPL_H264::H264HdrSlice)
DMX_FORWARD(OnH264AccessUD, SPL_H264::H264HdrAccessUD)
DMX_FORWARD(OnMPEG4VisObjSeqStart, SPL_MPEG4::MPEG4HdrVisObjSeqStart)
DMX_FORWARD(OnMPEG4VidObj, SPL_MPEG4::MPEG4HdrVidObj)
DMX_FORWARD(OnMPEG4VidObjLayer, SPL_MPEG4::MPEG4HdrVidObjLayer)
DMX_FORWARD(OnMPEG4VidObjPlane, SPL_MPEG4::MPEG4HdrVidObjPlane)
DMX_FORWARD(OnH263Picture, SPL_H263::H263HdrPicture)
DMX_FORWARD(OnAVSSlice, SPL_AVS::AVSHdrSlice)
DMX_FORWARD(OnVC1EntryPoint, SPL_VC1::VC1HdrEntryPoint)
DMX_FORWARD(OnVC1PictureLayer, SPL_VC1::VC1HdrPictureLayer)
DMX_FORWARD(OnVC1SequenceLayer, SPL_VC1::VC1HdrSequenceLayer)
DMX_FORWARD(OnAESHdr, SPL_AES::AESHdr)
DMX_FORWARD(OnAC3Hdr, SPL_AC3::AC3Hdr)
DMX_FORWARD(OnAACHdr, SPL_AAC::AACHdr)
DMX_FORWARD(OnSpareTimedHeader, SPL::BaseHeader)

#undef DMX_FORWARD

}  // namespace DMX
