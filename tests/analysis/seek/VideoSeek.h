#pragma once
// Test-side pieces shared by the video seek calculator tests: a video stream
// in a registry with a test codec calculator over its collection, whose
// units come from a real file through the navigation parser (the whole
// file, or the analysis passes plus every window the calculator asks for),
// and the
// oracle that ffprobe's frame table gives for a seek.

#include "analysis/NavScanerH264.h"
#include "analysis/NavScanerVES.h"
#include "navigation/Naw_SEEK_POSITION.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "tests/analysis/seek/PesScan.h"
#include "tests/analysis/seek/TestVideoCalculator.h"
#include "tests/support/TestData.h"

#include <memory>
#include <string>
#include <vector>

namespace VideoSeek {

using PesScan::kNone;

// 25 frames a second.
constexpr int64_t kFrame = 400000;

struct Frame {
    char type = '?';
    int64_t pts = kNone;  // 100 ns
    int64_t pos = kNone;
    int64_t size = 0;
    // Where the picture's decoding starts: pos, or the first header inside
    // ffprobe's packet that the stream's pictures start at (SkipLeading).
    int64_t start = kNone;
    // The packet the picture's header begins in (pos where every picture
    // has a packet of its own).
    int64_t packet = kNone;
    // ffprobe placed it: its packet's timestamp is its own.
    bool ownTime = false;
};

// The seek-list time of a picture read before the group's own and not
// shown.
constexpr int64_t kHidden = DMX::Naw_SEEK_POSITION::kHidden;

// ffprobe's frames of NAME.frames.csv, cut into groups at the I frames in
// decode (byte) order.
struct Oracle {
    // walk: place the pictures of a program or system stream of MPEG-1/2
    // or MPEG-4 video (PlacePictures); else ffprobe's positions as they
    // stand.
    explicit Oracle(const std::string& name, bool h264, bool walk = true);

    std::vector<Frame> decode;
    // Decode indices of each group.
    std::vector<std::vector<int>> groups;
    int64_t firstPts = kNone;
    bool h264;
    // Every picture has a position: ffprobe's, or in a program or system
    // stream of MPEG-1/2 or MPEG-4 video, the packets the file's own picture headers
    // lie in (PlacePictures).
    bool positionsKnown = true;
    // A leading B picture is listed with the group before (MPEG-1/2 video
    // and H.264; MPEG-4 lists every picture with its own group).
    bool listsPrevious = true;

    // A bare stream's packets can open with headers a picture does not start
    // at (MPEG-4's visual object sequence and visual object before its
    // video object layer): each frame's start moves past the start codes
    // skipped tells of at the head of its packet in bytes (the file).
    void SkipLeading(const std::vector<uint8_t>& bytes, bool (*skipped)(uint8_t code));

    // Gives every picture the packet its header lies in and where its
    // decoding starts, from the picture headers of the file's video stream
    // matched to ffprobe's frames in decode order; false (nothing changed)
    // when they do not match.
    bool PlacePictures(const std::vector<uint8_t>& bytes);

