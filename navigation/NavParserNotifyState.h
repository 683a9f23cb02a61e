#pragma once
// One stream's state in the navigation parser: its recent packets and the
// forwarding of each header to the subscribers whose identifier equals the
// stream's (PID-mode identifiers compare by PID alone). Untimed headers get
// the position of the newest PES packet at or before them; timed headers
// (those that start an access unit) also get that packet's time, which only
// the first of them receives.

#include <list>

#include "navigation/NavParserNotify.h"
#include "navigation/NavParserPacketState.h"
#include "parser/framework/StreamIdentifier.h"

namespace DMX {

class NavParserNotifyState : public NavParserPacketState {
public:
    using Subscribers = std::list<NavParserNotify*>;

    // subscribers: the owning subscriber's list (not owned), read on every call.
    NavParserNotifyState(const SPL::StreamIdentifier& streamId, const Subscribers* subscribers)
        : streamId_(streamId), subscribers_(subscribers) {}

    // Records the packet, then tells it.
    virtual void OnPESHeader(int64_t position, int64_t time);
    virtual void OnTSPacket(int64_t position, const SPL_TS::TSPacketHdr* header);
    virtual void OnPackHeader(int64_t position, const SPL_PS::PSPackHeader* header);

    virtual void OnVESSeqHdr(int64_t position, const SPL_VES::VESSeqHdr* header);
    virtual void OnVESSeqExt(int64_t position, const SPL_VES::VESSeqExt* header);
    virtual void OnVESGop(int64_t position, const SPL_VES::VESGop* header);
    virtual void OnVESPictureHdr(int64_t position, const SPL_VES::VESPictureHdr* header);
    virtual void OnVESPictureCodingExt(int64_t position, const SPL_VES::VESPictureCodingExt* header);

    virtual void OnH264SeqParSet(int64_t position, const SPL_H264::H264HdrSeqParSet* header);
    virtual void OnH264PictParSet(int64_t position, const SPL_H264::H264HdrPictParSet* header);
    virtual void OnH264SEI(int64_t position, const SPL_H264::H264HdrSEI* header);
    virtual void OnH264Slice(int64_t position, const SPL_H264::H264HdrSlice* header);
    virtual void OnH264AccessUD(int64_t position, const SPL_H264::H264HdrAccessUD* header);

    virtual void OnMPEG4VisObjSeqStart(int64_t position, const SPL_MPEG4::MPEG4HdrVisObjSeqStart* header);
    virtual void OnMPEG4VidObj(int64_t position, const SPL_MPEG4::MPEG4HdrVidObj* header);
    virtual void OnMPEG4VidObjLayer(int64_t position, const SPL_MPEG4::MPEG4HdrVidObjLayer* header);
    virtual void OnMPEG4VidObjPlane(int64_t position, const SPL_MPEG4::MPEG4HdrVidObjPlane* header);

    virtual void OnH263Picture(int64_t position, const SPL_H263::H263HdrPicture* header);
    virtual void OnAVSSlice(int64_t position, const SPL_AVS::AVSHdrSlice* header);

    virtual void OnVC1EntryPoint(int64_t position, const SPL_VC1::VC1HdrEntryPoint* header);
    virtual void OnVC1PictureLayer(int64_t position, const SPL_VC1::VC1HdrPictureLayer* header);
    virtual void OnVC1SequenceLayer(int64_t position, const SPL_VC1::VC1HdrSequenceLayer* header);

    virtual void OnAESHdr(int64_t position, const SPL_AES::AESHdr* header);
    virtual void OnAC3Hdr(int64_t position, const SPL_AC3::AC3Hdr* header);
    virtual void OnAACHdr(int64_t position, const SPL_AAC::AACHdr* header);

    virtual void OnSpareTimedHeader(int64_t position, const SPL::BaseHeader* header);

    const SPL::StreamIdentifier& GetStreamId() const { return streamId_; }

private:
    template <typename Call>
    void Notify(Call call) const {
        for (NavParserNotify* subscriber : *subscribers_) {
            if (subscriber->GetStreamId() == streamId_) call(subscriber);
        }
    }
    // Header, packet position, header pointer: to the given slot.
    template <typename Header>
    void Untimed(int64_t position, const Header* header,
                 void (NavParserNotify::*slot)(int64_t, int64_t, const Header*));
    template <typename Header>
    void Timed(int64_t position, const Header* header,
               void (NavParserNotify::*slot)(int64_t, int64_t, const Header*, int64_t));

    SPL::StreamIdentifier streamId_;
    const Subscribers* subscribers_;
};

}  // namespace DMX
