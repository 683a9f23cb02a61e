// Feeds arbitrary bytes to the group-of-pictures models, the header
// collectors and the PES seek calculator. The bytes are read as the
// navigation parser reads a stream: at every start code each codec's header
// records are tried, and what parses becomes a unit of that codec's
// collection (with packet positions, timestamps and contiguity flags drawn
// from the bytes); every PES header becomes a packet unit. Each collector
// builds a group from its collection, the group's operations run over it,
// and the PES calculator answers targets drawn from the bytes.

#include "analysis/NavCollectionUnitKind.h"
#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavCollectorH263.h"
#include "analysis/NavCollectorH264.h"
#include "analysis/NavCollectorMPEG4.h"
#include "analysis/NavCollectorMpeg.h"
#include "analysis/NavCollectorVC1.h"
#include "analysis/seek/NavScanerCalculator.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamPES.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace DMX;
// Stands for "no time" wherever a timestamp is passed in this harness.
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

// Draws values from the bytes, deterministically.
class Draw {
public:
    Draw(const uint8_t* data, size_t size) {
        // At most the first sixteen bytes seed the state, so inputs that share them start with the
        // same sequence. An empty input keeps the initial constant.
        for (size_t i = 0; i < size && i < 16; ++i) state_ = state_ * 131 + data[i];
    }
    uint64_t Next() {
        // A xorshift step: each line works on the result of the one before, so their order fixes
        // the sequence.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    int64_t Time() {
        const uint64_t v = Next();
        // One remainder in five gives no time, one gives the raw 64 bits, and three give a value
        // from 0 to 99,999,999,999, under 10,000 seconds in the 100 ns units that Pes uses.
        switch (v % 5) {
        case 0:
            return kNone;
        case 1:
            return static_cast<int64_t>(v);  // anywhere, negative too
        default:
            return static_cast<int64_t>(v % 100'000'000'000ull);
        }
    }

private:
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

struct Units : NavCollection {
    // Add puts units made with new into the collection, and clearing here lets go of them when the
    // scope ends.
    ~Units() override { Clear(); }
};

template <class H>
void Add(Units& units, Draw& draw, int64_t position, uint32_t kind, const H& header, bool timed) {
    // The packet position lies up to 4095 bytes before the header and may be negative: position 10
    // with a draw of 100 gives -90. The flag is 0 for about one unit in eight. Both are drawn into
    // locals so that their order is fixed.
    const int64_t packet = position - static_cast<int64_t>(draw.Next() % 4096);
    const auto flag = static_cast<uint8_t>(draw.Next() % 8 != 0);
    units.Insert(position, new NavCollectionUnitTemplate<H>(packet, kind, header, timed ? draw.Time() : kNone), flag);
}

void ExerciseGop(NavGopBase& gop, Draw& draw) {
    // The times are computed twice on the same group, without a time and then with a drawn one, so
    // the second call works on what the first left behind.
    gop.ComputeTimes(kNone);
    gop.ComputeTimes(draw.Time());
    gop.SetCodedTimes(static_cast<int32_t>(draw.Next()), draw.Time());
    for (int i = 0; i < 4; ++i) {
        (void)gop.FindPictureAtTime(draw.Time());
    }
    (void)gop.GetFirstDisplayed();
    (void)gop.GetLastDisplayed();
    // An empty group has no pictures to visit, but the calls around this loop still run on it.
    for (int32_t i = 0; i < gop.GetPictureCount(); ++i) {
        (void)gop.DependsOnPreviousGop(*gop.GetPicture(i));
    }
    int64_t first = 0;
    int64_t end = 0;
    gop.GetTimes(first, end);
}

template <class Gop>
void ExerciseCopies(const Gop& gop, Draw& draw) {
    Gop copy(gop);
    // Assigning a group to itself must not lose the pictures it is about to read. The operations
    // then run on the copy, so anything it failed to take over is used.
    copy.Assign(copy);
    ExerciseGop(copy, draw);
}

void Video(const uint8_t* data, size_t size, Draw& draw) {
    Units ves, h264, mpeg4, vc1, h263;
    // These four keep the last header of their type that parsed. Dependent headers are parsed
    // against them, or against the default-constructed values until one has been seen.
    SPL_H264::H264HdrSeqParSet sps;
    SPL_H264::H264HdrPictParSet pps;
    SPL_MPEG4::MPEG4HdrVidObjLayer layer;
    SPL_VC1::VC1HdrSequenceLayer sequence;
    // The bound leaves four readable bytes at p, enough for the start code and the code byte.
    // Writing at + 4 instead of size - 4 avoids wrapping on inputs shorter than four bytes.
    for (size_t at = 0; at + 4 <= size; ++at) {
        const uint8_t* p = data + at;
        const auto left = static_cast<int32_t>(size - at);
        const auto pos = static_cast<int64_t>(at);
        // Tested before the 00 00 01 filter, because an H.263 picture start code has a third byte
        // of 0x80 to 0x83 and the filter would skip it.
        if (SPL_H263::H263HdrPicture::IsStartCode(p)) {
            SPL_H263::H263HdrPicture h;
            if (h.Parse(p, left)) Add(h263, draw, pos, NavUnit_H263Picture, h, true);
        }
        if (p[0] != 0 || p[1] != 0 || p[2] != 1) continue;
        // The codecs don't exclude one another: 0x27 is tried as an H.264 sequence parameter set
        // (0x27 & 0x1F = 7) and again as an MPEG-4 layer.
        const uint8_t code = p[3];
        // MPEG-1/2 video
        if (code == 0xB3) {
            SPL_VES::VESSeqHdr h;
            if (h.Parse(p, left, false)) Add(ves, draw, pos, NavUnit_VESSeqHdr, h, false);
        } else if (code == 0xB8) {
            SPL_VES::VESGop h;
            if (h.Parse(p, left, false)) Add(ves, draw, pos, NavUnit_VESGop, h, false);
        } else if (code == 0x00) {
            SPL_VES::VESPictureHdr h;
            if (h.Parse(p, left)) Add(ves, draw, pos, NavUnit_VESPictureHdr, h, true);
        } else if (code == 0xB5) {
            SPL_VES::VESSeqExt e;
            SPL_VES::VESPictureCodingExt c;
            // Both extensions share code 0xB5, so the picture coding extension is tried when the
            // sequence extension doesn't parse.
            if (e.Parse(p, left, false)) {
                Add(ves, draw, pos, NavUnit_VESSeqExt, e, false);
            } else if (c.Parse(p, left)) {
                Add(ves, draw, pos, NavUnit_VESPictureCodingExt, c, false);
            }
        }
        // H.264
        switch (code & 0x1F) {
        case 7:
            // Parsing goes into a local, so a damaged set doesn't overwrite the last good one that
            // slices and SEI depend on.
            if (SPL_H264::H264HdrSeqParSet h; h.Parse(p, left)) {
                sps = h;
                Add(h264, draw, pos, NavUnit_H264SeqParSet, h, false);
            }
            break;
        case 8:
            if (SPL_H264::H264HdrPictParSet h; h.Parse(p, left)) {
                pps = h;
                Add(h264, draw, pos, NavUnit_H264PictParSet, h, false);
            }
            break;
        case 6:
            // A message that fails part way is still kept if it listed a payload type, so the
            // collector also meets incomplete SEI.
            if (SPL_H264::H264HdrSEI h; h.ParseWithSPS(p, left, sps) || !h.payloadTypes.empty()) {
                Add(h264, draw, pos, NavUnit_H264SEI, h, false);
            }
            break;
        case 9:
            if (SPL_H264::H264HdrAccessUD h; h.Parse(p, left)) Add(h264, draw, pos, NavUnit_H264AccessUD, h, false);
            break;
        case 1:
        case 5:
            // Uses whichever parameter sets came last, without matching ids here, so a slice can
            // be read against a set that wasn't meant for it.
            if (SPL_H264::H264HdrSlice h; h.ParseWithParSets(p, left, sps, pps)) {
                Add(h264, draw, pos, NavUnit_H264Slice, h, true);
            }
            break;
        default:
            break;
        }
        // MPEG-4 Part 2
        if (code >= 0x20 && code <= 0x2F) {
            if (SPL_MPEG4::MPEG4HdrVidObjLayer h; h.Parse(p, left, nullptr)) {
                layer = h;
                Add(mpeg4, draw, pos, NavUnit_MPEG4VidObjLayer, h, false);
            }
        } else if (code == 0xB6) {
            // The plane is read with the last good layer, so layers and planes have to be handled
            // in stream order.
            if (SPL_MPEG4::MPEG4HdrVidObjPlane h; h.Parse(p, left, layer)) {
                Add(mpeg4, draw, pos, NavUnit_MPEG4VidObjPlane, h, true);
            }
        }
        // VC-1
        if (code == 0x0F) {
            if (SPL_VC1::VC1HdrSequenceLayer h; h.Parse(p, left)) {
                sequence = h;
                Add(vc1, draw, pos, NavUnit_VC1SequenceLayer, h, false);
            }
        } else if (code == 0x0E) {
            // Entry points and pictures both depend on the last sequence layer, as slices do on
            // their parameter sets.
            if (SPL_VC1::VC1HdrEntryPoint h; h.ParseWithSequenceLayer(p, left, sequence)) {
                Add(vc1, draw, pos, NavUnit_VC1EntryPoint, h, false);
            }
        } else if (code == 0x0D) {
            if (SPL_VC1::VC1HdrPictureLayer h; h.ParseWithSequenceLayer(p, left, sequence)) {
                Add(vc1, draw, pos, NavUnit_VC1PictureLayer, h, true);
            }
        }
    }

    NavGopMpeg mpegGop;
    // The collector is a temporary that fills the group through a pointer, so the group is
    // declared first and outlives it.
    NavCollectorMpeg(&mpegGop, static_cast<uint32_t>(draw.Next())).Collect(ves);
    ExerciseGop(mpegGop, draw);
    ExerciseCopies(mpegGop, draw);

    NavGopH264 h264Gop;
    // The collector gets the last sets parsed in the whole input, which may differ from those in
    // force at the first unit.
    NavCollectorH264(&h264Gop, sps, pps).Collect(h264);
    ExerciseGop(h264Gop, draw);
    ExerciseCopies(h264Gop, draw);

    NavGopMPEG4 mpeg4Gop;
    NavCollectorMPEG4(&mpeg4Gop, layer).Collect(mpeg4);
    ExerciseGop(mpeg4Gop, draw);

    NavGopVC1 vc1Gop;
    NavCollectorVC1(&vc1Gop, sequence).Collect(vc1);
    ExerciseGop(vc1Gop, draw);

    NavGopH263 h263Gop;
    NavCollectorH263(&h263Gop).Collect(h263);
    ExerciseGop(h263Gop, draw);
    ExerciseCopies(h263Gop, draw);

    // Another codec's units reach a collector that ignores them.
    NavCollectorMpeg(&mpegGop, 400000).Collect(h264);
    // Both groups were already filled above, so these calls also collect into groups that aren't
    // new.
    NavCollectorH264(&h264Gop, sps, pps).Collect(ves);
}

void Pes(const uint8_t* data, size_t size, Draw& draw) {
    SRRoot root(nullptr);
    SPL::StreamIdentifier id;
    id.Set(1, 0xBD, 0, 0, 0);
    auto* stream = new SRStreamPES(id, 0);
    // The stream joins the root before stream->program is first used; its constructor was given an
    // id and 0, but no program.
    root.AddStream(stream);
    root.settings.bitRate = static_cast<uint32_t>(draw.Next());
    stream->program->startTime = draw.Time();
    // Nine bytes reach through the header length field, the fixed part of a PES header with
    // optional fields.
    for (size_t at = 0; at + 9 <= size; ++at) {
        if (!SPL_PS::PSPesPacket::IsPESStartCode(data + at)) continue;
        SPL_PS::PSPesPacket pes;
        if (!pes.Parse(data + at, static_cast<uint32_t>(size - at), false)) continue;
        // Converts 90 kHz ticks to 100 ns units: 90000 * 1000 / 9 = 10,000,000 for one second.
        // Multiplying first keeps the precision, and a 33-bit PTS times 1000 fits easily in 64
        // bits.
        const int64_t time = pes.HasPTS() ? static_cast<int64_t>(pes.GetPTS()) * 1000 / 9 : kNone;
        const auto flag = static_cast<uint8_t>(draw.Next() % 8 != 0);
        const auto pos = static_cast<int64_t>(at);
        // About one packet in seven gets a drawn time instead of its own, so times may jump, run
        // backwards or be absent.
        stream->units.Insert(pos, new NavCollectionUnit(pos, NavUnit_PESPacket, draw.Next() % 7 == 0 ? draw.Time() : time),
                             flag);
        if (draw.Next() % 5 == 0) {
            const int64_t marker = pos + 1 + static_cast<int64_t>(draw.Next() % 8);
            // Markers land 1 to 8 bytes after a packet, so two can meet: packets at 0 and 4 may
            // both draw position 6. The second is then left out.
            if (stream->units.find(marker) == stream->units.end()) {
                stream->units.Insert(marker, new NavCollectionUnit(marker, NavUnit_RangeMarker, kNone),
                                     static_cast<uint8_t>(draw.Next() & 1));
            }
        }
    }
    NavScanerCalculator& calculator = *stream->GetCalculator();
    for (int round = 0; round < 6; ++round) {
        NavSeekPosition target;
        target.unit = static_cast<uint32_t>(draw.Next() % 3);
        target.time = draw.Time();
        target.bytePosition = draw.Time();
        // The method changes from round to round on the same root and units, so the calculator
        // must follow the current setting.
        root.settings.seekMethod = static_cast<uint32_t>(draw.Next() % 3);
        // Clears the previous round's result before a new target is set, so that each target is
        // answered afresh.
        stream->ResetSeekResult();
        calculator.SetSeekPosition(target);
        // The second calculation receives start and end as the first left them, not these initial
        // values.
        int64_t start = kNone;
        int64_t end = 0;
        (void)calculator.CalculateScanRange(&start, &end);
        (void)calculator.CalculateScanRangeAt(&start, &end, draw.Time(), draw.Time());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact heap copy, so that any read past the end is reported.
    const std::vector<uint8_t> copy(data, data + size);
    Draw draw(copy.data(), copy.size());
    // Both steps share one generator, so the values Pes draws depend on how many Video used;
    // swapping them would change what a saved input does. With an empty input neither scan loop
    // runs, but the collectors and the calculator still work on empty collections.
    Video(copy.data(), copy.size(), draw);
    Pes(copy.data(), copy.size(), draw);
    return 0;
}
