#pragma once
// The navigation parser's subscriber side: the subscribers (not owned, in
// order of subscription) and one state per stream, which remembers the
// stream's recent packets and forwards each header to the subscribers of
// that stream. Every call finds or makes its stream's state; when a state
// cannot be made, that one event is dropped.

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "navigation/NavParserNotify.h"
#include "navigation/NavParserNotifyState.h"
#include "parser/framework/StreamIdentifier.h"

namespace SPL_PS {
class PSPesPacket;
}
namespace SPL_SS {
class SSHdrPacket;
}
namespace SPL_PVA {
class PVAHdr;
}

namespace DMX {

class NavParserSubscriber {
public:
    NavParserSubscriber() = default;
    NavParserSubscriber(const NavParserSubscriber&) = delete;
    NavParserSubscriber& operator=(const NavParserSubscriber&) = delete;
    virtual ~NavParserSubscriber();

    // A new pass: the packet histories are forgotten and every subscriber
    // is reset, in list order.
    virtual void Reset();
    // Every stream state goes.
    virtual void Clear();

    // The packet's PID stream (PID mode); position: where the packet starts.
    virtual void OnTSPacket(int64_t position, const SPL_TS::TSPacketHdr* header);
    // To every stream of the program.
    virtual void OnPackHeader(int64_t position, const SPL_PS::PSPackHeader* header, uint32_t program);
    // A PES packet (time in 100 ns or none); inside a transport stream its
    // position becomes the start of the transport packet that holds it.
    virtual void OnPacket(int64_t position, const SPL_PS::PSPesPacket* header, const SPL::StreamIdentifier& id,
                          int64_t time);
    virtual void OnSSPacket(int64_t position, const SPL_SS::SSHdrPacket* header, const SPL::StreamIdentifier& id);
    // fallbackPTS (90 kHz, the largest 64-bit value for none): the PTS of
    // the PES header inside a PVA audio packet, used when the PVA header
    // has none.
    virtual void OnPVAPacket(int64_t position, const SPL_PVA::PVAHdr* header, int64_t fallbackPTS,
                             const SPL::StreamIdentifier& id);

    virtual void OnVESSeqHdr(int64_t position, const SPL_VES::VESSeqHdr* h, const SPL::StreamIdentifier& id);
    virtual void OnVESSeqExt(int64_t position, const SPL_VES::VESSeqExt* h, const SPL::StreamIdentifier& id);
    virtual void OnVESGop(int64_t position, const SPL_VES::VESGop* h, const SPL::StreamIdentifier& id);
    virtual void OnVESPictureHdr(int64_t position, const SPL_VES::VESPictureHdr* h, const SPL::StreamIdentifier& id);
    virtual void OnVESPictureCodingExt(int64_t position, const SPL_VES::VESPictureCodingExt* h,
                                       const SPL::StreamIdentifier& id);
    virtual void OnH264SeqParSet(int64_t position, const SPL_H264::H264HdrSeqParSet* h,
                                 const SPL::StreamIdentifier& id);
    virtual void OnH264PictParSet(int64_t position, const SPL_H264::H264HdrPictParSet* h,
                                  const SPL::StreamIdentifier& id);
    virtual void OnH264SEI(int64_t position, const SPL_H264::H264HdrSEI* h, const SPL::StreamIdentifier& id);
    virtual void OnH264Slice(int64_t position, const SPL_H264::H264HdrSlice* h, const SPL::StreamIdentifier& id);
    virtual void OnH264AccessUD(int64_t position, const SPL_H264::H264HdrAccessUD* h,
                                const SPL::StreamIdentifier& id);
    virtual void OnMPEG4VisObjSeqStart(int64_t position, const SPL_MPEG4::MPEG4HdrVisObjSeqStart* h,
                                       const SPL::StreamIdentifier& id);
    virtual void OnMPEG4VidObj(int64_t position, const SPL_MPEG4::MPEG4HdrVidObj* h, const SPL::StreamIdentifier& id);
    virtual void OnMPEG4VidObjLayer(int64_t position, const SPL_MPEG4::MPEG4HdrVidObjLayer* h,
                                    const SPL::StreamIdentifier& id);
    virtual void OnMPEG4VidObjPlane(int64_t position, const SPL_MPEG4::MPEG4HdrVidObjPlane* h,
                                    const SPL::StreamIdentifier& id);
    virtual void OnH263Picture(int64_t position, const SPL_H263::H263HdrPicture* h, const SPL::StreamIdentifier& id);
    virtual void OnAVSSlice(int64_t position, const SPL_AVS::AVSHdrSlice* h, const SPL::StreamIdentifier& id);
    virtual void OnVC1EntryPoint(int64_t position, const SPL_VC1::VC1HdrEntryPoint* h,
                                 const SPL::StreamIdentifier& id);
    virtual void OnVC1PictureLayer(int64_t position, const SPL_VC1::VC1HdrPictureLayer* h,
                                   const SPL::StreamIdentifier& id);
    virtual void OnVC1SequenceLayer(int64_t position, const SPL_VC1::VC1HdrSequenceLayer* h,
                                    const SPL::StreamIdentifier& id);
    virtual void OnAESHdr(int64_t position, const SPL_AES::AESHdr* h, const SPL::StreamIdentifier& id);
    virtual void OnAC3Hdr(int64_t position, const SPL_AC3::AC3Hdr* h, const SPL::StreamIdentifier& id);
    virtual void OnAACHdr(int64_t position, const SPL_AAC::AACHdr* h, const SPL::StreamIdentifier& id);
    virtual void OnSpareTimedHeader(int64_t position, const SPL::BaseHeader* h, const SPL::StreamIdentifier& id);

    // Appends unless the pointer is listed already.
    void Subscribe(NavParserNotify* subscriber);
    // Removes the first equal entry, if any.
    void Unsubscribe(NavParserNotify* subscriber);
    // The stream's state, made on first use; null when it cannot be made.
    NavParserNotifyState* GetStreamState(const SPL::StreamIdentifier& id);

    const std::list<NavParserNotify*>& GetSubscribers() const { return subscribers_; }
    size_t GetStreamStateCount() const { return states_.size(); }

    // A 90 kHz time stamp in 100 ns, rounded.
    static int64_t ToTime(uint64_t pts90kHz) { return static_cast<int64_t>((pts90kHz * 2000 + 9) / 18); }

private:
    std::list<NavParserNotify*> subscribers_;
    NavParserNotifyState* cached_ = nullptr;
    std::map<SPL::StreamIdentifier, std::unique_ptr<NavParserNotifyState>> states_;
};

}  // namespace DMX
