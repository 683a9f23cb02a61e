#include "tests/analysis/VideoUnitFeed.h"

#include <algorithm>

#include "analysis/NavCollectionUnitKind.h"
#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavPictureBase.h"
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
#include "parser/containers/ts/TSPacketHdr.h"
#include "platform/dshow/MulDiv.h"

namespace VideoUnitFeed {

namespace {

using namespace DMX;
constexpr int64_t kNone = INT64_MAX;

template <class H>
void Add(Units& units, int64_t position, uint32_t kind, const H& header) {
    units.Insert(position, new NavCollectionUnitTemplate<H>(position, kind, header, kNone), units.empty() ? 0 : 1);
}

void RecordMpeg(const uint8_t* p, int32_t left, int64_t pos, Units& units) {
    switch (p[3]) {
    case 0xB3:
        if (SPL_VES::VESSeqHdr h; h.Parse(p, left, false)) Add(units, pos, NavUnit_VESSeqHdr, h);
        break;
    case 0xB8:
        if (SPL_VES::VESGop h; h.Parse(p, left, false)) Add(units, pos, NavUnit_VESGop, h);
        break;
    case 0x00:
        if (SPL_VES::VESPictureHdr h; h.Parse(p, left)) Add(units, pos, NavUnit_VESPictureHdr, h);
        break;
    case 0xB5:
        if (SPL_VES::VESSeqExt e; e.Parse(p, left, false)) {
            Add(units, pos, NavUnit_VESSeqExt, e);
        } else if (SPL_VES::VESPictureCodingExt c; c.Parse(p, left)) {
            Add(units, pos, NavUnit_VESPictureCodingExt, c);
        }
        break;
    default:
        break;
    }
}

struct H264Sets {
    SPL_H264::H264HdrSeqParSet sps;
    SPL_H264::H264HdrPictParSet pps;
};

void RecordH264(const uint8_t* p, int32_t left, int64_t pos, uint8_t nalType, Units& units, H264Sets& sets) {
    switch (nalType) {
    case 7:
        if (SPL_H264::H264HdrSeqParSet h; h.Parse(p, left)) {
            sets.sps = h;
            Add(units, pos, NavUnit_H264SeqParSet, h);
        }
        break;
    case 8:
        if (SPL_H264::H264HdrPictParSet h; h.Parse(p, left)) {
            sets.pps = h;
            Add(units, pos, NavUnit_H264PictParSet, h);
        }
        break;
    case 6:
        if (SPL_H264::H264HdrSEI h; h.ParseWithSPS(p, left, sets.sps) || !h.payloadTypes.empty()) {
            Add(units, pos, NavUnit_H264SEI, h);
        }
        break;
    case 9:
        if (SPL_H264::H264HdrAccessUD h; h.Parse(p, left)) Add(units, pos, NavUnit_H264AccessUD, h);
        break;
    case 1:
    case 5:
        if (SPL_H264::H264HdrSlice h; h.ParseWithParSets(p, left, sets.sps, sets.pps)) {
            Add(units, pos, NavUnit_H264Slice, h);
        }
        break;
    default:
        break;
    }
}

bool IsSequenceLevel(uint32_t kind) {
    return kind == NavUnit_VESSeqHdr || kind == NavUnit_VESSeqExt || kind == NavUnit_VESGop ||
           kind == NavUnit_H264SeqParSet || kind == NavUnit_H264PictParSet || kind == NavUnit_H264SEI ||
           kind == NavUnit_H264AccessUD;
}

}  // namespace

namespace {

// A piece of the elementary stream: where it lies in the file and in which
// PES packet.
struct Piece {
    size_t esOffset;
    int64_t fileOffset;
    int64_t packet;
    int64_t pts;
};

bool IsPicture(uint32_t kind) {
    return kind == NavUnit_VESPictureHdr || kind == NavUnit_H263Picture || kind == NavUnit_H264Slice;
}

}  // namespace

void RecordMultiplexed(const std::vector<uint8_t>& bytes, bool transport, Codec codec, Units& units) {
    std::vector<uint8_t> es;
    std::vector<Piece> pieces;
    int64_t pes = -1;
    int64_t pts = kNone;
    const auto addPiece = [&](const uint8_t* data, size_t size, int64_t fileOffset) {
        pieces.push_back({es.size(), fileOffset, pes, pts});
        es.insert(es.end(), data, data + size);
    };
    if (transport) {
        int pid = -1;
        const uint32_t size = SPL_TS::TSPacketHdr::kPacketSize;
        for (size_t at = 0; at + size <= bytes.size(); at += size) {
            SPL_TS::TSPacketHdr header;
            if (!header.Parse(bytes.data() + at, size) || !header.HasPayload() || header.GetHeaderSize() >= size) continue;
            const uint8_t* payload = bytes.data() + at + header.GetHeaderSize();
            uint32_t left = size - header.GetHeaderSize();
            if (header.IsPayloadUnitStart()) {
                SPL_PS::PSPesPacket packet;
                if (!SPL_PS::PSPesPacket::IsPESStartCode(payload) || !packet.Parse(payload, left, false)) continue;
                const uint8_t id = packet.GetStreamId();
                if (pid < 0 && id >= 0xE0 && id <= 0xEF) pid = header.GetPID();
                if (header.GetPID() != pid) continue;
                pes = static_cast<int64_t>(at);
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
        while (at + 6 <= bytes.size()) {
            const uint8_t* p = bytes.data() + at;
            if (p[0] != 0 || p[1] != 0 || p[2] != 1) {
                ++at;
                continue;
            }
            size_t length = 4;
            if (p[3] == 0xBA) {
                if (at + 14 > bytes.size()) break;
                length = (p[4] >> 6) == 1 ? 14 + (p[13] & 7) : 12;
            } else if (p[3] >= 0xBB) {
                length = 6 + ((static_cast<size_t>(p[4]) << 8) | p[5]);
                SPL_PS::PSPesPacket packet;
                const auto available = static_cast<uint32_t>(std::min(bytes.size() - at, length));
                if (video < 0 && p[3] >= 0xE0 && p[3] <= 0xEF) video = p[3];
                if (p[3] == video && packet.Parse(p, available, false)) {
                    pes = static_cast<int64_t>(at);
                    pts = packet.HasPTS() ? llMulDiv(static_cast<int64_t>(packet.GetPTS()), 2000, 18, 9) : kNone;
                    const auto header = static_cast<size_t>(packet.GetHeaderLength());
                    if (header < available) addPiece(p + header, available - header, static_cast<int64_t>(at + header));
                }
            }
            at += length;
        }
    }
    Units local;
    Record(es, codec, local);
    std::vector<int64_t> timedPackets;
    for (auto it = local.begin(); it != local.end();) {
        const auto piece = std::prev(std::upper_bound(pieces.begin(), pieces.end(), static_cast<size_t>(it->first),
                                                      [](size_t o, const Piece& q) { return o < q.esOffset; }));
        NavCollectionUnit* unit = it->second;
        const int64_t position = piece->fileOffset + (it->first - static_cast<int64_t>(piece->esOffset));
        unit->packetPosition = piece->packet;
        const bool picture = IsPicture(unit->kind);
        if (picture && piece->pts != kNone &&
            std::find(timedPackets.begin(), timedPackets.end(), piece->packet) == timedPackets.end()) {
            unit->timestamp = piece->pts;
            timedPackets.push_back(piece->packet);
        }
        units.Insert(position, unit, units.empty() ? 0 : 1);
        it = local.erase(it);
    }
}

void Record(const std::vector<uint8_t>& bytes, Codec codec, Units& units) {
    H264Sets sets;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        const uint8_t* p = bytes.data() + at;
        if (codec == Codec::H263) {
            SPL_H263::H263HdrPicture h;
            if (SPL_H263::H263HdrPicture::IsStartCode(p) && h.Parse(p, static_cast<int32_t>(bytes.size() - at))) {
                Add(units, static_cast<int64_t>(at), NavUnit_H263Picture, h);
            }
            continue;
        }
        if (p[0] != 0 || p[1] != 0 || p[2] != 1) continue;
        // A four-byte start code belongs to the zero before it.
        const auto pos = static_cast<int64_t>(at > 0 && p[-1] == 0 && codec == Codec::H264 ? at - 1 : at);
        const auto left = static_cast<int32_t>(bytes.size() - static_cast<size_t>(pos));
        if (codec == Codec::Mpeg) {
            RecordMpeg(p, left, pos, units);
        } else {
            RecordH264(bytes.data() + pos, left, pos, static_cast<uint8_t>(p[3] & 0x1F), units, sets);
        }
    }
}

std::vector<Group> CutAtIntraPictures(Units& units) {
    std::vector<Group> groups;
    std::vector<std::pair<int64_t, NavCollectionUnit*>> pending;  // sequence-level units since the last picture
    SPL_H264::H264StateSlices slices;
    const SPL_H264::H264HdrSeqParSet* sps = nullptr;
    int pictures = 0;
    for (auto& [position, unit] : units) {
        bool newPicture = false;
        bool intra = false;
        if (unit->kind == NavUnit_VESPictureHdr) {
            newPicture = true;
            intra = static_cast<NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>*>(unit)->header.picture_coding_type == 1;
        } else if (unit->kind == NavUnit_H263Picture) {
            newPicture = true;
            intra = static_cast<NavCollectionUnitTemplate<SPL_H263::H263HdrPicture>*>(unit)->header.picture_coding_type == 0;
        } else if (unit->kind == NavUnit_H264SeqParSet) {
            sps = &static_cast<NavCollectionUnitTemplate<SPL_H264::H264HdrSeqParSet>*>(unit)->header;
        } else if (unit->kind == NavUnit_H264Slice && sps != nullptr) {
            const auto& slice = static_cast<NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>*>(unit)->header;
            slices.ProcessSlice(slice, *sps);
            newPicture = slices.IsNewFrame();
            intra = slice.IsIdr() || slice.IsSliceTypeI();
        }
        if (newPicture && (intra || groups.empty())) {
            groups.emplace_back();
            groups.back().firstPicture = pictures;
            for (auto& [p, u] : pending) groups.back().units->emplace(p, u);
        } else if (!groups.empty()) {
            for (auto& [p, u] : pending) groups.back().units->emplace(p, u);
        }
        if (newPicture) {
            pending.clear();
            ++pictures;
        }
        if (IsSequenceLevel(unit->kind)) {
            pending.emplace_back(position, unit);
        } else if (!groups.empty()) {
            groups.back().units->emplace(position, unit);
        }
    }
    if (!groups.empty()) {
        for (auto& [p, u] : pending) groups.back().units->emplace(p, u);
    }
    return groups;
}

namespace {

template <class H>
const H* HeaderOf(const NavCollectionUnit& unit) {
    return &static_cast<const NavCollectionUnitTemplate<H>&>(unit).header;
}

}  // namespace

void Announce(NavParserNotify& s, int64_t position, const NavCollectionUnit& unit) {
    const int64_t packet = unit.packetPosition;
    const int64_t time = unit.timestamp;
    switch (unit.kind) {
    case NavUnit_VESPictureHdr: s.OnVESPictureHdr(position, packet, HeaderOf<SPL_VES::VESPictureHdr>(unit), time); break;
    case NavUnit_VESPictureCodingExt:
        s.OnVESPictureCodingExt(position, packet, HeaderOf<SPL_VES::VESPictureCodingExt>(unit));
        break;
    case NavUnit_VESSeqHdr: s.OnVESSeqHdr(position, packet, HeaderOf<SPL_VES::VESSeqHdr>(unit)); break;
    case NavUnit_VESSeqExt: s.OnVESSeqExt(position, packet, HeaderOf<SPL_VES::VESSeqExt>(unit)); break;
    case NavUnit_VESGop: s.OnVESGop(position, packet, HeaderOf<SPL_VES::VESGop>(unit)); break;
    case NavUnit_H264SeqParSet: s.OnH264SeqParSet(position, packet, HeaderOf<SPL_H264::H264HdrSeqParSet>(unit)); break;
    case NavUnit_H264PictParSet:
        s.OnH264PictParSet(position, packet, HeaderOf<SPL_H264::H264HdrPictParSet>(unit));
        break;
    case NavUnit_H264SEI: s.OnH264SEI(position, packet, HeaderOf<SPL_H264::H264HdrSEI>(unit)); break;
    case NavUnit_H264Slice: s.OnH264Slice(position, packet, HeaderOf<SPL_H264::H264HdrSlice>(unit), time); break;
    case NavUnit_H264AccessUD: s.OnH264AccessUD(position, packet, HeaderOf<SPL_H264::H264HdrAccessUD>(unit)); break;
    case NavUnit_H263Picture: s.OnH263Picture(position, packet, HeaderOf<SPL_H263::H263HdrPicture>(unit), time); break;
    default: break;
    }
}

}  // namespace VideoUnitFeed
