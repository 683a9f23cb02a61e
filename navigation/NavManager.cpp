#include "navigation/NavManager.h"

#include <cmath>
#include <limits>
#include <list>

#include "analysis/NavAnalyzeStream.h"
#include "analysis/seek/NavScanerProcessor.h"
#include "navigation/NavOutsideSeeking.h"
#include "navigation/SRProgram.h"
#include "navigation/SRStream.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/NavIDXIndexStream.h"
#include "platform/dshow/MulDiv.h"

namespace DMX {

namespace {

constexpr int64_t kNone = NavSegment::kNone;
constexpr int64_t kByteTimeScale = 80'000'000;
// Rates beyond this magnitude deliver only key pictures.
constexpr double kFastPlayRate = 3.5;

// Bare elementary streams carry no multiplex timestamps: they are sought by
// byte position.
bool IsBareStreamType(uint32_t type) {
    switch (type) {
    case ZM_COMMON::ST_MPEG2_VIDEO:
    case ZM_COMMON::ST_MPEG2_AUDIO:
    case ZM_COMMON::ST_AC3:
    case ZM_COMMON::ST_H264_VIDEO:
    case ZM_COMMON::ST_MPEG4_VIDEO:
    case ZM_COMMON::ST_VC1_VIDEO:
    case ZM_COMMON::ST_H263_VIDEO:
    case ZM_COMMON::ST_AAC:
    case ZM_COMMON::ST_MPEG1_VIDEO:
    case ZM_COMMON::ST_AVS:
        return true;
    default:
        return false;
    }
}

// Positions come from the graph: their differences are taken wide.
__int128 Distance(int64_t a, int64_t b) {
    const __int128 d = static_cast<__int128>(a) - b;
    return d < 0 ? -d : d;
}

int64_t SaturatingDifference(int64_t a, int64_t b) {
    const __int128 d = static_cast<__int128>(a) - b;
    if (d > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (d < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// Where the picture after a stream's seek target begins (the end of the
// target picture): the nearest later position in its seek list (decode
// order is file order), else the packet of the first unit parsed after the
// target's packet, without a gap between; none when unknown.
int64_t NextPicturePosition(SRStream* stream) {
    const SRSeekResult& result = stream->seekResult;
    const int64_t target = result.targetPosition;
    if (target == kNone) return kNone;
    int64_t next = kNone;
    for (const Naw_SEEK_POSITION& entry : result.seekPositions) {
        if (entry.position > target && entry.position < next) next = entry.position;
    }
    if (next != kNone) return next;
    NavCollection& units = stream->units;
    NavCollection::iterator at = units.lower_bound(target);
    for (bool skip = false; at != units.end(); skip = true) {
        NavCollection::iterator found = units.end();
        if (units.Next(at, found, skip) != 0 || found == units.end()) return kNone;
        if (found->second->packetPosition > target) return found->second->packetPosition;
        at = found;
    }
    return kNone;
}

uint32_t SaturateRate(int64_t rate) {
    if (rate <= 0) return 0;
    return rate > static_cast<int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(rate);
}

}  // namespace

NavManager::NavManager(NavFilter* filter, LPUNKNOWN outer, CCritSec* filterLock, HRESULT* result)
    : CUnknown("Navigation manager", outer, result),
      filter_(filter),
      filterLock_(filterLock) {
    index_.reset(new (std::nothrow) NavIndexProcessor(
        filter->GetSRRoot(), outer, this, [this](int64_t duration, bool fromIndex) {
            // A host's SetIndex tells it on the host's thread.
            CAutoLock lock(this);
            if (duration != kNone) {
                SetDuration(duration, fromIndex);
            } else if (!fromIndex && (index_ == nullptr || !index_->HasHostIndex())) {
                // No index any more: the registry's bit rate again.
                durationFromIndex_ = false;
            }
        }));
    // Last: the seeking object asks this manager at once.
    seeking_.reset(new (std::nothrow) NavSeekImpl(this, outer, filterLock));
}

NavManager::~NavManager() {
    seeking_.reset();
    index_.reset();
    parser_.Close();
}

HRESULT STDMETHODCALLTYPE NavManager::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IIndexConfig) && index_ != nullptr) {
        return index_->NonDelegatingQueryInterface(riid, object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

void NavManager::Reset() {
    {
        CAutoLock lock(this);
        if (index_ != nullptr) index_->ReleaseIndex();
    }
    Forget();
}

void NavManager::Forget() {
    CAutoLock lock(this);
    parser_.Close();
    opened_ = false;
    attached_ = false;
    durationFromIndex_ = false;
    growing_ = false;
    segment_ = NavSegment();
}

NavSegment NavManager::GetSegment() {
    CAutoLock lock(this);
    return segment_;
}

int64_t NavManager::SourceLength() const { return input_ != nullptr ? input_->GetTotalLength() : knownLength_; }

void NavManager::SetBitRate(uint32_t bitRate) {
    // No filter lock here: the seeking object calls in while holding it.
    bitRate_ = bitRate;
    if (seeking_) seeking_->bitRate = bitRate;
}

HRESULT NavManager::Open(const InputStreamReader& reader, SPL::ParserProcessorBase* loop, uint32_t streamType) {
    // A host's index handed in before the connection stays.
    Forget();
    if (!seeking_) {
        delete loop;
        return E_OUTOFMEMORY;
    }
    HRESULT hr = E_FAIL;
    try {
        CAutoLock lock(this);
        hr = OpenLocked(reader, loop, streamType);
    } catch (...) {
        hr = E_FAIL;
    }
    if (hr == S_OK) seeking_->ResetStop();
    return hr;
}

HRESULT NavManager::OpenLocked(const InputStreamReader& reader, SPL::ParserProcessorBase* loop,
                               uint32_t streamType) {
    const int64_t total = reader.GetTotalLength();
    const int64_t available = reader.GetAvailableLength();
    knownLength_ = total;
    growing_ = total != available;
    HRESULT hr = parser_.Open(reader, loop);
    if (FAILED(hr)) return hr;
    parser_.SetBuffered(true);

    SRRoot* root = filter_->GetSRRoot();
    SRRootSettings& settings = root->Settings();
    settings.streamType = streamType;
    const bool bare = IsBareStreamType(streamType);
    settings.timestampsUsable = bare ? 0 : 1;
    settings.seekMethod = bare ? NavSeekMethod_Position : NavSeekMethod_Timestamps;

    hr = Analyze(available);
    if (FAILED(hr)) return hr;
    root->UpdateProgramStartTimes();
    std::list<SRProgram*> programs;
    root->GetPrograms(programs);
    if (!programs.empty()) {
        filter_->GetDemuxerConfig()->SetBaseTime(programs.front()->startTime);
    }
    root->UpdateBitrate(total, *filter_->GetDemuxerConfig()->GetConfig());
    SetBitRate(settings.bitRate);
    if (NavOutsideSeeking* outside = root->OutsideSeeking(); outside != nullptr) {
        if (const int64_t duration = outside->GetExternalDuration(); duration != kNone) {
            SetDuration(duration, true);
        }
    }
    seeking_->frameDuration = root->GetFrameDuration();
    if (bitRate_ == 0) return E_FAIL;
    attached_ = true;
    opened_ = true;
    parser_.SetBuffered(false);
    return S_OK;
}

HRESULT NavManager::Analyze(int64_t length) {
    NavAnalyzeStream analysis(&parser_);
    return analysis.Analyze(*filter_->GetSRRoot(), length, *filter_->GetDemuxerConfig()->GetConfig());
}

HRESULT NavManager::AnalyzeTail(int64_t length) {
    NavAnalyzeStream analysis(&parser_);
    return analysis.AnalyzeTail(*filter_->GetSRRoot(), length, *filter_->GetDemuxerConfig()->GetConfig());
}

HRESULT NavManager::ScanSeek(const NavSeekPosition& target) {
    NavScanerProcessor processor(filter_->GetSRRoot(), &parser_);
    return processor.Seek(target);
}

HRESULT NavManager::ScanSeekAndVideoStreams(const NavSeekPosition& target) {
    NavScanerProcessor processor(filter_->GetSRRoot(), &parser_);
    return processor.SeekAndScanVideoStreams(target);
}

HRESULT NavManager::ScanVideoStreams() {
    NavScanerProcessor processor(filter_->GetSRRoot(), &parser_);
    return processor.ScanVideoStreams();
}

void NavManager::SetIndexed(bool indexed) {
    indexed_ = indexed;
    // The processor tells the duration back.
    if (index_ != nullptr) index_->SetIndexed(indexed);
}

bool NavManager::IndexInUse() const {
    if (index_ == nullptr) return false;
    if (index_->HasHostIndex()) return true;
    if (!index_->IsIndexed()) return false;
    // Streams without entries (LPCM, DTS, ...) are scanned by the index
    // seek itself, from the video's start.
    std::list<SRStream*> streams;
    filter_->GetSRRoot()->GetStreams(streams);
    for (SRStream* stream : streams) {
        if (NavIDXIndexStream(stream->GetIndexStream()).IsValid()) return true;
    }
    return false;
}

void NavManager::SetDuration(int64_t duration, bool fromIndex) {
    if (duration <= 0) return;
    durationFromIndex_ = fromIndex;
    if (duration == kNone) {
        SetBitRate(filter_->GetSRRoot()->Settings().bitRate);
        return;
    }
    SetBitRate(SaturateRate(llMulDiv(SourceLength(), kByteTimeScale, duration, 0)));
}

int64_t NavManager::GetDuration() {
    // The parser may be in use by a seek or a reverse step on the pull thread.
    CAutoLock lock(this);
    const EConfig& config = *filter_->GetDemuxerConfig()->GetConfig();
    SRRoot* root = filter_->GetSRRoot();
    const int64_t available = NavInputHelper::GetAvailableLength();
    if (!config.disableNavigationScan && !config.disableNavigationInitScan && available != kNone &&
        available != knownLength_) {
        try {
            AnalyzeTail(available);
        } catch (...) {
            // A failed tail pass still leaves the bit rate to update.
        }
        root->UpdateBitrate(available, config);
        SetBitRate(root->Settings().bitRate);
        knownLength_ = available;
    }
    if (config.externalDuration != kNone) {
        SetDuration(config.externalDuration, false);
    } else if (!durationFromIndex_) {
        SetBitRate(root->Settings().bitRate);
    }
    return NavInputHelper::GetDuration();
}

void NavManager::SetRate(double rate) {
    playbackRate_ = static_cast<float>(rate);
    filter_->OnPlaybackRate(rate);
}

HRESULT NavManager::SetPositions(int64_t start, int64_t stop, double rate) {
    // A disconnect's Reset may run meanwhile (the filter lock is not held).
    bool growing = false;
    {
        CAutoLock lock(this);
        if (!opened_ || !seeking_) return S_FALSE;
        growing = growing_;
    }
    NavSeekPosition a;
    NavSeekPosition b;
    NavSeekPosition c;
    int64_t duration = kNone;
    uint32_t frameDuration = 0;
    {
        CAutoLock lock(filterLock_);
        const GUID format = seeking_->timeFormat;
        seeking_->GetDuration(&duration);
        frameDuration = seeking_->frameDuration;
        a.SetFromTimeFormat(format, start);
        b.SetFromTimeFormat(format, stop);
        c.SetFromTimeFormat(format, duration);
    }
    a.ConvertUnits(frameDuration, bitRate_);
    b.ConvertUnits(frameDuration, bitRate_);
    c.ConvertUnits(frameDuration, bitRate_);
    if (a.time > GetDuration()) return E_INVALIDARG;
    const bool scanStop = stop != kNone && stop != start && !growing &&
                          Distance(c.time, b.time) >= 3 * static_cast<__int128>(frameDuration);

    SRRoot* root = filter_->GetSRRoot();
    int64_t startResult = 0;
    int64_t stopResult = kOpenStop;
    HRESULT hr = S_OK;
    {
        CAutoLock lock(this);
        // Reset since: nothing to seek in.
        if (!opened_) return S_FALSE;
        // The reverse step of a seek (and the pull thread's) reads the rate.
        root->Settings().playbackRate = rate;
        root->Settings().fastPlay = std::fabs(rate) > kFastPlayRate ? 1 : 0;
        const bool reuse = segment_.startPosition != kNone && segment_.startTime == a.time &&
                           segment_.stopTime == b.time && segment_.rate == rate;
        if (reuse) {
            startResult = segment_.startPosition;
            stopResult = segment_.stopPosition;
        } else {
            const EConfig& config = *filter_->GetDemuxerConfig()->GetConfig();
            // The index seek sets each stream's segment itself.
            bool indexSeek = false;
            if (!config.disableNavigationScan && !config.disableNavigationInitScan) {
                hr = ComputeSeek(a, b, rate, scanStop, &startResult, &stopResult, &indexSeek);
            } else {
                startResult = a.bytePosition;
            }
            if (SUCCEEDED(hr) && scanStop && !indexSeek) {
                std::list<SRStream*> streams;
                root->GetStreams(streams);
                for (SRStream* stream : streams) {
                    stream->seekResult.segmentLength = SaturatingDifference(b.time, a.time);
                }
            }
        }
        if (startResult < 0) startResult = 0;
        // A failed seek keeps its times but no range a retry could reuse.
        segment_.startPosition = SUCCEEDED(hr) ? startResult : kNone;
        segment_.stopPosition = stopResult;
        segment_.startTime = a.time;
        segment_.stopTime = b.time;
        segment_.rate = rate;
    }
    if (FAILED(hr)) return hr;
    hr = Seek(startResult, stopResult, true);
    if (FAILED(hr)) {
        CAutoLock lock(this);
        segment_.startPosition = kNone;
        return hr;
    }
    return S_OK;
}

HRESULT NavManager::ComputeIndexSeek(const NavSeekPosition& a, const NavSeekPosition& b, double rate,
                                     int64_t* start, int64_t* stop) {
    SRRoot* root = filter_->GetSRRoot();
    root->ResetSeekResults();
    const bool host = index_->HasHostIndex();
    HRESULT hr = index_->Seek(a, b, [this](const NavSeekPosition& target) { return ScanSeek(target); });
    if (FAILED(hr)) return hr;
    hr = root->GetSeekStartPosition(start);
    if (FAILED(hr)) return hr;
    if (host) {
        // Reverse play reads one group at a time, then steps back.
        if (rate < 0) {
            if (const int64_t end = index_->CurrentGroupEnd(); end != kNone) *stop = end;
        }
        return S_OK;
    }
    // Reverse play over the filter's own index: the scan's reverse step
    // from the target, whose calculators then step back at each end.
    if (rate < 0) return ReverseStart(a, start, stop);
    // Read on to the farthest stop (each stream's stop is one byte before
    // the next picture: the reader stops there, as the scan's does); a
    // stream that plays to its end keeps the range open.
    std::list<SRStream*> streams;
    root->GetStreams(streams);
    int64_t farthest = kNone;
    for (SRStream* stream : streams) {
        if (!NavIDXIndexStream(stream->GetIndexStream()).IsValid()) continue;
        const int64_t position = stream->seekResult.stopPosition;
        if (position == kNone) return S_OK;
        if (farthest == kNone || position > farthest) farthest = position;
    }
    if (farthest != kNone) *stop = farthest + 1;
    return S_OK;
}

HRESULT NavManager::ComputeSeek(const NavSeekPosition& a, const NavSeekPosition& b, double rate, bool scanStop,
                                int64_t* start, int64_t* stop, bool* fromIndex) {
    *fromIndex = false;
    if (IndexInUse()) {
        int64_t indexStart = 0;
        int64_t indexStop = kOpenStop;
        // A stop the scan would not look for (none, the start, or near the
        // duration, which may lie before a stream's last entries) leaves
        // the index seek open-ended too.
        // (A frame seek takes its stop from the stop frame's entry.)
        NavSeekPosition indexStopAt = b;
        if (!scanStop) {
            indexStopAt.bytePosition = kNone;
            indexStopAt.time = kNone;
        }
        // An index that does not answer (a stream it does not know, a
        // target without entries) leaves the seek to the scan.
        if (SUCCEEDED(ComputeIndexSeek(a, indexStopAt, rate, &indexStart, &indexStop))) {
            *start = indexStart;
            *stop = indexStop;
            *fromIndex = true;
            return S_OK;
        }
    }
    SRRoot* root = filter_->GetSRRoot();
    root->ResetSeekResults();
    std::list<SRStream*> streams;
    root->GetStreams(streams);
    if (scanStop) {
        HRESULT hr = ScanSeek(b);
        if (FAILED(hr)) return hr;
        // Read on through the picture that holds the stop in every stream,
        // to where the picture after it begins (the stop picture's own
        // position where its list does not say, the group start where a
        // stream has no stop picture); each stream ends before that next
        // picture, so the whole stop picture is delivered.
        std::list<std::pair<SRStream*, int64_t>> stops;
        int64_t farthest = kNone;
        for (SRStream* stream : streams) {
            const SRSeekResult& result = stream->seekResult;
            const int64_t next = NextPicturePosition(stream);
            stops.emplace_back(stream, next != kNone ? next - 1 : result.targetPosition);
            const int64_t position = next != kNone                     ? next
                                     : result.targetPosition != kNone ? result.targetPosition
                                                                      : result.startPosition;
            if (position != kNone && (farthest == kNone || position > farthest)) farthest = position;
        }
        if (farthest != kNone) *stop = farthest;
        root->ResetSeekResults();
        for (const auto& [stream, position] : stops) {
            stream->seekResult.stopPosition = position;
        }
    }
    HRESULT hr = ScanSeek(a);
    if (FAILED(hr)) return hr;
    hr = root->GetSeekStartPosition(start);
    if (FAILED(hr)) return hr;
    if (rate < 0) return ReverseStart(a, start, stop);
    return S_OK;
}

HRESULT NavManager::ReverseStart(const NavSeekPosition& a, int64_t* start, int64_t* stop) {
    SRRoot* root = filter_->GetSRRoot();
    HRESULT hr = ScanSeekAndVideoStreams(a);
    if (FAILED(hr)) return hr;
    // The reverse step may have moved the start to an earlier group.
    hr = root->GetSeekStartPosition(start);
    if (FAILED(hr)) return hr;
    int64_t end = kNone;
    if (SUCCEEDED(root->GetSeekEndPosition(&end)) && end != kNone) *stop = end;
    return S_OK;
}

HRESULT NavManager::EndOfStream() {
    // Without navigation nothing steps back: the stream ends.
    if (playbackRate_ >= 0 || !opened_) return S_FALSE;
    int64_t start = kNone;
    int64_t end = kNone;
    {
        CAutoLock lock(this);
        SRRoot* root = filter_->GetSRRoot();
        HRESULT hr = S_OK;
        // The filter's own index steps back by the scan, as its reverse
        // seek began; only a host's index steps through its records.
        if (index_ != nullptr && index_->HasHostIndex()) {
            root->ResetSeekResults();
            hr = index_->StepBack();
            // Nothing before the current group: the stream ends here.
            if (hr == S_FALSE) return S_FALSE;
        } else {
            hr = ScanVideoStreams();
            if (hr == VFW_E_NOT_FOUND) return S_FALSE;
        }
        if (FAILED(hr)) return hr;
        hr = root->GetSeekStartPosition(&start);
        if (FAILED(hr)) return hr;
        hr = root->GetSeekEndPosition(&end);
        if (FAILED(hr)) return hr;
    }
    // A reader that was not moved replays nothing: the stream ends.
    const HRESULT hr = Seek(start, end, false);
    return hr == S_OK ? S_OK : (FAILED(hr) ? hr : S_FALSE);
}

HRESULT NavManager::Activate() {
    if (!seeking_) return E_FAIL;
    int64_t start = 0;
    {
        CAutoLock lock(this);
        parser_.SetBuffered(true);
        // Never sought: the reader starts at the beginning anyway, and the
        // first pass plays without seek positions.
        if (segment_.startTime == kNone) return S_OK;
        start = segment_.startTime;
    }
    int64_t stop = kNone;
    GUID kept = TIME_FORMAT_MEDIA_TIME;
    seeking_->GetTimeFormat(&kept);
    seeking_->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
    seeking_->SetTimeFormat(&kept);
    return S_OK;
}

}  // namespace DMX
