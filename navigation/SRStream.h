#pragma once
// The registry's record of one elementary stream: what navigation learns of
// it (first and last time, bit rates, time discontinuities, the last seek
// computation's result) and the per-stream navigation machinery of its codec,
// which the record owns: analyser, scanner, index builder, seek calculator(s)
// and the collection of parsed header units.
//
// Times are 100-ns counts and positions byte offsets, kNone (the largest
// 64-bit value) meaning unknown; bit rates are bits per second.

#include "analysis/NavCollection.h"
#include "navigation/Naw_SEEK_POSITION.h"
#include "parser/framework/StreamIdentifier.h"
#include "platform/Platform.h"

#include <cstdint>
#include <limits>
#include <list>

class CMediaType;

namespace DMX {

class IDXStreamBase;
class NavAnalyzeBase;
class NavScanerBase;
class NavScanerCalculator;
class SRProgram;
class SRRoot;
struct SRRootSettings;

// The kinds of stream record; ZM_COMMON::_tStreamType values used as
// categories (H.263 shares 9 with MPEG-4, PES-only streams 6 with audio).
enum SRStreamKind : uint32_t {
    SRStreamKind_Void = 0,
    SRStreamKind_MPEGVideo = 4,
    SRStreamKind_Audio = 6,
    SRStreamKind_H264 = 8,
    SRStreamKind_MPEG4 = 9,
    SRStreamKind_VC1 = 10,
    SRStreamKind_AVS = 22,
};

// The last seek computation's result for one stream.
struct SRSeekResult {
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    int64_t startPosition = kNone;
    int64_t targetPosition = kNone;
    int64_t endPosition = kNone;
    int64_t targetTime = kNone;
    int64_t referenceTime = kNone;
    int64_t referenceOffset = kNone;
    // One entry per picture to deliver after the seek, in decode order.
    std::list<Naw_SEEK_POSITION> seekPositions;
    // The pictures around the stop position (index seeks).
    std::list<Naw_SEEK_POSITION> workingPositions;
    int64_t stopPosition = kNone;
    int64_t segmentLength = kNone;
    int64_t groupStartPosition = kNone;
    uint8_t stepping = 0;

    void Reset() { *this = SRSeekResult(); }
};

class SRStream {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    // Frame duration of a source that has no stream with frames.
    static constexpr uint32_t kDefaultFrameDuration = 333333;
    // A unit time earlier than the one before by more than this (10 s) marks
    // a time discontinuity.
    static constexpr int64_t kDiscontinuityThreshold = 100'000'000;

    SRStream(const SPL::StreamIdentifier& streamId, uint32_t kind);
    SRStream(const SRStream&) = delete;
    SRStream& operator=(const SRStream&) = delete;
    // Deletes every unit of the collection.
    virtual ~SRStream();

    virtual bool IsNavigable() const { return true; }
    virtual bool IsVideo() const { return true; }
    virtual bool IsAudio() const { return false; }
    // Corrects the bit-rate field against what the analyser measured over
    // length bytes and writes the source bit rate into the root's settings.
    // initMode is the "Init mode" value.
    virtual void EstimateBitrate(int64_t /*length*/, uint32_t /*initMode*/) {}
    virtual void SetMediaType(const CMediaType& /*type*/) {}
    // 100 ns per frame; 0 for streams without frames.
    virtual uint32_t GetFrameDuration() const = 0;
    virtual NavAnalyzeBase* GetAnalyzer() = 0;
    virtual NavScanerBase* GetScanner() = 0;
    virtual NavScanerCalculator* GetCalculator() = 0;
    virtual IDXStreamBase* GetIndexStream() = 0;
    // Sets the discontinuity flag when a unit's time, in position order, goes
    // back by more than 10 s from the one before. Never clears it. S_OK.
    virtual HRESULT CheckTimeDiscontinuity();

    // The root of the stream's program; null before the stream is added.
    SRRoot* GetRoot() const;
    void ResetSeekResult() { seekResult.Reset(); }

    int64_t firstTime = kNone;
    int64_t lastTime = kNone;
    // The rate the stream's detector declared, corrected by the estimate.
    // kCountedRate: the counting analysers measured it (see measuredBitRate).
    uint32_t bitRate = 0;
    uint32_t measuredBitRate = 0;
    uint8_t timeDiscontinuity = 0;
    SRSeekResult seekResult;
    SPL::StreamIdentifier streamId;
    uint32_t kind;
    // The owning program, set when the stream is added.
    SRProgram* program = nullptr;
    NavCollection units;

protected:
    // The root's settings, null before the stream is added.
    SRRootSettings* GetSettings() const;
};

}  // namespace DMX