    int GroupOf(int index) const;
    // Pictures of earlier groups whose headers lie in the packet group g
    // starts at: read before the group's own.
    int SharedBefore(int group) const;
    // Decode index of the frame a time seek lands on: the picture whose
    // span holds t, a picture's last sixth counting to the next one inside
    // a group; the last picture of a group keeps its whole span, and past
    // the end the last picture shown.
    int AtTime(int64_t t) const;
    // The last picture in decode order starting at or before b in the group
    // whose start is the last one at or before b.
    int AtByte(int64_t b) const;
    // A time or frame target sought by position: the group AtByte takes for
    // the target's byte form, then the picture shown frameNumber - (group
    // start / bytesPerFrame) pictures into it, clamped to the group.
    // firstAtZero: the calculator starts the first group at byte 0 (MPEG
    // video), which moves its frame estimate.
    int AtFrameByPosition(int64_t bytePosition, int64_t frameNumber, int64_t bytesPerFrame, bool firstAtZero) const;
    // Decode indices of a group in display order.
    std::vector<int> DisplayOrder(int group) const;
    int64_t GroupStart(int group) const { return decode[groups[group].front()].pos; }
    // A B picture before the group's second reference picture of an open
    // group (every group but the first).
    bool NeedsPrevious(int index) const;
};

// Positions the oracle does not know are kNone and not compared.
struct Expected {
    int64_t startPosition = kNone;
    int64_t targetPosition = kNone;
    int64_t targetTime = kNone;
    std::vector<std::pair<int64_t, int64_t>> list;  // (position, time) in decode order
    // The list time of the first picture shown when it carries a timestamp
    // of its own (the seek's reference then), else none.
    int64_t referenceOffset = kNone;
};
// The result of a seek that lands on frame index: its group's list, from
// the group before when it needs that group, after a hidden entry for each
// earlier picture read from the first group's start packet.
Expected ExpectFor(const Oracle& oracle, int index);

// Readies root for seeks in name through recorder: the bit rate ffprobe
// reports and the source length; then records every unit (wholeFile) or
// the analysis passes only, the rest left to the windows a seek asks for.
void Prepare(DMX::SRRoot& root, PesScan::Recorder& recorder, const std::string& name, bool wholeFile);

// A video stream record whose calculator the test holds itself.
class VideoRecord : public DMX::SRStream {
public:
    explicit VideoRecord(const SPL::StreamIdentifier& id) : DMX::SRStream(id, 0) {}
    uint32_t GetFrameDuration() const override { return static_cast<uint32_t>(kFrame); }
    DMX::NavAnalyzeBase* GetAnalyzer() override { return nullptr; }
    DMX::NavScanerBase* GetScanner() override { return nullptr; }
    DMX::NavScanerCalculator* GetCalculator() override { return nullptr; }
    DMX::IDXStreamBase* GetIndexStream() override { return nullptr; }
};

template <class G, template <class> class B = DMX::NavScanerCalculatorVideoBase>
struct Stream {
    using Calc = TestVideo::Calculator<G, B>;

    // wholeFile: every unit recorded before the seeks; else the analysis
    // passes only, the rest as asked for.
    Stream(const std::string& name, bool wholeFile, DMX::NavOutsideSeeking* outside = nullptr)
        : root(outside) {
        const SPL::StreamIdentifier id = PesScan::VideoStreamOf(name);
        stream = new VideoRecord(id);
        root.AddStream(stream);
        calculator = std::make_unique<Calc>(&stream->units, stream);
        if constexpr (std::is_same_v<G, DMX::NavGopH264>) {
            scanner = std::make_unique<DMX::NavScanerH264>(id, &stream->units);
        } else {
            scanner = std::make_unique<DMX::NavScanerVES>(id, &stream->units);
        }
        recorder = std::make_unique<PesScan::Recorder>(*scanner, name);
        Prepare(root, *recorder, name, wholeFile);
    }
    ~Stream() {
        recorder.reset();
        scanner.reset();
        calculator.reset();
    }

    void SetProgramStart(int64_t t) { stream->program->startTime = t; }
    DMX::SRSeekResult& Result() { return stream->seekResult; }

    HRESULT Seek(const DMX::NavSeekPosition& target, int& rounds) {
        root.settings.seekMethod = method;
        stream->ResetSeekResult();
        calculator->Reset();
        calculator->SetSeekPosition(target);
        return PesScan::ScanLeader(*calculator, *recorder, root.settings, rounds);
    }
    HRESULT SeekTime(int64_t mediaTime, int& rounds) {
        DMX::NavSeekPosition target;
        target.unit = DMX::NavTimeUnit_MediaTime;
        target.time = mediaTime;
        target.bytePosition = kNone;
        return Seek(target, rounds);
    }
    HRESULT SeekByte(int64_t b, int& rounds) {
        DMX::NavSeekPosition target;
        target.unit = DMX::NavTimeUnit_Byte;
        target.bytePosition = b;
        target.time = kNone;
        return Seek(target, rounds);
    }
    // One reverse-play step after the last seek.
    HRESULT Step(int& rounds) {
        root.settings.nextGroupStepping = 1;
        const HRESULT r = PesScan::ScanLeader(*calculator, *recorder, root.settings, rounds);
        root.settings.nextGroupStepping = 0;
        return r;
    }

    DMX::SRRoot root;
    DMX::SRStream* stream = nullptr;
    // The seek method every Seek starts with.
    uint32_t method = DMX::NavSeekMethod_Timestamps;
    std::unique_ptr<Calc> calculator;
    // The stream's scanner records the units the navigation parser tells it
    // of.
    std::unique_ptr<DMX::NavScanerBase> scanner;
    std::unique_ptr<PesScan::Recorder> recorder;
};

}  // namespace VideoSeek
