/*
 * Finds the start codes in a video elementary stream, parses the header behind each and hands it
 * to the codec's scanner, which records it as a unit. A Locate function turns a stream offset into
 * file position, packet and time: for a bare stream it returns the offset itself, while for a
 * multiplex the video payloads are first joined into one buffer and a table of pieces leads back
 * to the file. Both ways end in Pass, which puts Reset and BeginRange before the headers and
 * EndRange after them. Cutting into groups works later on the recorded units and copies only
 * pointers, so the collection must outlive the groups.
 */
#include "tests/analysis/VideoUnitFeed.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "analysis/NavCollectionUnitKind.h"
#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavPictureBase.h"
#include "analysis/NavScanerH263.h"
#include "analysis/NavScanerH264.h"
#include "analysis/NavScanerMPEG4.h"
#include "analysis/NavScanerVES.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjSeqStart.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjStart.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/h264/H264StateSlices.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/containers/ss/SSHdrPacket.h"
#include "parser/containers/ts/TSPacketHdr.h"
#include "platform/dshow/MulDiv.h"

namespace VideoUnitFeed {

namespace {

using namespace DMX;
// Marks an absent time. It is compared for equality and never used in arithmetic.
constexpr int64_t kNone = INT64_MAX;

// Where a header found at an offset of the elementary stream lies in the
// file, the packet holding it, and the time it carries (timed: a picture,
// slice or plane header).
struct Place {
    int64_t position;
    int64_t packet;
    int64_t time;
};
using Locate = std::function<Place(int64_t esOffset, bool timed)>;

// The scanner keeps writing into units, which must outlive it. The codec has to be one of the four
// listed, because Pass uses the result directly.
std::unique_ptr<NavScanerBase> MakeScanner(Codec codec, Units& units) {
    const SPL::StreamIdentifier id{};
    switch (codec) {
    case Codec::Mpeg:
        return std::make_unique<NavScanerVES>(id, &units);
    case Codec::H264:
        return std::make_unique<NavScanerH264>(id, &units);
    case Codec::H263:
        return std::make_unique<NavScanerH263>(id, &units);
    case Codec::MPEG4:
        return std::make_unique<NavScanerMPEG4>(id, &units);
    }
    return nullptr;
}

// p points at the 00 00 01 prefix, so p[3] is the start code value. left counts to the end of the
// stream and not to the next header, so each parser has to find the end of its own header.
void FeedMpeg(const uint8_t* p, int32_t left, int64_t at, NavScanerBase& scanner, const Locate& locate) {
    switch (p[3]) {
    case 0xB3:
        if (SPL_VES::VESSeqHdr h; h.Parse(p, left, false)) {
            const Place w = locate(at, false);
            scanner.OnVESSeqHdr(w.position, w.packet, &h);
        }
        break;
    case 0xB8:
        if (SPL_VES::VESGop h; h.Parse(p, left, false)) {
            const Place w = locate(at, false);
            scanner.OnVESGop(w.position, w.packet, &h);
        }
        break;
    case 0x00:
        if (SPL_VES::VESPictureHdr h; h.Parse(p, left)) {
            // Locate is called only after a successful parse. For a timed header the call uses up
            // the packet's PTS, so a picture header that fails to parse must not reach it.
            const Place w = locate(at, true);
            scanner.OnVESPictureHdr(w.position, w.packet, &h, w.time);
        }
        break;
    case 0xB5:
        // Several extensions share the code 0xB5. The sequence extension is tried first, then the
        // picture coding extension, and one that neither parser accepts is dropped.
        if (SPL_VES::VESSeqExt e; e.Parse(p, left, false)) {
            const Place w = locate(at, false);
            scanner.OnVESSeqExt(w.position, w.packet, &e);
        } else if (SPL_VES::VESPictureCodingExt x; x.Parse(p, left)) {
            const Place w = locate(at, false);
            scanner.OnVESPictureCodingExt(w.position, w.packet, &x);
        }
        break;
    default:
        break;
    }
}

// The parameter sets seen last. A slice is parsed against these whatever set id it names, which
// suits streams that use one set of each kind at a time.
struct H264Sets {
    SPL_H264::H264HdrSeqParSet sps;
    SPL_H264::H264HdrPictParSet pps;
};

// The NAL type is passed in because p may point at a four-byte start code, where p[3] is the 01
// and not the NAL header.
void FeedH264(const uint8_t* p, int32_t left, int64_t at, uint8_t nalType, NavScanerBase& scanner, H264Sets& sets,
              const Locate& locate) {
    switch (nalType) {
    case 7:
        if (SPL_H264::H264HdrSeqParSet h; h.Parse(p, left)) {
            sets.sps = h;
            const Place w = locate(at, false);
            scanner.OnH264SeqParSet(w.position, w.packet, &h);
        }
        break;
    case 8:
        if (SPL_H264::H264HdrPictParSet h; h.Parse(p, left)) {
            sets.pps = h;
            const Place w = locate(at, false);
            scanner.OnH264PictParSet(w.position, w.packet, &h);
        }
        break;
    case 6:
        // An SEI is recorded even when its parse fails, as long as at least one payload type was
        // read before the failure.
        if (SPL_H264::H264HdrSEI h; h.ParseWithSPS(p, left, sets.sps) || !h.payloadTypes.empty()) {
            const Place w = locate(at, false);
            scanner.OnH264SEI(w.position, w.packet, &h);
        }
        break;
    case 9:
        if (SPL_H264::H264HdrAccessUD h; h.Parse(p, left)) {
            const Place w = locate(at, false);
            scanner.OnH264AccessUD(w.position, w.packet, &h);
        }
        break;
    case 1:
    case 5:
        // Types 1 and 5 are slices of non-IDR and IDR pictures. Before the first parameter sets
        // arrive, a slice is parsed against default-constructed ones.
        if (SPL_H264::H264HdrSlice h; h.ParseWithParSets(p, left, sets.sps, sets.pps)) {
            const Place w = locate(at, true);
            scanner.OnH264Slice(w.position, w.packet, &h, w.time);
        }
        break;
    default:
        break;
    }
}

// Headers that later ones need for their own parsing: the layer uses the visual object, and the
// plane uses the layer.
struct MPEG4Headers {
    SPL_MPEG4::MPEG4HdrVisObjStart visualObject;
    bool haveVisualObject = false;
    SPL_MPEG4::MPEG4HdrVidObjLayer layer;
    bool haveLayer = false;
};

void FeedMPEG4(const uint8_t* p, int32_t left, int64_t at, NavScanerBase& scanner, MPEG4Headers& headers,
               const Locate& locate) {
    const uint8_t code = p[3];
    if (code == 0xB0) {
        if (SPL_MPEG4::MPEG4HdrVisObjSeqStart h; h.Parse(p, left)) {
            const Place w = locate(at, false);
            scanner.OnMPEG4VisObjSeqStart(w.position, w.packet, &h);
        }
    } else if (code == 0xB5) {
        // A failed parse also clears the flag, so an older visual object is not used for the next
        // layer. This header is kept for parsing and not handed to the scanner.
        headers.haveVisualObject = headers.visualObject.Parse(p, left);
    } else if (code >= 0x20 && code <= 0x2F) {
        SPL_MPEG4::MPEG4HdrVidObjLayer h;
        // A layer may come without a visual object and is then parsed with null. Unlike the visual
        // object, the stored layer is replaced only after a successful parse, so a bad one leaves
        // the previous layer in use.
        if (h.Parse(p, left, headers.haveVisualObject ? &headers.visualObject : nullptr)) {
            headers.layer = h;
            headers.haveLayer = true;
            const Place w = locate(at, false);
            scanner.OnMPEG4VidObjLayer(w.position, w.packet, &h);
        }
    } else if (code == 0xB6 && headers.haveLayer) {
        // Planes before the first good layer are skipped, since their fields cannot be read
        // without it.
        if (SPL_MPEG4::MPEG4HdrVidObjPlane h; h.Parse(p, left, headers.layer)) {
            const Place w = locate(at, true);
            scanner.OnMPEG4VidObjPlane(w.position, w.packet, &h, w.time);
        }
    }
}

// Every header of the elementary stream es to scanner.
void Feed(const std::vector<uint8_t>& es, Codec codec, NavScanerBase& scanner, const Locate& locate) {
    // Parsing state lives for one call, so no parameter set or layer carries over from one pass to
    // the next.
    H264Sets sets;
    MPEG4Headers mpeg4;
    // The bound keeps p[0] to p[3] readable. The search moves one byte at a time, also after a
    // header has been found.
    for (size_t at = 0; at + 4 <= es.size(); ++at) {
        const uint8_t* p = es.data() + at;
        // H.263 picture start codes do not have the 00 00 01 form, so this codec has its own test
        // and never reaches the one below.
        if (codec == Codec::H263) {
            SPL_H263::H263HdrPicture h;
            if (SPL_H263::H263HdrPicture::IsStartCode(p) && h.Parse(p, static_cast<int32_t>(es.size() - at))) {
                const Place w = locate(static_cast<int64_t>(at), true);
                scanner.OnH263Picture(w.position, w.packet, &h, w.time);
            }
            continue;
        }
        if (p[0] != 0 || p[1] != 0 || p[2] != 1) continue;
        // A four-byte start code belongs to the zero before it.
        const size_t pos = at > 0 && p[-1] == 0 && codec == Codec::H264 ? at - 1 : at;
        // Counted from pos, so it includes the extra zero. With 00 00 00 01 67 at offset 100, the
        // match is at 101 and pos is 100; p[3] is still 0x67, and 0x67 & 0x1F gives NAL type 7.
        const auto left = static_cast<int32_t>(es.size() - pos);
        if (codec == Codec::Mpeg) {
            FeedMpeg(p, left, static_cast<int64_t>(pos), scanner, locate);
        } else if (codec == Codec::MPEG4) {
            FeedMPEG4(p, left, static_cast<int64_t>(pos), scanner, mpeg4, locate);
        } else {
            FeedH264(es.data() + pos, left, static_cast<int64_t>(pos), static_cast<uint8_t>(p[3] & 0x1F), scanner, sets,
                     locate);
        }
    }
}

// One parse pass of the whole file, length bytes, through the codec's scanner.
void Pass(const std::vector<uint8_t>& es, int64_t length, Codec codec, Units& units, const Locate& locate) {
    const std::unique_ptr<NavScanerBase> scanner = MakeScanner(codec, units);
    scanner->Reset();
    scanner->BeginRange(0);
    Feed(es, codec, *scanner, locate);
    // The end is the length of the file and not of es. In a multiplex the two differ, and units
    // are keyed by file position.
    scanner->EndRange(0, length);
}

// Kinds that come ahead of a picture and belong with the one that follows. CutAtIntraPictures
// holds them back until that picture is known. A picture coding extension is not among them
// because it follows its picture header.
bool IsSequenceLevel(uint32_t kind) {
    return kind == NavUnit_VESSeqHdr || kind == NavUnit_VESSeqExt || kind == NavUnit_VESGop ||
           kind == NavUnit_H264SeqParSet || kind == NavUnit_H264PictParSet || kind == NavUnit_H264SEI ||
           kind == NavUnit_H264AccessUD || kind == NavUnit_MPEG4VisObjSeqStart || kind == NavUnit_MPEG4VidObjLayer;
}

// A piece of the elementary stream: where it lies in the file and in which
// PES packet.
struct Piece {
    // Pieces are stored in rising esOffset, which the binary search in locate needs. A piece
    // reaches to the start of the next one.
    size_t esOffset;
    int64_t fileOffset;
    int64_t packet;
    int64_t pts;
};

}  // namespace

void RecordMultiplexed(const std::vector<uint8_t>& bytes, bool transport, Codec codec, Units& units) {
    std::vector<uint8_t> es;
    std::vector<Piece> pieces;
    // Stays -1 until the first video packet starts; transport payload that continues an earlier,
    // unseen packet is dropped until then.
    int64_t pes = -1;
    int64_t pts = kNone;
    // Takes es.size() before appending, which is the offset where the new piece begins. It reads
    // pes and pts at the time of the call, so both must be set first.
    const auto addPiece = [&](const uint8_t* data, size_t size, int64_t fileOffset) {
        pieces.push_back({es.size(), fileOffset, pes, pts});
        es.insert(es.end(), data, data + size);
    };
    if (transport) {
        int pid = -1;
        const uint32_t size = SPL_TS::TSPacketHdr::kPacketSize;
        // Steps in fixed packets of 188 bytes without searching for a sync byte, so the file has
        // to begin on a packet boundary. An incomplete last packet is ignored.
        for (size_t at = 0; at + size <= bytes.size(); at += size) {
            SPL_TS::TSPacketHdr header;
            // A header that fills the whole packet is skipped too, which leaves at least one
            // payload byte and keeps the subtraction for left from wrapping.
            if (!header.Parse(bytes.data() + at, size) || !header.HasPayload() || header.GetHeaderSize() >= size) continue;
            const uint8_t* payload = bytes.data() + at + header.GetHeaderSize();
            uint32_t left = size - header.GetHeaderSize();
            if (header.IsPayloadUnitStart()) {
                SPL_PS::PSPesPacket packet;
                // Payloads that start something other than a PES packet, such as program tables,
                // drop out here before they can settle the PID.
                if (!SPL_PS::PSPesPacket::IsPESStartCode(payload) || !packet.Parse(payload, left, false)) continue;
                const uint8_t id = packet.GetStreamId();
                // The first PES packet with a video stream id settles the PID, and later video
                // PIDs are ignored.
                if (pid < 0 && id >= 0xE0 && id <= 0xEF) pid = header.GetPID();
                if (header.GetPID() != pid) continue;
                pes = static_cast<int64_t>(at);
                // Converts 90 kHz ticks to 100 ns units with rounding, as (ticks * 2000 + 9) / 18:
                // 90000 ticks give 10,000,000, and 5 ticks give 10009 / 18 = 556.
                pts = packet.HasPTS() ? llMulDiv(static_cast<int64_t>(packet.GetPTS()), 2000, 18, 9) : kNone;
                payload += packet.GetHeaderLength();
                left -= static_cast<uint32_t>(packet.GetHeaderLength());
            } else if (header.GetPID() != pid || pes < 0) {
                continue;
            }
            addPiece(payload, left, static_cast<int64_t>(payload - bytes.data()));
        }
    } else {
        size_t at = 0;
        int video = -1;
        bool mpeg1 = false;  // the last pack header's: MPEG-1 packets have their own header form
        // Six bytes are needed to read the start code and the packet length that follows it.
        while (at + 6 <= bytes.size()) {
            const uint8_t* p = bytes.data() + at;
            if (p[0] != 0 || p[1] != 0 || p[2] != 1) {
                ++at;
                continue;
            }
            size_t length = 4;
            if (p[3] == 0xBA) {
                // Fourteen bytes reach p[13], which holds the stuffing count of an MPEG-2 pack
                // header.
                if (at + 14 > bytes.size()) break;
                // An MPEG-2 pack header has the bits 01 at the top of this byte. Anything else is
                // taken as MPEG-1, whose pack header is 12 bytes long with no stuffing.
                mpeg1 = (p[4] >> 6) != 1;
                length = mpeg1 ? 12 : 14 + (p[13] & 7);
            } else if (p[3] >= 0xBB) {
                // The 16-bit length field counts the bytes after itself, hence the 6: 07 EC is
                // 2028 and gives a packet of 2034 bytes.
                length = 6 + ((static_cast<size_t>(p[4]) << 8) | p[5]);
                // A last packet cut off by the end of the file is still parsed, with the bytes
                // that are there.
                const auto available = static_cast<uint32_t>(std::min(bytes.size() - at, length));
                if (video < 0 && p[3] >= 0xE0 && p[3] <= 0xEF) video = p[3];
                bool parsed = false;
                bool timed = false;
                uint64_t ticks = 0;
                size_t header = 0;
                // While video is -1 it equals no byte value, so packets before the first video
                // packet match neither branch.
                if (p[3] == video && mpeg1) {
                    SPL_SS::SSHdrPacket packet;
                    parsed = packet.Parse(p, available);
                    timed = packet.HasPTS();
                    ticks = packet.GetPTS();
                    header = static_cast<size_t>(packet.GetHeaderLength());
                } else if (p[3] == video) {
                    SPL_PS::PSPesPacket packet;
                    parsed = packet.Parse(p, available, false);
                    timed = parsed && packet.HasPTS();
                    ticks = timed ? packet.GetPTS() : 0;
                    header = static_cast<size_t>(packet.GetHeaderLength());
                }
                if (parsed) {
                    pes = static_cast<int64_t>(at);
                    pts = timed ? llMulDiv(static_cast<int64_t>(ticks), 2000, 18, 9) : kNone;
                    // A packet with nothing behind its header adds no piece, though pes and pts
                    // have already moved on to it.
                    if (header < available) addPiece(p + header, available - header, static_cast<int64_t>(at + header));
                }
            }
            // Jumps over the whole packet, so start codes of the video inside the payload are not
            // taken for those of the multiplex.
            at += length;
        }
    }
    // Packets whose PTS has already been given to a header.
    std::vector<int64_t> timedPackets;
    const Locate locate = [&](int64_t offset, bool timed) {
        // Finds the first piece that begins after the offset and steps back one. With pieces at 0,
        // 170 and 354, offset 200 finds 354, steps back to 170 and lies 30 bytes into that piece.
        // There is a piece to step back to, because offsets come from headers found in es, which
        // addPiece alone fills.
        const auto piece = std::prev(std::upper_bound(pieces.begin(), pieces.end(), static_cast<size_t>(offset),
                                                      [](size_t o, const Piece& q) { return o < q.esOffset; }));
        Place w{piece->fileOffset + (offset - static_cast<int64_t>(piece->esOffset)), piece->packet, kNone};
        // With two slices in one packet, the first takes the PTS and the second gets none. An
        // untimed header, such as a sequence header, leaves the PTS for the picture after it.
        if (timed && piece->pts != kNone &&
            std::find(timedPackets.begin(), timedPackets.end(), piece->packet) == timedPackets.end()) {
            w.time = piece->pts;
            timedPackets.push_back(piece->packet);
        }
        return w;
    };
    Pass(es, static_cast<int64_t>(bytes.size()), codec, units, locate);
}

void Record(const std::vector<uint8_t>& bytes, Codec codec, Units& units) {
    Pass(bytes, static_cast<int64_t>(bytes.size()), codec, units,
         [](int64_t offset, bool) { return Place{offset, offset, kNone}; });
}

std::vector<Group> CutAtIntraPictures(Units& units) {
    std::vector<Group> groups;
    std::vector<std::pair<int64_t, NavCollectionUnit*>> pending;  // sequence-level units since the last picture
    // Remembers earlier slices, so that several slices of one frame count as one picture.
    SPL_H264::H264StateSlices slices;
    // Points into the recorded unit and not at a copy. H.264 slices ahead of the first sequence
    // parameter set do not count as pictures.
    const SPL_H264::H264HdrSeqParSet* sps = nullptr;
    int pictures = 0;
    for (auto& [position, unit] : units) {
        bool newPicture = false;
        bool intra = false;
        if (unit->kind == NavUnit_VESPictureHdr) {
            newPicture = true;
            intra = static_cast<NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>*>(unit)->header.picture_coding_type == 1;
        } else if (unit->kind == NavUnit_MPEG4VidObjPlane) {
            newPicture = true;
            intra = static_cast<NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjPlane>*>(unit)->header.vop_coding_type ==
                    SPL_MPEG4::MPEG4HdrVidObjPlane::kVopI;
        } else if (unit->kind == NavUnit_H263Picture) {
            newPicture = true;
            intra = static_cast<NavCollectionUnitTemplate<SPL_H263::H263HdrPicture>*>(unit)->header.picture_coding_type == 0;
        } else if (unit->kind == NavUnit_H264SeqParSet) {
            sps = &static_cast<NavCollectionUnitTemplate<SPL_H264::H264HdrSeqParSet>*>(unit)->header;
        } else if (unit->kind == NavUnit_H264Slice && sps != nullptr) {
            const auto& slice = static_cast<NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>*>(unit)->header;
            // Has to run before IsNewFrame, which answers for the slice just processed.
            slices.ProcessSlice(slice, *sps);
            newPicture = slices.IsNewFrame();
            // Matters only together with newPicture, so an H.264 picture is judged by its first
            // slice.
            intra = slice.IsIdr() || slice.IsSliceTypeI();
        }
        // The first picture opens a group even when it is not intra, so no picture is left without
        // one. The sequence I P P I P gives two groups, with firstPicture 0 and 3.
        if (newPicture && (intra || groups.empty())) {
            groups.emplace_back();
            groups.back().firstPicture = pictures;
            for (auto& [p, u] : pending) groups.back().units->emplace(p, u);
        } else if (!groups.empty()) {
            // The picture did not open a group, or the unit is no picture, so the waiting headers
            // join the current group. Doing this again for the same headers changes nothing,
            // because emplace leaves a key that is already there as it is.
            for (auto& [p, u] : pending) groups.back().units->emplace(p, u);
        }
        if (newPicture) {
            pending.clear();
            ++pictures;
        }
        // Held back instead of added at once, as the next picture may open a new group that has to
        // begin with these headers. Other units ahead of the first picture go into no group.
        if (IsSequenceLevel(unit->kind)) {
            pending.emplace_back(position, unit);
        } else if (!groups.empty()) {
            groups.back().units->emplace(position, unit);
        }
    }
    if (!groups.empty()) {
        // Headers after the last picture have no picture to wait for and go into the last group.
        for (auto& [p, u] : pending) groups.back().units->emplace(p, u);
    }
    return groups;
}

}  // namespace VideoUnitFeed
