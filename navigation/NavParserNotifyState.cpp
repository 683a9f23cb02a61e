/*
 * Turns one stream's parse events into callbacks to its subscribers. Packet events are first
 * stored in the inherited packet history; header events then look up there which packet they
 * belong to and go out through a pointer to the matching NavParserNotify method. The lookup relies
 * on packets being reported before the headers they carry. A header method only chooses between
 * Untimed, which just reads the history, and Timed, which also uses up the packet's time.
 */
#include "navigation/NavParserNotifyState.h"

namespace DMX {

// The packet is looked up once, before the loop, so matching subscribers all get the same answer.
// Header is deduced from both the pointer and the slot, so a mismatched pair does not compile.
template <typename Header>
void NavParserNotifyState::Untimed(int64_t position, const Header* header,
                                   void (NavParserNotify::*slot)(int64_t, int64_t, const Header*)) {
    const int64_t packet = FindPESPacket(position);
    Notify([&](NavParserNotify* s) { (s->*slot)(position, packet, header); });
}

template <typename Header>
void NavParserNotifyState::Timed(int64_t position, const Header* header,
                                 void (NavParserNotify::*slot)(int64_t, int64_t, const Header*, int64_t)) {
    int64_t time = 0;
    // This lookup must stay outside the loop: it changes the history, and a second call for the
    // same packet would find no time. With a packet at 1000 timed 400000, a slice at 1040 gets
    // 1000 and 400000, and the next slice at 1500 gets 1000 and no time. The time is used up even
    // when no subscriber matches.
    const int64_t packet = FindPESPacketWithTime(position, &time);
    Notify([&](NavParserNotify* s) { (s->*slot)(position, packet, header, time); });
}

void NavParserNotifyState::OnPESHeader(int64_t position, int64_t time) {
    AddPESPacket(position, time);
    // The time goes out here as an argument, which leaves the stored copy for the first timed
    // header.
    Notify([&](NavParserNotify* s) { s->OnPESHeader(position, time); });
}

void NavParserNotifyState::OnTSPacket(int64_t position, const SPL_TS::TSPacketHdr* header) {
    AddTSPacket(position);
    Notify([&](NavParserNotify* s) { s->OnTSPacket(position, header); });
}

void NavParserNotifyState::OnPackHeader(int64_t position, const SPL_PS::PSPackHeader* header) {
    // A pack header is not recorded as a packet, so later headers are never attributed to it.
    Notify([&](NavParserNotify* s) { s->OnPackHeader(position, header); });
}

void NavParserNotifyState::OnVESSeqHdr(int64_t p, const SPL_VES::VESSeqHdr* h) {
    Untimed(p, h, &NavParserNotify::OnVESSeqHdr);
}
void NavParserNotifyState::OnVESSeqExt(int64_t p, const SPL_VES::VESSeqExt* h) {
    Untimed(p, h, &NavParserNotify::OnVESSeqExt);
}
void NavParserNotifyState::OnVESGop(int64_t p, const SPL_VES::VESGop* h) { Untimed(p, h, &NavParserNotify::OnVESGop); }
void NavParserNotifyState::OnVESPictureHdr(int64_t p, const SPL_VES::VESPictureHdr* h) {
    Timed(p, h, &NavParserNotify::OnVESPictureHdr);
}
void NavParserNotifyState::OnVESPictureCodingExt(int64_t p, const SPL_VES::VESPictureCodingExt* h) {
    Untimed(p, h, &NavParserNotify::OnVESPictureCodingExt);
}

void NavParserNotifyState::OnH264SeqParSet(int64_t p, const SPL_H264::H264HdrSeqParSet* h) {
    Untimed(p, h, &NavParserNotify::OnH264SeqParSet);
}
void NavParserNotifyState::OnH264PictParSet(int64_t p, const SPL_H264::H264HdrPictParSet* h) {
    Untimed(p, h, &NavParserNotify::OnH264PictParSet);
}
void NavParserNotifyState::OnH264SEI(int64_t p, const SPL_H264::H264HdrSEI* h) {
    Untimed(p, h, &NavParserNotify::OnH264SEI);
}
void NavParserNotifyState::OnH264Slice(int64_t p, const SPL_H264::H264HdrSlice* h) {
    Timed(p, h, &NavParserNotify::OnH264Slice);
}
void NavParserNotifyState::OnH264AccessUD(int64_t p, const SPL_H264::H264HdrAccessUD* h) {
    // Untimed, so a delimiter ahead of a slice leaves the packet's time for that slice.
    Untimed(p, h, &NavParserNotify::OnH264AccessUD);
}

void NavParserNotifyState::OnMPEG4VisObjSeqStart(int64_t p, const SPL_MPEG4::MPEG4HdrVisObjSeqStart* h) {
    Untimed(p, h, &NavParserNotify::OnMPEG4VisObjSeqStart);
}
void NavParserNotifyState::OnMPEG4VidObj(int64_t p, const SPL_MPEG4::MPEG4HdrVidObj* h) {
    Untimed(p, h, &NavParserNotify::OnMPEG4VidObj);
}
void NavParserNotifyState::OnMPEG4VidObjLayer(int64_t p, const SPL_MPEG4::MPEG4HdrVidObjLayer* h) {
    Untimed(p, h, &NavParserNotify::OnMPEG4VidObjLayer);
}
void NavParserNotifyState::OnMPEG4VidObjPlane(int64_t p, const SPL_MPEG4::MPEG4HdrVidObjPlane* h) {
    Timed(p, h, &NavParserNotify::OnMPEG4VidObjPlane);
}

void NavParserNotifyState::OnH263Picture(int64_t p, const SPL_H263::H263HdrPicture* h) {
    Timed(p, h, &NavParserNotify::OnH263Picture);
}
void NavParserNotifyState::OnAVSSlice(int64_t p, const SPL_AVS::AVSHdrSlice* h) {
    Timed(p, h, &NavParserNotify::OnAVSSlice);
}

void NavParserNotifyState::OnVC1EntryPoint(int64_t p, const SPL_VC1::VC1HdrEntryPoint* h) {
    Untimed(p, h, &NavParserNotify::OnVC1EntryPoint);
}
void NavParserNotifyState::OnVC1PictureLayer(int64_t p, const SPL_VC1::VC1HdrPictureLayer* h) {
    Timed(p, h, &NavParserNotify::OnVC1PictureLayer);
}
void NavParserNotifyState::OnVC1SequenceLayer(int64_t p, const SPL_VC1::VC1HdrSequenceLayer* h) {
    Untimed(p, h, &NavParserNotify::OnVC1SequenceLayer);
}

void NavParserNotifyState::OnAESHdr(int64_t p, const SPL_AES::AESHdr* h) { Timed(p, h, &NavParserNotify::OnAESHdr); }
void NavParserNotifyState::OnAC3Hdr(int64_t p, const SPL_AC3::AC3Hdr* h) { Timed(p, h, &NavParserNotify::OnAC3Hdr); }
void NavParserNotifyState::OnAACHdr(int64_t p, const SPL_AAC::AACHdr* h) { Timed(p, h, &NavParserNotify::OnAACHdr); }

void NavParserNotifyState::OnSpareTimedHeader(int64_t p, const SPL::BaseHeader* h) {
    // Uses up the packet's time like the other timed headers, so a later one in the same packet
    // gets none.
    Timed(p, h, &NavParserNotify::OnSpareTimedHeader);
}

}  // namespace DMX
