// The index builders fed header by header, for what ffmpeg cannot make:
// MPEG-2 group and field layouts and repeated fields, MPEG-4 increments
// across a second and sprite planes, VC-1 pull-down and skipped pictures,
// H.263 temporal references across their wrap; then the alignment of the
// streams' times and the registry's duration from an index.

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "navigation/SRRoot.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamPES.h"
#include "navigation/index/IDXIndexator.h"
#include "navigation/index/IDXStreamH263.h"
#include "navigation/index/IDXStreamMPEG4.h"
#include "navigation/index/IDXStreamVC1.h"
#include "navigation/index/IDXStreamVES.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

namespace {

using DMX::UnitEntry;
constexpr int64_t kNone = DMX::TimeLine::kNone;

// A parsed header of class H with the fields a test sets, marked valid.
template <typename H>
struct Valid : H {
    Valid() { H::SetValid(true); }
};

SPL::StreamIdentifier Id(uint8_t streamId = 0xE0) {
    SPL::StreamIdentifier id;
    id.streamId = streamId;
    return id;
}

// "number:type:distance" per entry in decode order.
std::string Layout(const DMX::IDXStreamBase& index) {
    std::string out;
    for (const UnitEntry& e : index.Entries()) {
        static const char* kTypes = "-IPBR";
        out += (out.empty() ? "" : " ") + std::to_string(e.number) + ":" + kTypes[e.pictureType] + ":" +
               std::to_string(e.distance);
    }
    return out;
}

std::string Times(const DMX::IDXStreamBase& index) {
    std::string out;
    for (const UnitEntry& e : index.Entries()) out += (out.empty() ? "" : " ") + std::to_string(e.time);
    return out;
}

// MPEG-1/2: a builder with frame period 400000 and the headers of a test.
class VesFeed {
public:
    VesFeed() : index_(Id(), SPL_VES::VESStreamDetector()) {
        Valid<SPL_VES::VESSeqHdr> seq;
        seq.framePeriod = 400000;
        index_.Reset();
        index_.OnVESSeqHdr(0, position_, &seq);
    }
    void SequenceExtension(bool progressive) {
        Valid<SPL_VES::VESSeqExt> ext;
        ext.progressive_sequence = progressive ? 1 : 0;
        index_.OnVESSeqExt(0, position_, &ext);
    }
    void Gop() { index_.OnVESGop(0, position_ += 100, nullptr); }
    // type: 'I', 'P', 'B'; then the coding extension when rff/frame given.
    void Picture(char type, uint16_t temporalReference, bool progressiveFrame = false, bool rff = false,
                 bool tff = false) {
        Valid<SPL_VES::VESPictureHdr> h;
        h.temporal_reference = temporalReference;
        h.picture_coding_type = type == 'I' ? 1 : type == 'P' ? 2 : 3;
        index_.OnVESPictureHdr(0, position_ += 100, &h, kNone);
        Valid<SPL_VES::VESPictureCodingExt> ext;
        ext.progressive_frame = progressiveFrame ? 1 : 0;
        ext.repeat_first_field = rff ? 1 : 0;
        ext.top_field_first = tff ? 1 : 0;
        index_.OnVESPictureCodingExt(0, position_, &ext);
    }
    DMX::IDXStreamVES& End() {
        index_.EndOfData();
        return index_;
    }

private:
    DMX::IDXStreamVES index_;
    int64_t position_ = 0;
};

TEST(IDXStreamVES, OpenGroupLeadingBPicturesReachBackToThePreviousI) {
    VesFeed feed;
    feed.Gop();
    feed.Picture('I', 0);
    feed.Gop();
    const char* types = "IBBPBB";
    const uint16_t references[] = {2, 0, 1, 5, 3, 4};
    for (int i = 0; i < 6; ++i) feed.Picture(types[i], references[i]);
    const DMX::IDXStreamVES& index = feed.End();
    // Count 1 before the second group: numbers 3 1 2 6 4 5; the leading B
    // pictures step back to entry 0, the I of the first group.
    EXPECT_EQ(Layout(index), "0:I:0 3:I:0 1:B:2 2:B:3 6:P:3 4:B:4 5:B:5");
    EXPECT_EQ(Times(index), "0 1200000 400000 800000 2400000 1600000 2000000");
    // The group header's packet is where reading for its I picture starts.
    EXPECT_EQ(index.Entries()[0].position, 0);
    EXPECT_EQ(index.Entries()[1].position, 300);
    EXPECT_EQ(index.Entries()[2].position, 500);
}

TEST(IDXStreamVES, DurationsOfFieldPairsAndRepeatedFields) {
    struct Row {
        const char* name;
        bool progressiveSequence;
        bool progressiveFrame, rff, tff;
        const char* times;  // of I, P, P: the first picture's duration shows in the second time
    };
    const Row rows[] = {
        {"plain frame", false, false, false, false, "0 400000 800000"},
        {"interlaced sequence, repeated field: 1.5 periods", false, true, true, false, "0 600000 1000000"},
        {"repeated field without progressive_frame: 1 period", false, false, true, false, "0 400000 800000"},
        {"progressive sequence, repeat, top first: 3 periods", true, true, true, true, "0 1200000 1600000"},
        {"progressive sequence, repeat: 2 periods", true, true, true, false, "0 800000 1200000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VesFeed feed;
        feed.SequenceExtension(row.progressiveSequence);
        feed.Gop();
        feed.Picture('I', 0, row.progressiveFrame, row.rff, row.tff);
        feed.Picture('P', 1);
        feed.Picture('P', 2);
        EXPECT_EQ(Times(feed.End()), row.times);
    }
    // Two fields of one frame: equal temporal reference, no header between.
    VesFeed fields;
    fields.Gop();
    fields.Picture('I', 0);
    fields.Picture('I', 0);
    fields.Picture('P', 1);
    fields.Picture('P', 1);
    EXPECT_EQ(Layout(fields.End()), "0:I:0 1:P:1");
}

TEST(IDXStreamMPEG4, IncrementsAcrossASecondSpritePlanesAndNoLayer) {
    Valid<SPL_MPEG4::MPEG4HdrVidObjLayer> layer;
    layer.vop_time_increment_resolution = 30;
    DMX::IDXStreamMPEG4 index(Id(), layer);
    index.Reset();
    const uint32_t increments[] = {28, 29, 1, 2};
    const uint8_t types[] = {0, 1, 3, 2};  // I, P, S, B
    for (int i = 0; i < 4; ++i) {
        Valid<SPL_MPEG4::MPEG4HdrVidObjPlane> plane;
        plane.vop_time_increment = increments[i];
        plane.vop_coding_type = types[i];
        index.OnMPEG4VidObjPlane(0, 100 * i, &plane, kNone);
    }
    index.EndOfData();
    // The third plane's base grew by 30: key 31, time 31 s / 30. The sprite
    // plane is written as P; distances back to the I plane.
    EXPECT_EQ(Layout(index), "0:I:0 1:P:1 2:P:2 3:B:3");
    EXPECT_EQ(Times(index), "9333333 9666666 10333333 10666666");

    // Without a valid layer the increments have no scale: no pictures.
    DMX::IDXStreamMPEG4 unscaled(Id(), SPL_MPEG4::MPEG4HdrVidObjLayer());
    unscaled.Reset();
    Valid<SPL_MPEG4::MPEG4HdrVidObjPlane> plane;
    unscaled.OnMPEG4VidObjPlane(0, 0, &plane, kNone);
    unscaled.EndOfData();
    EXPECT_EQ(unscaled.GetEntryCount(), 0);
}

TEST(IDXStreamVC1, PullDownDurationsAndSkippedPictures) {
    Valid<SPL_VC1::VC1HdrSequenceLayer> sequence;
    sequence.PULLDOWN = 1;
    const int64_t period = sequence.GetAvgTimePerFrame();
    DMX::IDXStreamVC1 index(Id(), 400000);
    index.Reset();
    index.OnVC1SequenceLayer(0, 0, &sequence);
    struct Picture {
        uint32_t type;
        uint8_t rptfrm, rff;
    };
    using L = SPL_VC1::VC1HdrPictureLayer;
    const Picture pictures[] = {{L::kPictureI, 2, 0}, {L::kPictureP, 0, 1}, {L::kPictureSkipped, 0, 0},
                                {L::kPictureBI, 0, 0}, {L::kPictureP, 0, 0}};
    int64_t at = 0;
    for (const Picture& p : pictures) {
        Valid<L> h;
        h.pictureType = p.type;
        h.RPTFRM = p.rptfrm;
        h.RFF = p.rff;
        index.OnVC1PictureLayer(0, at += 100, &h, kNone);
    }
    index.EndOfData();
    // Progressive with RPTFRM 2: three periods; RFF with RPTFRM 0: 1.5. The
    // skipped picture keeps its time but gets no entry; writing goes on.
    EXPECT_EQ(Layout(index), "0:I:0 1:P:1 3:B:2 4:P:3");
    const int64_t t1 = 3 * period, t2 = t1 + period * 3 / 2, t3 = t2 + period;
    EXPECT_EQ(Times(index), std::to_string(0) + " " + std::to_string(t1) + " " + std::to_string(t3) + " " +
                                std::to_string(t3 + period));
    EXPECT_EQ(index.Entries()[0].position, 0);  // from the sequence layer's packet
}

TEST(IDXStreamH263, TemporalReferenceWrapKeepsDisplayOrder) {
    DMX::IDXStreamH263 index(Id(), SPL_H263::H263StreamDescriptor());
    index.Reset();
    struct Picture {
        uint8_t tr;
        uint32_t type;
    };
    using H = SPL_H263::H263HdrPicture;
    const Picture pictures[] = {{250, H::kPictureI}, {252, H::kPictureP}, {254, H::kPictureB},
                                {0, H::kPictureP},   {2, H::kPictureP},   {4, H::kPictureI}};
    int64_t at = 0;
    for (const Picture& p : pictures) {
        Valid<H> h;
        h.TR = p.tr;
        h.pictureType = p.type;
        index.OnH263Picture(0, at += 100, &h, kNone);
    }
    index.EndOfData();
    const int64_t d = Valid<H>().GetAvgTimePerFrame();
    EXPECT_EQ(Layout(index), "0:I:0 1:P:1 2:B:2 3:P:3 4:P:4 5:I:0");
    EXPECT_EQ(index.Entries()[3].time, 3 * d);
    EXPECT_EQ(index.Entries()[5].time, 5 * d);
}

// Alignment: an other stream (PES, not audio) and the reference (audio).
struct Entry {
    int64_t time, timestamp, position;
};

struct AlignCase {
    const char* name;
    std::vector<Entry> reference, other;
    std::string referenceTimes, otherTimes;
};

std::vector<UnitEntry> Make(const std::vector<Entry>& rows) {
    std::vector<UnitEntry> out;
    for (const Entry& r : rows) out.emplace_back(r.time, r.timestamp, 0, r.position);
    return out;
}

TEST(IDXIndexator, AlignTimesCases) {
    constexpr int64_t S = 10000000;
    const AlignCase cases[] = {
        {"timestamps 0 1 2 s on 0 1 2.5 s: the drift of -0.5 s carries to the next entries",
         {{0, 0, 0}, {S, S, 10}, {25 * S / 10, 2 * S, 20}, {35 * S / 10, kNone, 30}},
         {},
         "0 10000000 20000000 30000000",
         ""},
        {"a 10 s jump is not corrected; the other stream far from it keeps its offset",
         {{0, 5 * S, 0}, {S, 16 * S, 20}},
         {{0, 5 * S + S / 2, 10}, {S, 5 * S + 15 * S / 10, 30}},
         "0 10000000",
         "5000000 15000000"},
        {"a drift of exactly +2 s and -2 s is corrected",
         {{0, 0, 0}, {S, 3 * S, 10}, {2 * S, 0, 20}},
         {},
         "0 30000000 0",
         ""},
        {"an other stream exactly 2 s from the reference timestamp keeps its offset",
         {{0, 0, 0}},
         {{0, 2 * S, 10}, {S, S + S / 2, 20}},
         "0",
         "0 15000000"},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        DMX::SRStreamPES other(Id(0xE0), 0);
        DMX::SRStreamAudio reference(Id(0xC0), 0);
        other.GetIndexStream()->SetEntries(Make(c.other));
        reference.GetIndexStream()->SetEntries(Make(c.reference));
        DMX::IDXIndexator::AlignTimes({&other, &reference});
        EXPECT_EQ(Times(*reference.GetIndexStream()), c.referenceTimes);
        EXPECT_EQ(Times(*other.GetIndexStream()), c.otherTimes);
        for (const UnitEntry& e : reference.GetIndexStream()->Entries()) EXPECT_EQ(e.owner, nullptr);
    }
    // One stream: nothing changes.
    DMX::SRStreamAudio alone(Id(0xC0), 0);
    alone.GetIndexStream()->SetEntries(Make({{0, 5 * S, 0}, {S, 9 * S, 10}}));
    DMX::IDXIndexator::AlignTimes({&alone});
    EXPECT_EQ(Times(*alone.GetIndexStream()), "0 10000000");
}

TEST(SRRootIndexDuration, SpanPlusOneAverageEntryAndUnknownBelowTwoEntries) {
    struct Row {
        const char* name;
        std::vector<int64_t> times;
        int64_t duration;
    };
    std::vector<int64_t> fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back(400000LL * i);
    const Row rows[] = {
        {"50 entries 400000 apart: 2 s", fifty, 20000000},
        {"no entry: unknown", {}, kNone},
        {"one entry: unknown", {7}, kNone},
        {"times at the ends of the range saturate", {INT64_MIN / 2 - 10, INT64_MAX / 2 + 10}, kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DMX::SRRoot root(nullptr);
        auto* stream = new DMX::SRStreamAudio(Id(0xC0), 0);
        std::vector<UnitEntry> entries;
        for (int64_t t : row.times) entries.emplace_back(t, kNone, 0, 0);
        stream->GetIndexStream()->SetEntries(entries);
        root.AddStream(stream);
        root.UpdateDurationFromIndex();
        EXPECT_EQ(root.Settings().duration, row.duration);
    }
}

}  // namespace
