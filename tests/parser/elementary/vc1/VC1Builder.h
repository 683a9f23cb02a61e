/*
 * Turns plain structs of syntax values into the bytes of VC-1 headers and short streams. An
 * overload of Fields lists a struct's values with their bit widths in stream order, and the header
 * functions wrap that list behind a start code. Flags decide which later fields are written, and a
 * picture's layout also depends on its sequence, so the same sequence struct must be used for the
 * sequence header and for the pictures after it. An entry point likewise needs one fullness value
 * per leaky bucket of its sequence, which EntryFor arranges. Values are written as given, so a
 * test can set unusual combinations.
 */
#pragma once
// Builds VC-1 sequence layers, entry points and pictures field by field
// (SMPTE 421M syntax), for the VC-1 tests and the detector matrix.

#include "tests/parser/elementary/StreamFixtureSupport.h"

#include <cstdint>
#include <vector>

namespace VC1Fixture {

using StreamFixture::Field;

// An advanced-profile sequence header; the defaults are a 1920 x 1080
// progressive sequence without display extension or HRD parameters.
struct Sequence {
    uint8_t profile = 3;
    uint8_t level = 3;
    uint8_t colordiff = 1;
    uint8_t frmrtq = 7;
    uint8_t bitrtq = 31;
    uint8_t postproc = 0;
    // The coded size is stored as half the size minus one: (959 + 1) * 2 = 1920 here and (539 + 1)
    // * 2 = 1080 below.
    uint16_t maxCodedWidth = 959;
    uint16_t maxCodedHeight = 539;
    uint8_t pulldown = 0;
    uint8_t interlace = 0;
    uint8_t tfcntrflag = 0;
    uint8_t finterp = 0;
    uint8_t psf = 0;
    uint8_t displayExt = 0;
    // The display size is stored minus one without halving, so 1919 stands for 1920. It is written
    // only when displayExt is set.
    uint16_t dispWidth = 1919;
    uint16_t dispHeight = 1079;
    uint8_t aspectFlag = 0;
    uint8_t aspect = 1;
    uint8_t aspectHoriz = 0;
    uint8_t aspectVert = 0;
    uint8_t frameRateFlag = 0;
    uint8_t frameRateInd = 0;
    uint8_t frameRateNr = 0;
    uint8_t frameRateDr = 0;
    uint16_t frameRateExp = 0;
    uint8_t colorFlag = 0;
    uint8_t colorPrim = 1;
    uint8_t transferChar = 1;
    uint8_t matrixCoef = 1;
    uint8_t hrd = 0;
    uint8_t rateExponent = 4;
    uint8_t bufferExponent = 6;
    // The number of rates is written as the bucket count, in 5 bits, so at most 31 fit. hrdBuffers
    // needs at least as many entries, because both vectors are read with the same index.
    std::vector<uint16_t> hrdRates;
    std::vector<uint16_t> hrdBuffers;
};

// Without optional parts the list is 47 bits up to displayExt plus the hrd flag, 48 bits or six
// bytes. Each flag goes out before the fields it governs, and a cleared flag leaves them out
// altogether, so the order of these steps is the syntax itself.
inline std::vector<Field> Fields(const Sequence& s) {
    std::vector<Field> f = {{s.profile, 2},  {s.level, 3},     {s.colordiff, 2},      {s.frmrtq, 3},
                            {s.bitrtq, 5},   {s.postproc, 1},  {s.maxCodedWidth, 12}, {s.maxCodedHeight, 12},
                            {s.pulldown, 1}, {s.interlace, 1}, {s.tfcntrflag, 1},     {s.finterp, 1},
                            {1, 1},          {s.psf, 1},       {s.displayExt, 1}};
    if (s.displayExt != 0) {
        f.insert(f.end(), {{s.dispWidth, 14}, {s.dispHeight, 14}, {s.aspectFlag, 1}});
        if (s.aspectFlag != 0) {
            f.push_back({s.aspect, 4});
            // Aspect code 15 is the one followed by an explicit ratio, 8 bits for each side; with
            // other codes aspectHoriz and aspectVert are ignored.
            if (s.aspect == 15) f.insert(f.end(), {{s.aspectHoriz, 8}, {s.aspectVert, 8}});
        }
        f.push_back({s.frameRateFlag, 1});
        if (s.frameRateFlag != 0) {
            f.push_back({s.frameRateInd, 1});
            // The indicator chooses between one 16-bit rate value and a numerator and denominator
            // code of 8 and 4 bits; the unused form is not written.
            if (s.frameRateInd != 0) {
                f.push_back({s.frameRateExp, 16});
            } else {
                f.insert(f.end(), {{s.frameRateNr, 8}, {s.frameRateDr, 4}});
            }
        }
        f.push_back({s.colorFlag, 1});
        if (s.colorFlag != 0) f.insert(f.end(), {{s.colorPrim, 8}, {s.transferChar, 8}, {s.matrixCoef, 8}});
    }
    f.push_back({s.hrd, 1});
    if (s.hrd != 0) {
        // The two exponents are written once and shared by all buckets; then come rate and buffer
        // size, 16 bits each, bucket by bucket.
        f.insert(f.end(), {{s.hrdRates.size(), 5}, {s.rateExponent, 4}, {s.bufferExponent, 4}});
        for (size_t n = 0; n < s.hrdRates.size(); ++n) f.insert(f.end(), {{s.hrdRates[n], 16}, {s.hrdBuffers[n], 16}});
    }
    return f;
}

// A simple or main profile sequence layer (the STRUCT_C layout).
struct SimpleMain {
    uint8_t profile = 1;
    uint8_t lowBits = 0;
    uint8_t frmrtq = 3;
    uint8_t bitrtq = 17;
    uint8_t loopfilter = 1;
    uint8_t multires = 0;
    uint8_t fastuvmc = 1;
    uint8_t extendedMv = 0;
    uint8_t dquant = 1;
    uint8_t vstransform = 1;
    uint8_t overlap = 0;
    uint8_t syncmarker = 1;
    uint8_t rangered = 0;
    uint8_t maxbframes = 2;
    uint8_t quantizer = 2;
    uint8_t finterp = 0;
};

// Nothing is optional here: the widths always add up to 32 bits. The literal 0 and 1 entries hold
// reserved positions and must stay in place, or the later fields would shift.
inline std::vector<Field> Fields(const SimpleMain& s) {
    return {{s.profile, 2},  {s.lowBits, 2},     {s.frmrtq, 3},    {s.bitrtq, 5},   {s.loopfilter, 1},
            {1, 1},          {s.multires, 1},    {0, 1},           {s.fastuvmc, 1}, {s.extendedMv, 1},
            {s.dquant, 2},   {s.vstransform, 1}, {0, 1},           {s.overlap, 1},  {s.syncmarker, 1},
            {s.rangered, 1}, {s.maxbframes, 3},  {s.quantizer, 2}, {s.finterp, 1},  {1, 1}};
}

// The defaults give the shortest entry point, 13 fixed bits and three cleared flags, 16 bits in
// all. Fields behind a cleared flag keep their value in the struct but do not reach the stream.
struct EntryPoint {
    uint8_t brokenLink = 0;
    uint8_t closedEntry = 1;
    uint8_t panscan = 0;
    uint8_t refdist = 1;
    uint8_t loopfilter = 1;
    uint8_t fastuvmc = 0;
    uint8_t extendedMv = 0;
    uint8_t dquant = 2;
    uint8_t vstransform = 1;
    uint8_t overlap = 1;
    uint8_t quantizer = 1;
    // One per leaky bucket of the sequence's HRD parameters.
    std::vector<uint8_t> hrdFull;
    uint8_t codedSizeFlag = 0;
    uint16_t codedWidth = 0;
    uint16_t codedHeight = 0;
    uint8_t extendedDmv = 0;
    uint8_t rangeMapYFlag = 0;
    uint8_t rangeMapY = 0;
    uint8_t rangeMapUVFlag = 0;
    uint8_t rangeMapUV = 0;
};

inline std::vector<Field> Fields(const EntryPoint& e) {
    std::vector<Field> f = {{e.brokenLink, 1},  {e.closedEntry, 1}, {e.panscan, 1},    {e.refdist, 1},
                            {e.loopfilter, 1},  {e.fastuvmc, 1},    {e.extendedMv, 1}, {e.dquant, 2},
                            {e.vstransform, 1}, {e.overlap, 1},     {e.quantizer, 2}};
    // The entry point carries no count of these values; a parser takes it from the sequence. A
    // different number here would shift all the fields that follow.
    for (uint8_t full : e.hrdFull) f.push_back({full, 8});
    f.push_back({e.codedSizeFlag, 1});
    if (e.codedSizeFlag != 0) f.insert(f.end(), {{e.codedWidth, 12}, {e.codedHeight, 12}});
    // This bit hangs on extendedMv rather than on a flag of its own, so setting extendedDmv alone
    // changes nothing in the output.
    if (e.extendedMv != 0) f.push_back({e.extendedDmv, 1});
    f.push_back({e.rangeMapYFlag, 1});
    if (e.rangeMapYFlag != 0) f.push_back({e.rangeMapY, 3});
    f.push_back({e.rangeMapUVFlag, 1});
    if (e.rangeMapUVFlag != 0) f.push_back({e.rangeMapUV, 3});
    return f;
}

// Picture types as the picture layer record numbers them.
enum Type : uint32_t { kI = 1, kP = 2, kB = 3, kBI = 4, kSkipped = 5 };

// An advanced-profile picture header.
struct Picture {
    Type type = kI;
    uint32_t fcm = 0;    // 0 progressive, 2 frame interlace, 3 field interlace
    // Used only with fcm 3, where it takes the place of type.
    uint8_t fptype = 0;  // field interlace: the type of the field pair
    uint8_t tfcntr = 0x21;
    uint8_t rptfrm = 0;
    uint8_t tff = 0;
    uint8_t rff = 0;
};

// The fcm bits go out only for an interlaced sequence, so a nonzero fcm needs s.interlace set as
// well.
inline std::vector<Field> Fields(const Picture& p, const Sequence& s) {
    std::vector<Field> f;
    if (s.interlace != 0) {
        if (p.fcm == 0) {
            f.push_back({0, 1});
        } else {
            // The coding mode has a variable length: 0 is progressive, 10 frame interlace and 11
            // field interlace.
            f.push_back({p.fcm == 3 ? 3u : 2u, 2});
        }
    }
    if (p.fcm == 3) {
        f.push_back({p.fptype, 3});
    } else {
        switch (p.type) {
            case kP: f.push_back({0, 1}); break;
            case kB: f.push_back({2, 2}); break;
            case kI: f.push_back({6, 3}); break;
            case kBI: f.push_back({14, 4}); break;
            case kSkipped: f.push_back({15, 4}); break;
        }
    }
    if (s.tfcntrflag != 0) f.push_back({p.tfcntr, 8});
    if (s.pulldown != 0) {
        // Pulldown takes two bits either way: a repeat count for progressive or psf sequences,
        // otherwise two separate field flags. The sequence decides this, not the picture's own
        // fcm.
        if (s.interlace == 0 || s.psf != 0) {
            f.push_back({p.rptfrm, 2});
        } else {
            f.insert(f.end(), {{p.tff, 1}, {p.rff, 1}});
        }
    }
    return f;
}

// A simple or main profile picture header.
struct SimplePicture {
    Type type = kI;
    uint8_t interpfrm = 1;
    uint8_t frmcnt = 2;
    uint8_t rangeredfrm = 1;
};

inline std::vector<Field> Fields(const SimplePicture& p, const SimpleMain& s) {
    std::vector<Field> f;
    if (s.finterp != 0) f.push_back({p.interpfrm, 1});
    f.push_back({p.frmcnt, 2});
    if (s.rangered != 0) f.push_back({p.rangeredfrm, 1});
    if (s.maxbframes == 0) {
        f.push_back({p.type == kI ? 0u : 1u, 1});
    } else {
        f.push_back(p.type == kP ? Field{1, 1} : p.type == kI ? Field{1, 2} : Field{0, 2});
    }
    return f;
}

// The start code suffix tells the units apart: 0x0F for a sequence, 0x0E for an entry point and
// 0x0D for a picture.
inline std::vector<uint8_t> SequenceHeader(const Sequence& s) { return StreamFixture::StartCodeWith(0x0F, Fields(s)); }
inline std::vector<uint8_t> SequenceHeader(const SimpleMain& s) {
    return StreamFixture::StartCodeWith(0x0F, Fields(s));
}
inline std::vector<uint8_t> EntryPointHeader(const EntryPoint& e) {
    return StreamFixture::StartCodeWith(0x0E, Fields(e));
}
// Picture headers followed by picture data.
inline std::vector<uint8_t> Coded(const Picture& p, const Sequence& s, size_t dataBytes = 40) {
    return StreamFixture::Concat({StreamFixture::StartCodeWith(0x0D, Fields(p, s)), StreamFixture::Filler(dataBytes)});
}
inline std::vector<uint8_t> Coded(const SimplePicture& p, const SimpleMain& s, size_t dataBytes = 40) {
    return StreamFixture::Concat({StreamFixture::StartCodeWith(0x0D, Fields(p, s)), StreamFixture::Filler(dataBytes)});
}

// The advanced-profile sequence of the examples: 1920 x 1080 with a display
// extension (16:9 from the aspect table, 24000/1001 frames per second, colour
// format) and two leaky buckets.
inline Sequence FullSequence() {
    Sequence s;
    s.displayExt = 1;
    s.aspectFlag = 1;
    s.aspect = 1;
    // frameRateInd stays 0, so the two codes below are written and not the 16-bit frameRateExp.
    s.frameRateFlag = 1;
    s.frameRateNr = 1;
    s.frameRateDr = 2;
    s.colorFlag = 1;
    s.hrd = 1;
    s.hrdRates = {0x1F40, 0x3E80};
    s.hrdBuffers = {0x2710, 0x4E20};
    return s;
}

// Gives as many fullness values as the sequence has buckets, two for FullSequence. With hrd off
// there are none, even if hrdRates is filled, since the sequence header then leaves the buckets
// out too.
inline EntryPoint EntryFor(const Sequence& s) {
    EntryPoint e;
    e.hrdFull.assign(s.hrd != 0 ? s.hrdRates.size() : 0, 0x80);
    return e;
}

// A sequence header, an entry point and one picture of each type.
inline std::vector<uint8_t> Stream(const Sequence& s) {
    std::vector<uint8_t> bytes = StreamFixture::Concat({SequenceHeader(s), EntryPointHeader(EntryFor(s))});
    // Only the type varies; the other picture values stay at their defaults, so the pictures are
    // progressive. P comes twice, which makes six pictures in all.
    for (Type type : {kI, kP, kB, kSkipped, kBI, kP}) {
        Picture p;
        p.type = type;
        const std::vector<uint8_t> coded = Coded(p, s);
        bytes.insert(bytes.end(), coded.begin(), coded.end());
    }
    return bytes;
}

// A main-profile sequence with an entry point and I, P and B pictures.
inline std::vector<uint8_t> SimpleMainStream(const SimpleMain& s) {
    // A simple or main profile sequence has no HRD fields here, so the default entry point with
    // its empty hrdFull fits it.
    std::vector<uint8_t> bytes = StreamFixture::Concat({SequenceHeader(s), EntryPointHeader(EntryPoint())});
    for (Type type : {kI, kP, kB, kP}) {
        SimplePicture p;
        p.type = type;
        const std::vector<uint8_t> coded = Coded(p, s);
        bytes.insert(bytes.end(), coded.begin(), coded.end());
    }
    return bytes;
}

}  // namespace VC1Fixture
