#pragma once
// What the navigation parser tells the analysers, scanners and index builders
// of one stream: one callback per header found. Every default does nothing.
//
// A subscriber answers for the stream identifier it was built with. The
// packet position is the start of the packet that carried the header (the
// header's own position when the stream has no packet before it); "time" is
// that packet's timestamp (100 ns), given only to the first timed header of
// the packet and the largest 64-bit value otherwise. Header pointers are valid
// during the call only: a subscriber copies what it keeps.

#include "parser/framework/StreamIdentifier.h"

#include <cstdint>

namespace SPL {
class BaseHeader;
}
namespace SPL_TS {
class TSPacketHdr;
}
namespace SPL_PS {
class PSPackHeader;
}
namespace SPL_VES {
class VESSeqHdr;
class VESSeqExt;
class VESGop;
class VESPictureHdr;
class VESPictureCodingExt;
}  // namespace SPL_VES
namespace SPL_H264 {
class H264HdrSeqParSet;
class H264HdrPictParSet;
class H264HdrSEI;
class H264HdrAccessUD;
class H264HdrSlice;
}  // namespace SPL_H264
namespace SPL_MPEG4 {
class MPEG4HdrVisObjSeqStart;
class MPEG4HdrVidObj;
class MPEG4HdrVidObjLayer;
class MPEG4HdrVidObjPlane;
}  // namespace SPL_MPEG4
namespace SPL_H263 {
class H263HdrPicture;
}
namespace SPL_AVS {
class AVSHdrSlice;
}
namespace SPL_VC1 {
class VC1HdrEntryPoint;
class VC1HdrPictureLayer;
class VC1HdrSequenceLayer;
}  // namespace SPL_VC1
namespace SPL_AES {
class AESHdr;
}
namespace SPL_AC3 {
class AC3Hdr;
}
namespace SPL_AAC {
class AACHdr;
}

namespace DMX {

class NavParserNotify {
public:
    explicit NavParserNotify(const SPL::StreamIdentifier& streamId) : streamId_(streamId) {}
    NavParserNotify(const NavParserNotify&) = delete;
    NavParserNotify& operator=(const NavParserNotify&) = delete;
    virtual ~NavParserNotify() = default;

    // Every transport packet of the stream's PID.
    virtual void OnTSPacket(int64_t /*position*/, const SPL_TS::TSPacketHdr* /*header*/) {}
    // Every PES, system-stream or PVA packet of the stream.
    virtual void OnPESHeader(int64_t /*packetPosition*/, int64_t /*time*/) {}
    // Every pack header, to the streams of its program.
    virtual void OnPackHeader(int64_t /*position*/, const SPL_PS::PSPackHeader* /*header*/) {}

    virtual void OnVESSeqHdr(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_VES::VESSeqHdr*) {}
    virtual void OnVESSeqExt(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_VES::VESSeqExt*) {}
    virtual void OnVESGop(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_VES::VESGop*) {}
    virtual void OnVESPictureHdr(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_VES::VESPictureHdr*,
                                 int64_t /*time*/) {}
    virtual void OnVESPictureCodingExt(int64_t /*position*/, int64_t /*packetPosition*/,
                                       const SPL_VES::VESPictureCodingExt*) {}

    virtual void OnH264SeqParSet(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_H264::H264HdrSeqParSet*) {}
    virtual void OnH264PictParSet(int64_t /*position*/, int64_t /*packetPosition*/,
                                  const SPL_H264::H264HdrPictParSet*) {}
    virtual void OnH264SEI(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_H264::H264HdrSEI*) {}
    virtual void OnH264AccessUD(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_H264::H264HdrAccessUD*) {}
    virtual void OnH264Slice(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_H264::H264HdrSlice*,
                             int64_t /*time*/) {}

    virtual void OnMPEG4VisObjSeqStart(int64_t /*position*/, int64_t /*packetPosition*/,
                                       const SPL_MPEG4::MPEG4HdrVisObjSeqStart*) {}
    // Never sent: the navigation parser passes no video object headers on.
    virtual void OnMPEG4VidObj(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_MPEG4::MPEG4HdrVidObj*) {}
    virtual void OnMPEG4VidObjLayer(int64_t /*position*/, int64_t /*packetPosition*/,
                                    const SPL_MPEG4::MPEG4HdrVidObjLayer*) {}
    virtual void OnMPEG4VidObjPlane(int64_t /*position*/, int64_t /*packetPosition*/,
                                    const SPL_MPEG4::MPEG4HdrVidObjPlane*, int64_t /*time*/) {}

    virtual void OnH263Picture(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_H263::H263HdrPicture*,
                               int64_t /*time*/) {}
    virtual void OnAVSSlice(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_AVS::AVSHdrSlice*,
                            int64_t /*time*/) {}

    virtual void OnVC1EntryPoint(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_VC1::VC1HdrEntryPoint*) {}
    virtual void OnVC1PictureLayer(int64_t /*position*/, int64_t /*packetPosition*/,
                                   const SPL_VC1::VC1HdrPictureLayer*, int64_t /*time*/) {}
    virtual void OnVC1SequenceLayer(int64_t /*position*/, int64_t /*packetPosition*/,
                                    const SPL_VC1::VC1HdrSequenceLayer*) {}

    virtual void OnAESHdr(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_AES::AESHdr*, int64_t /*time*/) {}
    virtual void OnAC3Hdr(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_AC3::AC3Hdr*, int64_t /*time*/) {}
    virtual void OnAACHdr(int64_t /*position*/, int64_t /*packetPosition*/, const SPL_AAC::AACHdr*, int64_t /*time*/) {}

    // Never sent.
    virtual void OnSpareTimedHeader(int64_t /*position*/, int64_t /*packetPosition*/, const SPL::BaseHeader*,
                                    int64_t /*time*/) {}
    virtual void OnSpare() {}
    // The start of a new parse pass.
    virtual void Reset() {}

    const SPL::StreamIdentifier& GetStreamId() const { return streamId_; }

private:
    SPL::StreamIdentifier streamId_;
};

}  // namespace DMX
